// Vertex formats: the built-ins that build, describe and delete them, their
// ids, the registry and its cache, and the byte-order swap of vertex data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/runtime/graphics/GraphicsTest.h"
#include "tests/support/core/RunningGameEnvironment.h"

namespace {

// Built-in errors raise an exception in running code.
class FormatEnvironment : public RunningGameEnvironment {
public:
    // The base class brings up the running game first and the format registry comes on top of it;
    // TearDown goes the other way round.
    void SetUp() override {
        RunningGameEnvironment::SetUp();
        InitVertexFormats();
    }
    void TearDown() override {
        ClearVertexFormats();
        RunningGameEnvironment::TearDown();
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FormatEnvironment);

// Looks a built-in up by name and calls its entry in the_functions, with g_pFunction pointing at
// that entry during the call. The result starts undefined, so that is what a built-in that sets
// nothing returns. An unknown name also returns undefined, after recording a test failure. Errors
// leave here as exceptions, which ErrorOf catches.
RValue Call(const char* name, std::vector<RValue> args = {}) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    RValue result;
    SET_UNDEFINED(&result);
    if (id < 0) return result;
    g_pFunction = &the_functions[id];
    the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
    g_pFunction = nullptr;
    return result;
}

// Returns the message of the exception, or an empty string when the call succeeds, so comparing
// with "" is the check for success.
std::string ErrorOf(const char* name, std::vector<RValue> args = {}) {
    try {
        RValue r = Call(name, std::move(args));
        FREE_RValue(&r);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// Ends the format under construction; its id (-1 when the result is not a format reference).
int32_t End() {
    RValue r = Call("vertex_format_end");
    // A reference carries its tag in the upper 32 bits and the id in the lower: 0x0800000301000000
    // is tag 0x8000003 with id 0x1000000.
    if (KIND_OF(&r) != KIND_REF || uint32_t(uint64_t(r.v64) >> 32) != REFTAG_VERTEX_FORMAT) return -1;
    return r.v32;
}

// -999 marks a value that is not a struct or lacks the member; no number expected in these tests
// equals it. The member is read as a number without a look at its kind, so this suits numeric
// members alone.
double Member(const RValue& s, const char* name) {
    if (KIND_OF(&s) != KIND_STRUCT) return -999;
    RValue* v = s.pObj->FindValue(name);
    return v ? v->val : -999;
}

// The elements of a get_info result as {usage, type, size, offset} rows.
std::vector<std::vector<double>> Elements(const RValue& info) {
    // An info that is not a struct, or has no elements array, gives no rows. Check the row count
    // before indexing into the result.
    std::vector<std::vector<double>> rows;
    if (KIND_OF(&info) != KIND_STRUCT) return rows;
    RValue* elements = info.pObj->FindValue("elements");
    if (!elements || KIND_OF(elements) != KIND_ARRAY) return rows;
    for (int i = 0; i < elements->pRefArray->m_length; ++i) {
        const RValue& e = elements->pRefArray->m_items[i];
        rows.push_back({Member(e, "usage"), Member(e, "type"), Member(e, "size"), Member(e, "offset")});
    }
    return rows;
}

// The registry and the id counter are globals that outlive a test. Starting both afresh lets tests
// write ids outright: the first format is 0x1000000 and the next 0x1000001. Formats are cleared
// again before the base fixture is taken down.
class VertexFormats : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ClearVertexFormats();
        g_currVertexFormatID = 0;
    }
    void TearDown() override {
        ClearVertexFormats();
        GraphicsTest::TearDown();
    }
};

// An id is the flag 0x1000000 plus a counter. Deleting the first format does not set the counter
// back, so an old id cannot come to name a newer format.
TEST_F(VertexFormats, IdsCountUpFromTheFlagAndAreNeverReused) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    RValue ref = Call("vertex_format_end");
    ASSERT_EQ(KIND_OF(&ref), uint32_t(KIND_REF));
    EXPECT_EQ(uint32_t(uint64_t(ref.v64) >> 32), 0x8000003u);
    EXPECT_EQ(ref.v32, 0x1000000);
    EXPECT_TRUE(VertexFormatExists(0x1000000));
    // The reference itself is passed here, while other tests pass the bare number, so the built-in
    // has to accept both forms.
    Call("vertex_format_delete", {ref});
    EXPECT_FALSE(VertexFormatExists(0x1000000));
    Call("vertex_format_begin");
    EXPECT_EQ(End(), 0x1000001);
}

