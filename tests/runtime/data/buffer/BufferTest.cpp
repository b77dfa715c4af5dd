// Byte buffers: the end-of-buffer rules of each kind, alignment and the wrap
// kind's alignment offset, peek and poke, seek, resize, copy, fill and the
// half-float conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.Size()}; }

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

TEST(Buffer, AFixedBufferRefusesWhatDoesNotFitAndReadsBackEachWidth) {
    Buffer_Standard b(4, eBuffer_Format_Fixed, 1);
    RValue max = Num(4294967295.0), one = Num(1);
    EXPECT_EQ(b.Write(eBuffer_U32, &max), 0);
    EXPECT_EQ(b.Position(), 4);
    EXPECT_EQ(b.Write(eBuffer_U8, &one), -2);
    EXPECT_EQ(b.Position(), 4);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    RValue out{};
    b.Seek(eBuffer_Start, 0);
    ASSERT_EQ(b.Read(eBuffer_U32, &out), 0);
    EXPECT_EQ(out.kind, uint32_t(KIND_INT64));
    EXPECT_EQ(out.v64, 4294967295LL);
    b.Seek(eBuffer_Start, 0);
    ASSERT_EQ(b.Read(eBuffer_S32, &out), 0);
    EXPECT_EQ(out.kind, uint32_t(KIND_INT32));
    EXPECT_EQ(out.v32, -1);
    // Past the end: -1 with the real -3, for fixed, grow and vbuffer alike.
    for (int kind : {eBuffer_Format_Fixed, eBuffer_Format_Grow, eBuffer_Format_VBuffer}) {
        Buffer_Standard k(4, kind, 1);
        k.Seek(eBuffer_Start, 4);
        EXPECT_EQ(k.Read(eBuffer_U8, &out), -1) << kind;
        EXPECT_EQ(out.kind, uint32_t(KIND_NUMBER));
        EXPECT_EQ(out.val, -3.0);
    }
}

TEST(Buffer, AGrowBufferDoublesFromFourAndKeepsItsBytes) {
    Buffer_Standard b(0, eBuffer_Format_Grow, 1);
    RValue seven = Num(7);
    ASSERT_EQ(b.Write(eBuffer_U8, &seven), 0);
    EXPECT_EQ(b.Size(), 4);
    RValue hello{};
    ZVCreateString(&hello, "hello");
    ASSERT_EQ(b.Write(eBuffer_Text, &hello), 0);
    EXPECT_EQ(b.Size(), 8);
    EXPECT_EQ(b.Data()[0], 7);
    EXPECT_EQ(std::memcmp(b.Data() + 1, "hello", 5), 0);
    EXPECT_EQ(b.UsedSize(), 6);
    FREE_RValue(&hello);
}

TEST(Buffer, WrapBuffersKeepValuesAlignedInTheEndlessStream) {
    Buffer_Standard b(10, eBuffer_Format_Wrap, 4);
    RValue v = Num(0x11223344);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(b.Write(eBuffer_U32, &v), 0);
    // The third value: 2 bytes at 8, 2 at 0; 10 mod 4 shifts the grid by 2.
    EXPECT_EQ(b.Data()[8], 0x44);
    EXPECT_EQ(b.Data()[0], 0x22);
    EXPECT_EQ(b.AlignmentOffset(), 2);
    EXPECT_EQ(b.Position(), 2);
    RValue w = Num(0xAABBCCDD);
    ASSERT_EQ(b.Write(eBuffer_U32, &w), 0);
    EXPECT_EQ(b.Data()[2], 0xDD);  // the next multiple of 4 in the stream

    // Relative seeks wrap the same way, in both directions.
    Buffer_Standard s(10, eBuffer_Format_Wrap, 1);
    s.Seek(eBuffer_Start, 3);
    EXPECT_EQ(s.Seek(eBuffer_Relative, -15), 8);
    EXPECT_EQ(s.Seek(eBuffer_Relative, 25), 3);
    Buffer_Standard a(10, eBuffer_Format_Wrap, 4);
    a.Seek(eBuffer_Relative, 12);  // one lap: the grid moves by 10 mod 4
    EXPECT_EQ(a.Position(), 2);
    EXPECT_EQ(a.AlignmentOffset(), 2);
    a.Seek(eBuffer_Relative, -10);  // back over the lap: the shift undone
    EXPECT_EQ(a.Position(), 2);
    EXPECT_EQ(a.AlignmentOffset(), 0);
}

