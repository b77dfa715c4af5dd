// The debugger's tag list (growth, the text limit, the cap and its overflow
// flag, the flush) and its console-output buffer.
#include "runtime/debug/DebugTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/GpuStateFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"

namespace {

// The tag list outlives a single test, so the fixture takes, and thereby empties, it both before
// and after each one. The console-output buffer is not reset here; tests that use it have to mind
// what is left in it.
class DebugTags : public ::testing::Test {
protected:
    void SetUp() override { Debug_TakeTags(); }
    void TearDown() override { Debug_TakeTags(); }
    static std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }
    // Reads through memcpy because fields in the stream need not be aligned. The caller must make
    // sure that four bytes exist at the offset.
    static uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    static uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
        uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    }
};

// Growth comes one tag early: 63 tags leave the capacity at 64, and adding the 64th already
// doubles it to 128.
TEST_F(DebugTags, TheSixtyFourthTagDoublesTheCapacityKeepingTheEarlierOnesInOrder) {
    for (int i = 0; i < 63; ++i) Debug_AddTag(eTagGraphics, "tag %d", i);
    EXPECT_EQ(Debug_TagCapacity(), 64);
    // A different kind from the others shows that the kind is kept per tag, across the growth as
    // well.
    Debug_AddTag(eTagGameFlow, "tag %d", 63);
    EXPECT_EQ(Debug_TagCapacity(), 128);
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(tags[size_t(i)].text, "tag " + std::to_string(i));
    EXPECT_EQ(tags[63].kind, eTagGameFlow);
}

TEST_F(DebugTags, ALongTagKeepsItsFirst511Characters) {
    const std::string text(600, 'q');
    Debug_AddTag(eTagMessages, "%s", text.c_str());
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].text, std::string(511, 'q'));
}

TEST_F(DebugTags, PastTheCapTagsAreDroppedUntilTheFlushReportsThem) {
    // Fills the list exactly to the cap, which must not raise the overflow flag yet; the next tag
    // does.
    for (int i = 0; i < kDebugTagMaxCount; ++i) Debug_AddTag(eTagMessages, "%d", i);
    EXPECT_FALSE(Debug_TagsOverflowed());
    Debug_AddTag(eTagMessages, "dropped");
    EXPECT_TRUE(Debug_TagsOverflowed());
    EXPECT_EQ(Debug_TagCount(), kDebugTagMaxCount);

    IBuffer buffer(1024, eBuffer_Format_Grow, 1);
    Debug_WriteTags(&buffer);
    const std::vector<uint8_t> bytes = Bytes(buffer);
    // The flush starts with a 16-bit tag count. Each tag follows as a 16-bit kind, a 32-bit text
    // length that includes the NUL, and the text. For the first tag that puts the kind at 2, the
    // length 2 at 4 and the character '0' at 8.
    ASSERT_EQ(U16(bytes, 0), kDebugTagMaxCount);
    // The first tag: kind, then its string "0".
    EXPECT_EQ(U16(bytes, 2), eTagMessages);
    EXPECT_EQ(U32(bytes, 4), 2u);
    EXPECT_EQ(bytes[8], '0');
    // The last one written is the 4,096th, not the dropped one.
    const std::string last = "4095";
    // The text and its NUL end the stream, so "4095" starts five bytes before the end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[bytes.size() - last.size() - 1])), last);
    EXPECT_EQ(Debug_TagCount(), 0);
    EXPECT_FALSE(Debug_TagsOverflowed());
}

TEST_F(DebugTags, FreeingEmptiesTheList) {
    Debug_AddTag(eTagGraphics, "Create %ix%i surface (id %i)", 16, 8, 3);
    Debug_FreeTags();
    EXPECT_EQ(Debug_TagCount(), 0);
    IBuffer buffer(16, eBuffer_Format_Grow, 1);
    Debug_WriteTags(&buffer);
    // An empty list still writes its 16-bit count of zero, so the reader finds a count in either
    // case.
    EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>(2, 0));
}