TEST_F(VertexFormats, NamedElementsLieBackToBack) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    const int32_t id = End();
    RValue info = Call("vertex_format_get_info", {Num(id)});
    EXPECT_EQ(Member(info, "stride"), 20);
    EXPECT_EQ(Member(info, "num_elements"), 3);
    // Offsets are running sums of the sizes: 0, then 8, then 8 + 4 = 12. The stride is where the
    // last element ends, 12 + 8 = 20.
    const std::vector<std::vector<double>> want = {{1, 2, 8, 0}, {2, 5, 4, 8}, {4, 2, 8, 12}};
    EXPECT_EQ(Elements(info), want);
    const VertexFormat* f = GetVertexFormat(id);
    ASSERT_NE(f, nullptr);
    // Elements take one bit each in the order they are added, so three give 1 | 2 | 4 = 7. The
    // usage mask differs: its bits sit at the usage numbers 1, 2 and 4.
    EXPECT_EQ(f->m_AllElementsMask, 7u);
    EXPECT_EQ(f->m_UsageMask, (1u << 1) | (1u << 2) | (1u << 4));
    ASSERT_NE(f->m_pNative, nullptr);  // built when ended
    // Entry 1 is the colour. Normalised means that its bytes are read as fractions from 0 to 1 and
    // not as whole numbers up to 255.
    EXPECT_EQ(f->m_pNative[1].normalised, 1);
}

TEST_F(VertexFormats, ThreeDimensionalLayout) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_normal");
    Call("vertex_format_add_color");
    Call("vertex_format_add_textcoord");
    RValue info = Call("vertex_format_get_info", {Num(End())});
    EXPECT_EQ(Member(info, "stride"), 36);
    const auto rows = Elements(info);
    ASSERT_EQ(rows.size(), 4u);
    // Sizes of 12, 12, 4 and 8 put the elements at 0, 12, 24 and 28, and the vertex ends at 36.
    EXPECT_EQ(rows[1][3], 12);
    EXPECT_EQ(rows[2][3], 24);
    EXPECT_EQ(rows[3][3], 28);
}

TEST_F(VertexFormats, CustomUsagesFiveAndSixReadBackAsTextureCoordinates) {
    Call("vertex_format_begin");
    // The arguments are type, then usage, the reverse of the order in a row. Type 4 with usage 6
    // takes 16 bytes and reads back as usage 4; type 6 with usage 5 takes 4 bytes at offset 16 and
    // does the same. Usage 14 comes back unchanged.
    Call("vertex_format_add_custom", {Num(4), Num(6)});
    Call("vertex_format_add_custom", {Num(6), Num(5)});
    Call("vertex_format_add_custom", {Num(1), Num(14)});
    RValue info = Call("vertex_format_get_info", {Num(End())});
    const auto rows = Elements(info);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<double>{4, 4, 16, 0}));
    EXPECT_EQ(rows[1], (std::vector<double>{4, 6, 4, 16}));
    EXPECT_EQ(rows[2], (std::vector<double>{14, 1, 4, 20}));
}

TEST_F(VertexFormats, ThirtyTwoElementsAreTheMost) {
    Call("vertex_format_begin");
    // ErrorOf wraps even the adds that should succeed, so a refusal is reported with its index
    // instead of leaving the test as an exception.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(ErrorOf("vertex_format_add_position"), "") << i;
    EXPECT_EQ(ErrorOf("vertex_format_add_position"), "vertex_format_add_position(): Too many elements");
    EXPECT_EQ(ErrorOf("vertex_format_add_normal"), "vertex_format_add_normal(): Too many elements");
    EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Num(1), Num(1)}), "vertex_format_add_custom(): Too many elements");
    EXPECT_EQ(g_NewFormat->m_NumElements, 32);
    // The limit matches the width of the mask: 32 elements fill all its bits, and a 33rd would
    // have none of its own. The format is left unfinished here, and BuilderErrors, which starts by
    // expecting nothing begun, counts on the fixture to have dropped it.
    EXPECT_EQ(g_NewFormat->m_AllElementsMask, 0xFFFFFFFFu);
}