TEST(Buffer, AlignmentRequestsRoundToPowersOfTwoModulo512) {
    const struct {
        int request, alignment;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {8, 8}, {129, 256}, {300, 512}, {511, 512}, {512, 1}, {1024, 1}, {515, 4}};
    for (const auto& c : cases) EXPECT_EQ(Buffer_Standard(1, 0, c.request).m_Alignment, c.alignment) << c.request;
    Buffer_Standard b(16, eBuffer_Format_Fixed, 8);
    b.Seek(eBuffer_Start, 3);
    RValue v = Num(5);
    ASSERT_EQ(b.Write(eBuffer_U8, &v), 0);
    EXPECT_EQ(b.Data()[8], 5);
}

TEST(Buffer, FillPlacesElementsOnAlignedSlotsAndZeroesTheGaps) {
    Buffer_Standard b(10, eBuffer_Format_Fixed, 4);
    std::memset(b.Data(), 0xEE, 10);
    RValue seven = Num(7);
    b.Fill(0, -1, eBuffer_U8, &seven, -1, true);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{7, 0, 0, 0, 7, 0, 0, 0, 7, 0}));
    EXPECT_EQ(b.UsedSize(), 10);
    EXPECT_EQ(b.Position(), 0);
    // Without zeroing the gaps keep their bytes; with a stride the elements
    // follow it rather than the alignment.
    Buffer_Standard c(8, eBuffer_Format_Fixed, 1);
    std::memset(c.Data(), 0xEE, 8);
    c.Fill(0, 8, eBuffer_U8, &seven, 3, false);
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{7, 0xEE, 0xEE, 7, 0xEE, 0xEE, 7, 0xEE}));
}

TEST(Buffer, PeekAndPokeNeverMoveThePosition) {
    Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
    RValue v = Num(0x1234);
    b.Poke(6, eBuffer_U16, &v);
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(b.UsedSize(), 8);
    b.Poke(7, eBuffer_U16, &v);  // does not fit: nothing
    EXPECT_EQ(b.Data()[7], 0x12);
    RValue out{};
    out.kind = KIND_UNDEFINED;
    b.Peek(-1, eBuffer_U16, &out);
    EXPECT_EQ(out.kind, uint32_t(KIND_UNDEFINED));
    b.Peek(6, eBuffer_U16, &out);
    EXPECT_EQ(out.v32, 0x1234);
    // A wrap buffer peeks and pokes across its end.
    Buffer_Standard w(4, eBuffer_Format_Wrap, 1);
    w.Poke(3, eBuffer_U16, &v);
    EXPECT_EQ(w.Data()[3], 0x34);
    EXPECT_EQ(w.Data()[0], 0x12);
    w.Peek(7, eBuffer_U16, &out);
    EXPECT_EQ(out.v32, 0x1234);
}

TEST(Buffer, StringsAndTextsStoreTheirTerminatorOrNot) {
    RValue abc{};
    ZVCreateString(&abc, "abc");
    Buffer_Standard s(8, eBuffer_Format_Fixed, 1), t(8, eBuffer_Format_Fixed, 1);
    s.Write(eBuffer_String, &abc);
    t.Write(eBuffer_Text, &abc);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(t.Position(), 3);
    const uint8_t bytes[] = {'a', 'b', 'c'};
    Buffer_Standard view(3, eBuffer_Format_Fixed, 1);
    std::memcpy(view.Data(), bytes, 3);
    RValue out{};
    ASSERT_EQ(view.Read(eBuffer_String, &out), 0);
    EXPECT_STREQ(RValueStringText(&out), "abc");
    EXPECT_EQ(view.Position(), 4);
    // The strict form used by saved records refuses a text cut by the end.
    view.Seek(eBuffer_Start, 0);
    EXPECT_EQ(view.ReadString(), nullptr);
    EXPECT_TRUE(view.ReadFailed());
    FREE_RValue(&abc);
    FREE_RValue(&out);
}

