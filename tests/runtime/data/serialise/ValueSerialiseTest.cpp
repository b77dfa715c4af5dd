// Values through byte buffers: the exact record of a nested array, round
// trips of every kind, and damaged records refused without a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/Buffer.h"
#include "tests/support/core/MadeValues.h"

namespace {

using madevalues::Number;
using madevalues::Text;

// Builds an array value from `items` and uses them up: each is copied into its cell and then
// released, so the caller must not free them again. Nested calls work because an inner result is
// itself an item.
RValue Array(std::vector<RValue> items) {
    ZVRValue v;
    v.kind = KIND_UNDEFINED;
    for (size_t i = 0; i < items.size(); ++i) {
        RValue* cell = ARRAY_LVAL_RValue(&v, int(i));
        COPY_RValue(cell, &items[i]);
        FREE_RValue(&items[i]);
    }
    RValue out = v;
    v.kind = KIND_UNDEFINED;  // ownership moves to out
    return out;
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, T value) {
    // Appends the value's bytes in the machine's own memory order with no padding, so the expected
    // records are spelled out field by field.
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// Takes the used part only; a grow buffer may have reserved more than was written.
std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }

TEST(ValueSerialise, ANestedArrayWritesKindsLengthsAndPayloadsInOrder) {
    RValue value = Array({Number(1), Array({Number(2), Text("a")})});
    IBuffer buffer(16, eBuffer_Format_Grow, 1);
    value.Serialise(&buffer);
    std::vector<uint8_t> expected;
    // An array is its kind (2) and a 32-bit length, followed by its elements; a number is kind 0
    // and 8 bytes; a text is kind 1 and its characters with the terminator. Here that makes
    // 8+12+8+12+6 = 46 bytes, so the 16-byte buffer also has to grow.
    Put<uint32_t>(expected, 2), Put<int32_t>(expected, 2);
    Put<uint32_t>(expected, 0), Put<double>(expected, 1.0);
    Put<uint32_t>(expected, 2), Put<int32_t>(expected, 2);
    Put<uint32_t>(expected, 0), Put<double>(expected, 2.0);
    Put<uint32_t>(expected, 1), expected.push_back('a'), expected.push_back(0);
    EXPECT_EQ(Bytes(buffer), expected);

    buffer.Seek(0);
    RValue back{};
    back.kind = KIND_UNDEFINED;
    ASSERT_TRUE(back.DeSerialise(&buffer));
    ASSERT_EQ(KIND_OF(&back), KIND_ARRAY);
    ASSERT_EQ(back.pRefArray->m_length, 2);
    EXPECT_EQ(back.pRefArray->m_items[0].val, 1.0);
    const RValue& inner = back.pRefArray->m_items[1];
    ASSERT_EQ(KIND_OF(&inner), KIND_ARRAY);
    ASSERT_EQ(inner.pRefArray->m_length, 2);
    EXPECT_EQ(inner.pRefArray->m_items[0].val, 2.0);
    EXPECT_STREQ(RValueStringText(&inner.pRefArray->m_items[1]), "a");
    EXPECT_NE(inner.pRefArray, value.pRefArray->m_items[1].pRefArray);  // a fresh record
    FREE_RValue(&back);
    FREE_RValue(&value);
}

TEST(ValueSerialise, ScalarKindsRoundTrip) {
    struct Case {
        uint32_t kind;
        int64_t bits;
    };
    const double one = 1.0;
    int64_t oneBits;
    // A bool keeps its value in the double field, so the case needs the bit pattern of 1.0, not
    // the integer 1.
    std::memcpy(&oneBits, &one, 8);
    for (const Case& c :
         {Case{KIND_INT64, -1}, Case{KIND_REF, (int64_t(0x01000003) << 32) | 7}, Case{KIND_PTR, 0x1234},
          Case{KIND_BOOL, oneBits}, Case{KIND_INT32, -5 & 0xFFFFFFFFLL}, Case{KIND_UNDEFINED, 0}, Case{KIND_NULL, 0}}) {
        RValue v{};
        v.kind = c.kind;
        v.v64 = c.bits;
        IBuffer buffer(0, eBuffer_Format_Grow, 1);
        v.Serialise(&buffer);
        buffer.Seek(0);
        RValue back{};
        back.kind = KIND_UNDEFINED;
        ASSERT_TRUE(back.DeSerialise(&buffer)) << c.kind;
        EXPECT_EQ(back.kind, c.kind);
        // Only the low 32 bits belong to this kind, so the upper half is not compared.
        if (c.kind == KIND_INT32)
            EXPECT_EQ(back.v32, -5);
        else
            EXPECT_EQ(back.v64, c.bits) << c.kind;
    }
    // A struct is its kind alone and reads back with no object.
    RValue s{};
    s.kind = KIND_STRUCT;
    s.v64 = 0x5555;
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    s.Serialise(&buffer);
    // Four bytes are the kind alone. The pointer bits 0x5555 are not written, since an address
    // means nothing once the save is loaded again.
    EXPECT_EQ(buffer.UsedSize(), 4);
    buffer.Seek(0);
    RValue back{};
    ASSERT_TRUE(back.DeSerialise(&buffer));
    EXPECT_EQ(back.kind, uint32_t(KIND_STRUCT));
    EXPECT_EQ(back.pObj, nullptr);
}

TEST(ValueSerialise, AStringWithoutARecordReadsBackAsTheNullTextForm) {
    RValue v{};
    v.kind = KIND_STRING;
    v.pRefString = nullptr;
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    v.Serialise(&buffer);
    buffer.Seek(0);
    RValue back{};
    ASSERT_TRUE(back.DeSerialise(&buffer));
    // A missing string record is saved as a text holding the one byte 0x04, which keeps it
    // distinct from an empty text.
    EXPECT_STREQ(RValueStringText(&back), "\x04");
    FREE_RValue(&back);
}

TEST(ValueSerialise, DamagedRecordsAreRefusedWithAValidValue) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> b;
    Put<uint32_t>(b, 2), Put<int32_t>(b, 0x7FFFFFF0);  // a length no buffer could hold
    cases.push_back({"huge length", b});
    b.clear();
    // A negative length has to be refused before it is used as a count or a size.
    Put<uint32_t>(b, 2), Put<int32_t>(b, -3);
    cases.push_back({"negative length", b});
    b.clear();
    // Two of the eight bytes a number needs.
    Put<uint32_t>(b, 0), b.push_back(1), b.push_back(2);
    cases.push_back({"short number", b});
    b.clear();
    Put<uint32_t>(b, 1), b.push_back('a');
    cases.push_back({"unterminated text", b});
    b.clear();
    // The header promises two elements but only the first follows, so reading fails after part of
    // the array has been built.
    Put<uint32_t>(b, 2), Put<int32_t>(b, 2), Put<uint32_t>(b, 0), Put<double>(b, 1.0);
    cases.push_back({"array cut short", b});
    b.clear();
    // Each level is an array of one element, 8 bytes per level, so a small input of 32,000 bytes
    // asks for 4,000 nested reads.
    for (int i = 0; i < 4000; ++i) Put<uint32_t>(b, 2), Put<int32_t>(b, 1);
    cases.push_back({"nesting too deep", b});
    for (const Case& c : cases) {
        IBuffer buffer(c.bytes.data(), int(c.bytes.size()));
        RValue back{};
        back.kind = KIND_UNDEFINED;
        EXPECT_FALSE(back.DeSerialise(&buffer)) << c.what;
        const uint32_t k = KIND_OF(&back);
        // Even after a refusal the value has to be fit for FREE_RValue: either undefined, or an
        // array with a real record behind it.
        EXPECT_TRUE(k == KIND_UNDEFINED || (k == KIND_ARRAY && back.pRefArray)) << c.what;
        FREE_RValue(&back);
    }
}