TEST_F(VertexFormats, BuilderErrors) {
    EXPECT_EQ(ErrorOf("vertex_format_add_position_3d"),
              "vertex_format_add_position_3d(): haven't started a new format.");
    EXPECT_EQ(ErrorOf("vertex_format_add_colour"), "vertex_format_add_colour(): haven't started a new format.");
    // Alternative spellings report under one name: the color form answers as add_colour, and the
    // texcoord form as add_textcoord.
    EXPECT_EQ(ErrorOf("vertex_format_add_color"), "vertex_format_add_colour(): haven't started a new format.");
    EXPECT_EQ(ErrorOf("vertex_format_add_texcoord"), "vertex_format_add_textcoord(): haven't started a new format.");
    EXPECT_EQ(ErrorOf("vertex_format_end"), "vertex_format_end(): Can't end format, you haven't started one yet.");
    EXPECT_EQ(ErrorOf("vertex_format_begin", {Num(1)}), "vertex_format_begin(): Illegal argument count");
    EXPECT_EQ(g_NewFormat, nullptr);
    Call("vertex_format_begin");
    EXPECT_EQ(ErrorOf("vertex_format_begin"),
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    // Types run from 1 to 6 and usages from 1 to 14, and these four calls try the values just
    // outside each end. The other argument is valid each time, so the message shows which check
    // fired.
    EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Num(7), Num(1)}), "vertex_format_add_custom(): illegal types");
    EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Num(0), Num(1)}), "vertex_format_add_custom(): illegal types");
    EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Num(1), Num(15)}), "vertex_format_add_custom(): illegal usage");
    EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Num(1), Num(0)}), "vertex_format_add_custom(): illegal usage");
    EXPECT_EQ(g_NewFormat->m_NumElements, 0);  // failed calls leave the builder as it was
    // This is the bit the next element will take. Had a refused add moved it on, the first real
    // element would no longer get bit 1.
    EXPECT_EQ(g_FormatBit, 1u);
}

// A format whose element list cannot grow is left as it was. (The element used
// to be stored past the old list.)
TEST_F(VertexFormats, AnElementThatFindsNoRoomLeavesTheFormatAsItWas) {
    // The most elements that fit in a block of a megabyte with its header.
    constexpr int kElements = int(((1u << 20) - 64) / sizeof(VertexElement));
    VertexFormat format;
    // Filled by hand, because the built-ins stop at 32 elements. The list comes from the runtime's
    // own allocator so that Add can try to grow it.
    format.m_pElements = static_cast<VertexElement*>(ZV_ALLOC(sizeof(VertexElement) * kElements));
    // The last field is the bit. Setting it to the index makes the final element recognisable
    // after the failed add.
    for (int i = 0; i < kElements; ++i) format.m_pElements[i] = VertexElement{0, 0, 0, uint32_t(i)};
    format.m_NumElements = kElements;
    VertexElement* const elements = format.m_pElements;
    WhileRefusedAbove<kOneMegabyte>([&] { format.Add(0, 0, 1); });
    EXPECT_EQ(format.m_NumElements, kElements);
    // An unchanged pointer and last element show that the old list is still in place. The mask
    // staying 0 shows that the refused element's bit was not recorded either.
    EXPECT_EQ(format.m_pElements, elements);
    EXPECT_EQ(format.m_pElements[kElements - 1].bit, uint32_t(kElements - 1));
    EXPECT_EQ(format.m_AllElementsMask, 0u);
}

TEST_F(VertexFormats, ACustomAddWithNothingBegunTouchesNoFormat) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    const int32_t id = End();
    // Ending a format clears g_NewFormat, so this add has no target. It must not fall back on the
    // finished format, whose native layout was already built when it ended.
    EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Num(2), Num(1)}),
              "vertex_format_add_custom(): haven't started a new format.");
    EXPECT_EQ(g_NewFormat, nullptr);
    EXPECT_EQ(GetVertexFormat(id)->m_NumElements, 1);
    EXPECT_EQ(g_vertexformats.m_Count, 1);
}

TEST_F(VertexFormats, AnEmptyFormatEndsWithStrideZero) {
    Call("vertex_format_begin");
    // A format without elements is still registered under an id, so get_info returns a struct of
    // zeros here, where an unknown id would give undefined.
    RValue info = Call("vertex_format_get_info", {Num(End())});
    EXPECT_EQ(Member(info, "stride"), 0);
    EXPECT_EQ(Member(info, "num_elements"), 0);
    EXPECT_TRUE(Elements(info).empty());
}

TEST_F(VertexFormats, FormatsBuiltAlikeAreEqualWhateverTheirIds) {
    for (int i = 0; i < 2; ++i) {
        Call("vertex_format_begin");
        Call("vertex_format_add_position_3d");
        Call("vertex_format_add_colour");
        End();
    }
    const VertexFormat* a = GetVertexFormat(0x1000000);
    const VertexFormat* b = GetVertexFormat(0x1000001);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->Equals(b));
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    End();
    // Matching in the leading element is not enough: this one has the same position but lacks the
    // colour.
    EXPECT_FALSE(a->Equals(GetVertexFormat(0x1000002)));
}