TEST(Buffer, ResizeAndCopyFollowTheKinds) {
    Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
    for (int i = 0; i < 8; ++i) b.Data()[i] = uint8_t(i + 1);
    b.Seek(eBuffer_Start, 6);
    b.Resize(4);
    EXPECT_EQ(b.Position(), 0);
    b.Resize(6);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
    // Into a grow buffer of size 0 the copy makes room; into a wrap buffer it wraps.
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    b.Copy(0, 4, &grow, 2, false);
    EXPECT_EQ(Bytes(grow), (std::vector<uint8_t>{0, 0, 1, 2, 3, 4}));
    Buffer_Standard wrap(3, eBuffer_Format_Wrap, 1);
    b.Copy(0, 4, &wrap, 2, false);
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{2, 3, 4}));  // 1 at 2, then 2 3 from 0, and 4 over the 1
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&wrap, b.Data(), 0, 0, 1, 0, false, false, false), -1);
}

TEST(Buffer, TheFastKindTakesBytesOnly) {
    const int index = CreateBuffer(2, eBuffer_Format_Fast, 1);
    IBuffer* b = GetIBuffer(index);
    ASSERT_NE(dynamic_cast<Buffer_Fast*>(b), nullptr);
    RValue v = Num(300), out{};
    EXPECT_EQ(b->Write(eBuffer_U16, &v), -4);
    EXPECT_EQ(b->Write(eBuffer_U8, &v), 0);
    EXPECT_EQ(b->Write(eBuffer_U8, &v), 0);
    EXPECT_EQ(b->Write(eBuffer_U8, &v), -2);
    b->Seek(eBuffer_Start, 0);
    ASSERT_EQ(b->Read(eBuffer_U8, &out), 0);
    EXPECT_EQ(out.kind, uint32_t(KIND_NUMBER));  // a real, not an int32
    EXPECT_EQ(out.val, 44.0);
    b->Seek(eBuffer_Start, 2);
    EXPECT_EQ(b->Read(eBuffer_U8, &out), -2);
    EXPECT_EQ(out.val, 0.0);
    FreeIBuffer(index);
}

TEST(Buffer, HalfFloatsRoundAsStoredAndReadBackExactly) {
    const struct {
        float value;
        uint16_t code;
    } cases[] = {{1.0f, 0x3C00},
                 {-2.0f, 0xC000},
                 {65504.0f, 0x7BFF},
                 {65520.0f, 0x7C00},
                 {100000.0f, 0x7C00},
                 {1e-10f, 0x0000},
                 {INFINITY, 0x7C00},
                 {5.9604645e-8f, 0x0001},
                 // Between two halves: a half-way value rounds away from zero.
                 {1.0f + 1.0f / 2048.0f, 0x3C01},
                 {1.0f + 1.0f / 4096.0f, 0x3C00}};
    for (const auto& c : cases) EXPECT_EQ(half_from_float(BitsOf(c.value)), c.code) << c.value;
    EXPECT_EQ(half_from_float(BitsOf(std::nanf(""))), 0x7E00);
    EXPECT_EQ(FloatOf(half_to_float(0x0001)), std::ldexp(1.0f, -24));
    EXPECT_EQ(FloatOf(half_to_float(0x3C00)), 1.0f);
    EXPECT_TRUE(std::isinf(FloatOf(half_to_float(0xFC00))));
    EXPECT_EQ(half_add(0x3C00, 0x3C00), 0x4000);  // 1 + 1
    EXPECT_EQ(half_mul(0x4000, 0x3800), 0x3C00);  // 2 x 0.5
}

}  // namespace