// With alignment 4 in 8 bytes, the U8 takes byte 0, the S32 skips to 4 and ends at 8. The buffer
// is then full and the next U8 is refused with -2; an unknown type gives -1 instead.
TEST(Buffer, TypedWritesAlignAndAFixedBufferRefusesOverflow) {
    IBuffer buffer(8, eBuffer_Format_Fixed, 4);
    RValue one = Number(1);
    EXPECT_EQ(buffer.Write(eBuffer_U8, &one), 0);
    EXPECT_EQ(buffer.Write(eBuffer_S32, &one), 0);  // aligned to 4
    EXPECT_EQ(buffer.Position(), 8);
    EXPECT_EQ(buffer.Write(eBuffer_U8, &one), -2);
    buffer.Seek(0);
    EXPECT_EQ(buffer.Write(eBuffer_Type(14), &one), -1);
    buffer.Seek(0);
    RValue out{};
    EXPECT_EQ(buffer.Read(eBuffer_U8, &out), 0);
    EXPECT_EQ(buffer.Read(eBuffer_S32, &out), 0);
    EXPECT_EQ(out.v32, 1);
    // The two reads repeat the writes' alignment and also end at 8, leaving nothing for a double.
    // ReadFailed lets a caller detect this when -3 could be real data.
    EXPECT_EQ(buffer.Read(eBuffer_F64, &out), -1);  // past the end: -1 with the real -3
    EXPECT_EQ(out.val, -3.0);
    EXPECT_TRUE(buffer.ReadFailed());
}

}  // namespace