TEST_F(VertexFormats, ExistsGetInfoAndDeleteOfUnknownIds) {
    // An unknown id is no error for these three built-ins: exists answers false, get_info returns
    // undefined and delete does nothing. A boolean result keeps its value in val as 0.0 or 1.0.
    RValue no = Call("vertex_format_exists", {Num(0x1000005)});
    EXPECT_EQ(KIND_OF(&no), uint32_t(KIND_BOOL));
    EXPECT_EQ(no.val, 0.0);
    RValue info = Call("vertex_format_get_info", {Num(0x1000005)});
    EXPECT_EQ(KIND_OF(&info), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(ErrorOf("vertex_format_delete", {Num(0x1000005)}), "");
    Call("vertex_format_begin");
    const int32_t id = End();
    RValue yes = Call("vertex_format_exists", {Num(id)});
    EXPECT_EQ(yes.val, 1.0);
}

TEST_F(VertexFormats, DeletingFlushesTheBatchThatMayHoldItsVertices) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    const int32_t id = End();
    // Queues three vertices that are not drawn yet. The batch refers to its format by id, so the
    // delete has to draw them first; afterwards that id would find nothing.
    ASSERT_NE(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, id, 3), nullptr);
    Call("vertex_format_delete", {Num(id)});
    ASSERT_EQ(device->Draws().size(), 1u);
    EXPECT_EQ(device->Draws()[0]->format, id);
    // The cache is a bare pointer to a format, so it has to be dropped when that format may be the
    // one deleted.
    EXPECT_EQ(g_lastVF, nullptr);
    EXPECT_EQ(g_vertexformats.m_Count, 0);
}

TEST_F(VertexFormats, LookupsGoThroughTheOneEntryCache) {
    Call("vertex_format_begin");
    const int32_t a = End();
    Call("vertex_format_begin");
    const int32_t b = End();
    // Each lookup here replaces the cached entry: a, then b, then null after the miss. A miss that
    // left the old entry would keep a format cached that was not the last one asked for.
    EXPECT_EQ(GetVertexFormat(a)->m_ID, a);
    EXPECT_EQ(g_lastVF->m_ID, a);
    EXPECT_EQ(GetVertexFormat(b)->m_ID, b);
    EXPECT_EQ(g_lastVF->m_ID, b);
    EXPECT_EQ(GetVertexFormat(0x1000099), nullptr);
    EXPECT_EQ(g_lastVF, nullptr);
}

TEST_F(VertexFormats, ManyFormatsShareBucketsAndShutDownEmptiesThem) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 300; ++i) {
        Call("vertex_format_begin");
        Call("vertex_format_add_colour");
        ids.push_back(End());
    }
    EXPECT_EQ(g_vertexformats.m_Count, 300);
    // Delete from the middle of a chain: id, id + 128 and id + 256 share a bucket.
    Call("vertex_format_delete", {Num(ids[128])});
    // The entries on both sides of the removed one must stay reachable, which fails if unlinking
    // cuts the chain. The deleted id is looked up last and leaves the cache empty, so the lookup
    // after the shutdown has to search the table itself.
    EXPECT_NE(GetVertexFormat(ids[0]), nullptr);
    EXPECT_NE(GetVertexFormat(ids[256]), nullptr);
    EXPECT_EQ(GetVertexFormat(ids[128]), nullptr);
    // The shutdown must null the bucket heads as well as the count, because the fixture's TearDown
    // clears the same registry once more and would otherwise walk freed entries.
    FINALIZE_VertexFormats();
    EXPECT_EQ(g_vertexformats.m_Count, 0);
    EXPECT_EQ(GetVertexFormat(ids[0]), nullptr);
    for (VertexFormatEntry* e : g_vertexformats.m_pFirst) EXPECT_EQ(e, nullptr);
}

// ---- the byte-order swap --------------------------------------------------------------

VertexFormat* Format36() {
    // 12 + 12 + 4 + 8 = 36 bytes, all of them whole 4-byte words, which lets Swapped describe
    // results as word ranges. The format is not in the registry, so the caller deletes it.
    auto* f = new VertexFormat();
    f->Add(eVT_Float3, eVU_Position, 1);
    f->Add(eVT_Float3, eVU_Normal, 2);
    f->Add(eVT_Colour, eVU_Colour, 4);
    f->Add(eVT_Float2, eVU_TexCoord, 8);
    return f;
}