TEST_F(DebugTags, OutputPastTheLimitIsDroppedLineByLine) {
    // With nothing ever collected the field is the empty string: count 1 and a NUL.
    IBuffer empty(16, eBuffer_Format_Grow, 1);
    Debug_WriteOutput(&empty);
    EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{1, 0, 0, 0, 0}));

    // The limit applies to the total: 32,760 + 10 is too much, so that line is dropped whole
    // instead of being cut. The total stays at 32,760, which leaves room for the 6 characters of
    // the shorter line after it.
    const std::string big(32760, 'a');
    Debug_BufferOutput(big.c_str());
    Debug_BufferOutput("0123456789");  // 32,770 > 32,766: dropped
    Debug_BufferOutput("12345\n");     // exactly 32,766: kept
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    Debug_WriteOutput(&buffer);
    std::vector<uint8_t> bytes = Bytes(buffer);
    // The length field counts the NUL too: 32,766 characters and one more.
    ASSERT_EQ(U32(bytes, 0), 32767u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), big + "12345\n");

    // A flush empties the buffer: the next field holds only what came after.
    Debug_BufferOutput("next");
    IBuffer again(64, eBuffer_Format_Grow, 1);
    Debug_WriteOutput(&again);
    bytes = Bytes(again);
    EXPECT_EQ(U32(bytes, 0), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "next");
}

TEST_F(DebugTags, ConsoleLinesReachTheOutputOnlyWhileSendingIsOn) {
    Debug_RegisterOutput();
    // The inhibit flag is a global shared with other tests, so its value is saved here and put
    // back after the two lines are printed.
    const bool inhibit = g_fInhibitDefaultOutput;
    g_fInhibitDefaultOutput = true;
    IBuffer drain(64, eBuffer_Format_Grow, 1);
    // Together with the flush on the next line this discards text left by earlier tests, so the
    // final buffer can be compared exactly.
    Debug_BufferOutput("");
    Debug_WriteOutput(&drain);
    dbg_csol.Output("not sent\n");
    g_bSendDebuggerOutput = true;
    dbg_csol.Output("sent %d\n", 1);
    g_bSendDebuggerOutput = false;
    g_fInhibitDefaultOutput = inhibit;
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    Debug_WriteOutput(&buffer);
    const std::vector<uint8_t> bytes = Bytes(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "sent 1\n");
}

TEST_F(DebugTags, ThePendingErrorMessageIsSentOnce) {
    // The global keeps a bare pointer to this text, so the array is static and stays valid after
    // the test returns.
    static const char text[] = "ERROR in action";
    g_pszDebuggerErrorMsg = text;
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    Debug_WriteErrorMessage(&buffer);
    Debug_WriteErrorMessage(&buffer);
    const std::vector<uint8_t> bytes = Bytes(buffer);
    ASSERT_EQ(U32(bytes, 0), sizeof text);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[4]), text);
    // The first call wrote a 4-byte length and 16 bytes of text, so the second one's length is at
    // offset 20. A length of 1 is the NUL alone.
    EXPECT_EQ(U32(bytes, 4 + sizeof text), 1u) << "then the empty string";
}

}  // namespace

namespace {

TEST_F(DebugTags, FlushingTexturesLeavesItsTag) {
    int id = -1;
    // The function table is global and another test may have filled it already; registering
    // happens only when the name is not found.
    if (!Code_Function_Find("draw_texture_flush", &id)) {
        InitDrawFlushFunctions();
        ASSERT_TRUE(Code_Function_Find("draw_texture_flush", &id));
    }
    RValue result;
    result.kind = KIND_UNDEFINED;
    // Calls the built-in directly through the table, with no instances and no arguments.
    the_functions[id].f_routine(result, nullptr, nullptr, 0, nullptr);
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].kind, eTagGraphics);
    EXPECT_EQ(tags[0].text, "Flushed all textures");
}

}  // namespace
