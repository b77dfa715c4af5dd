// Line lookups for bytecode: code offset to entry, source line text and number.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/code/DebugLines.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/memory/MemoryManager.h"

namespace {

// Checks how a bytecode offset is turned back into source: the offset selects a table entry, and
// the entry's second number, a source position, selects the line's text or its number. Number
// lookups keep tables in the shared g_scriptSourceLookup, so each test ends with DebugLines_Clear.
class DebugLines : public testing::Test {
protected:
    void TearDown() override { DebugLines_Clear(); }
};

}  // namespace

TEST_F(DebugLines, EntryForACodeOffset) {
    VMDebugInfoEntry entries[] = {{4, 0}, {8, 6}, {20, 15}};
    VMBuffer table(sizeof entries, reinterpret_cast<uint8_t*>(entries));
    EXPECT_EQ(VM::DebugInfo(&table, 2), nullptr);  // before the first entry
    EXPECT_EQ(VM::DebugInfo(&table, 4), &entries[0]);
    // Entry 1 covers offsets 8 to 19, as entry 2 starts at 20; the last entry has no upper end.
    EXPECT_EQ(VM::DebugInfo(&table, 19), &entries[1]);
    EXPECT_EQ(VM::DebugInfo(&table, 500), &entries[2]);
    EXPECT_EQ(VM::DebugInfo(nullptr, 4), nullptr);
    VMBuffer empty(0, reinterpret_cast<uint8_t*>(entries));
    EXPECT_EQ(VM::DebugInfo(&empty, 4), nullptr);
}

TEST_F(DebugLines, TextOfTheSourceLine) {
    // The literal is split before f, a hex digit that would otherwise be read as part of the
    // preceding escape.
    const char* source =
        "abc\nd\xc3\xa9"
        "f\nghi";
    VMDebugInfoEntry inSecond{0, 5};  // the character after d (a two-byte character)
    EXPECT_STREQ(VM::DebugLine(&inSecond, source),
                 "d\xc3\xa9"
                 "f");
    VMDebugInfoEntry beyond{0, 999};
    EXPECT_STREQ(VM::DebugLine(&beyond, source), "ghi");
    EXPECT_STREQ(VM::DebugLine(nullptr, source), "<unknown source line>");
    const std::string longLine(1000, 'w');
    VMDebugInfoEntry first{0, 3};
    EXPECT_EQ(std::string(VM::DebugLine(&first, longLine.c_str())), std::string(255, 'w'));
}

TEST_F(DebugLines, LineNumbersFollowLineDirectives) {
    const char* source = "a\nb\n#line other.ktl 40\nc\nd";
    struct Case {
        int position;
        int line;
        const char* file;
    } cases[] = {{0, 1, nullptr},      {1, 2, nullptr},       {2, 2, nullptr},
                 {4, 40, "other.ktl"}, {23, 41, "other.ktl"}, {25, 42, "other.ktl"}};
    for (const Case& c : cases) {
        VMDebugInfoEntry e{0, c.position};
        // Starts non-null so that the null check below proves the lookup wrote it.
        char* file = reinterpret_cast<char*>(1);
        EXPECT_EQ(VM::DebugLineNumber(&e, source, &file), c.line) << c.position;
        if (c.file) {
            ASSERT_NE(file, nullptr);
            EXPECT_STREQ(file, c.file);
            MemoryManager::Free(file);
        } else {
            EXPECT_EQ(file, nullptr);
        }
    }
    EXPECT_EQ(VM::DebugLineNumber(nullptr, source, nullptr), -1);
    ASSERT_NE(g_scriptSourceLookup, nullptr);
    EXPECT_EQ(g_scriptSourceLookup->GetCount(), 1);  // one table per source text, built once
}