// Bytes 0, 1, 2, ... with the 4-byte words from `from` to `to` reversed.
std::vector<uint8_t> Swapped(int size, std::initializer_list<std::pair<int, int>> ranges) {
    // With no ranges the bytes stay as counted, so one helper makes both the input and the
    // expected output. In a range the word at 20 becomes 23, 22, 21, 20. Range ends are exclusive,
    // lengths should be multiples of 4, and sizes up to 256 keep all bytes distinct.
    std::vector<uint8_t> b(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) b[size_t(i)] = uint8_t(i);
    for (auto [from, to] : ranges)
        for (int w = from; w < to; w += 4)
            for (int k = 0; k < 4; ++k) b[size_t(w + k)] = uint8_t(w + 3 - k);
    return b;
}

TEST(VertexFormatSwap, WrappingVerticesRunPastTheEndIntoTheStart) {
    VertexFormat* f = Format36();
    EXPECT_EQ(f->m_Stride, 36u);
    std::vector<uint8_t> b = Swapped(100, {});
    // The arguments are the bytes, vertex count, start offset, buffer size and whether to wrap.
    // Two vertices are 72 bytes: 40 fit between 60 and 100, and the other 32 go to the start. The
    // second vertex begins at 96 and is itself split after one word.
    f->EndianSwapBuffer(b.data(), 2, 60, 100, true);
    EXPECT_EQ(b, Swapped(100, {{60, 100}, {0, 32}}));
    delete f;
}

TEST(VertexFormatSwap, WithoutWrapTheCountStopsAtTheEnd) {
    VertexFormat* f = Format36();
    std::vector<uint8_t> b = Swapped(100, {});
    f->EndianSwapBuffer(b.data(), 5, 20, 100, false);  // only (100 - 20) / 36 = 2 fit
    EXPECT_EQ(b, Swapped(100, {{20, 92}}));
    std::vector<uint8_t> u = Swapped(72, {});
    // A size of -1 sets no limit, so the count alone decides: 2 x 36 = 72 bytes.
    f->EndianSwapBuffer(u.data(), 2, 0, -1, false);  // unbounded
    EXPECT_EQ(u, Swapped(72, {{0, 72}}));
    delete f;
}

TEST(VertexFormatSwap, AWrapThatFitsSwapsInPlaceAndNothingHappensWithoutBytesOrSize) {
    VertexFormat* f = Format36();
    std::vector<uint8_t> b = Swapped(100, {});
    // 10 + 72 = 82 stays below 100, so nothing wraps. Words are counted from the start offset, not
    // from multiples of 4 in the buffer.
    f->EndianSwapBuffer(b.data(), 2, 10, 100, true);
    EXPECT_EQ(b, Swapped(100, {{10, 82}}));
    std::vector<uint8_t> c = Swapped(100, {});
    // Wrapping needs a known size, so -1 leaves the bytes alone here, although without wrap it
    // means unbounded.
    f->EndianSwapBuffer(c.data(), 2, 0, -1, true);
    EXPECT_EQ(c, Swapped(100, {}));
    // Passes by returning: a null buffer is ignored even with a valid count and size.
    f->EndianSwapBuffer(nullptr, 2, 0, 100, false);
    // An empty wrapping buffer has nothing to swap (and no size to wrap by).
    std::vector<uint8_t> e = Swapped(8, {});
    f->EndianSwapBuffer(e.data(), 2, 4, 0, true);
    EXPECT_EQ(e, Swapped(8, {}));
    // More vertices than the wrapping buffer holds: as many as fit.
    std::vector<uint8_t> d = Swapped(100, {});
    // 100 / 36 leaves 2 whole vertices, so nine are cut to two. Without the cut the swap would go
    // round the buffer and turn words back that it had already reversed.
    f->EndianSwapBuffer(d.data(), 9, 0, 100, true);
    EXPECT_EQ(d, Swapped(100, {{0, 72}}));
    delete f;
}

TEST(VertexFormatSwap, TypeSizes) {
    // Types 1 to 4 hold that many 4-byte components, types 5 and 6 are a single 4-byte unit, and 0
    // and 7 lie outside the valid range and give 0 in all three functions.
    const int sizes[] = {0, 4, 8, 12, 16, 4, 4, 0};
    for (int type = 0; type < 8; ++type) {
        EXPECT_EQ(VertexFormat::GetTypeSize(type), sizes[type]);
        EXPECT_EQ(VertexFormat::GetNumElementsInType(type), sizes[type] / 4);
        EXPECT_EQ(VertexFormat::GetElementSizeInType(type), sizes[type] ? 4 : 0);
    }
}

}  // namespace
