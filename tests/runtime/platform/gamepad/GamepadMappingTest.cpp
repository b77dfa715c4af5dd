// Mapping strings read and printed back, and text files of them added to the
// database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/platform/gamepad/GamepadMapping.h"
#include "tests/support/core/CapturedOutput.h"

namespace {
namespace GamepadMappingTestLocal {

// Feeds mapping text to SGamepadMapping and checks the result from two sides: printed back through
// ToString, and read directly from the parsed entries. A mapping made by CreateFromString belongs
// to its caller, who deletes it, while mappings read from a whole text go into a static linked
// list. The fixture empties that list around each test and captures the console, so that
// complaints about bad text can be compared word for word.
class GamepadMappingTest : public ::testing::Test, public CapturedOutput {
protected:
    void SetUp() override {
        StartCaptureKeepingPrevious();
        // The list outlives a test, so entries left by an earlier one would show up in Database().
        SGamepadMapping::FreeDatabase();
    }
    void TearDown() override {
        StopCaptureToPrevious();
        SGamepadMapping::FreeDatabase();
    }
};

// The mapping printed back, or "<none>" when the text is no mapping.
std::string Printed(const char* text) {
    SGamepadMapping* m = SGamepadMapping::CreateFromString(text);
    if (!m) return "<none>";
    // ToString hands over a buffer from MemoryManager, so the text is copied out before the buffer
    // is freed.
    char* printed = m->ToString();
    std::string out = printed;
    MemoryManager::Free(printed);
    delete m;
    return out;
}

// Walks from the head, so the names come out in list order. Entries in the list carry databaseFlag
// 1; a mapping made on its own has 0.
std::vector<std::string> Database() {
    std::vector<std::string> out;
    for (const SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->next) {
        EXPECT_EQ(m->databaseFlag, 1);
        out.push_back(m->name);
    }
    return out;
}

// Acceptance hangs on the two commas behind guid and name, which may both be empty: ",," is a
// mapping, "guid,name" is none. A text without a platform field gets Mac OS X.
TEST_F(GamepadMappingTest, StringsPrintTheirControlsInIdOrder) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        // Controls in id order, the platform behind the name, a comma after every entry.
        {g_GamepadBuiltinMappings[0],
         "030000008f0e00000300000009010000,2 In 1 Joystick,platform:Mac OS "
         "X,a:b2,b:b1,x:b3,y:b0,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,righttrigger:b7,start:b9,leftstick:b10,"
         "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:"
         "b8,"},
        {g_GamepadBuiltinMappings[2],
         "03000000c82d00002690000000010000,8BitDo NEOGEO,platform:Mac OS "
         "X,a:b0,b:b1,x:b3,y:b4,leftshoulder:b6,rightshoulder:b7,start:b11,+leftx:h0.2,-leftx:h0.8,+lefty:h0.4,-lefty:"
         "h0."
         "1,back:b10,"},
        {"guid,name,", "guid,name,platform:Mac OS X,"},
        {"guid,name", "<none>"},
        {"", "<none>"},
        {",,", ",,platform:Mac OS X,"},
        {"g,n,dpdown:+a4", "g,n,platform:Mac OS X,dpdown:+a4,"},
        {"g,n,leftx:-a2~", "g,n,platform:Mac OS X,leftx:-a2~,"},
        // Control names ignore case; values do not.
        {"g,n,A:b2", "g,n,platform:Mac OS X,a:b2,"},
        // A field without a colon ends the fields.
        {"guid,name,a:b0,junk,b:b1", "guid,name,platform:Mac OS X,a:b0,"},
        // Unknown controls and empty values are skipped; a later field wins.
        {"g,n,wheel:b1,b:,y:b1,y:b7", "g,n,platform:Mac OS X,y:b7,"},
        {"g,n,platform:linux", "g,n,platform:linux,"},
        {"g,n,platform:ANDROID", "g,n,platform:android,"},
        {"g,n,platform:other", "g,n,platform:Windows,"},
        // Numbers are read whole: the mark behind a two-digit axis and a two-digit hat's mask count.
        {"g,n,lefty:a10~,dpup:h10.4", "g,n,platform:Mac OS X,dpup:h10.4,lefty:a10~,"},
        {"g,n,a:b", "g,n,platform:Mac OS X,a:b0,"},
    };
    for (const Case& c : cases) EXPECT_EQ(Printed(c.text), c.printed) << c.text;
}

// The commas in the search pin the whole field, so a lost tilde fails the test and "-lefty:a1~"
// could not pass for "lefty:a1~".
TEST_F(GamepadMappingTest, TheSecondBuiltinRowKeepsItsInvertedAxes) {
    const std::string printed = Printed(g_GamepadBuiltinMappings[1]);
    EXPECT_NE(printed.find(",lefty:a1~,"), std::string::npos) << printed;
    EXPECT_NE(printed.find(",righty:a3~,"), std::string::npos) << printed;
}

TEST_F(GamepadMappingTest, AnUnknownValueLetterIsReportedAndTheRestStillRead) {
    SGamepadMapping* m = SGamepadMapping::CreateFromString("g,n,x:q1,a:B2,y:b3");
    ASSERT_NE(m, nullptr);
    // The messages run together because neither ends in a line break.
    EXPECT_EQ(Output(), "Unable to parse gamepad mapping value - q1Unable to parse gamepad mapping value - B2");
    EXPECT_EQ(m->entries[GP_X].type, GP_ENTRY_UNMAPPED);
    // A value that cannot be read leaves its entry at the defaults: unmapped, index -1.
    EXPECT_EQ(m->entries[GP_X].index, -1);
    EXPECT_EQ(m->entries[GP_A].type, GP_ENTRY_UNMAPPED);
    EXPECT_EQ(m->entries[GP_Y].type, GP_ENTRY_BUTTON);
    EXPECT_EQ(m->entries[GP_Y].index, 3);
    delete m;
}

// A sign before the control name picks another entry, a sign before the value sets a modifier:
// "-lefty" fills GP_LEFTY_NEG, "lefttrigger:+a5" fills GP_LEFTTRIGGER with GP_MOD_POSITIVE.
TEST_F(GamepadMappingTest, EntriesHoldTheirSourceAndModifiers) {
    SGamepadMapping* m = SGamepadMapping::CreateFromString("g,n,-lefty:h0.1,lefttrigger:+a5,righty:a3~,");
    ASSERT_NE(m, nullptr);
    const SGamepadEntry& hat = m->entries[GP_LEFTY_NEG];
    EXPECT_EQ(hat.type, GP_ENTRY_HAT);
    EXPECT_EQ(hat.index, 0);
    EXPECT_EQ(hat.hatMask, 1);
    const SGamepadEntry& half = m->entries[GP_LEFTTRIGGER];
    EXPECT_EQ(half.type, GP_ENTRY_AXIS);
    EXPECT_EQ(half.index, 5);
    EXPECT_EQ(half.modifiers, GP_MOD_POSITIVE);
    EXPECT_EQ(m->entries[GP_RIGHTY].modifiers, GP_MOD_INVERT);
    EXPECT_EQ(m->platform, GP_PLATFORM_MACOSX);
    EXPECT_EQ(m->databaseFlag, 0);
    delete m;
}

// A lone carriage return ends a line just as CR LF does, and the last line needs no ending. The
// comment has enough commas to parse but is passed over silently, as is the blank line.
TEST_F(GamepadMappingTest, ATextAddsItsMappingLinesNewestFirst) {
    const std::string text = "g1,one,a:b0\r\n# comment,with,commas\r\n\r\ng2,two,b:b1\r\nbad line\rg3,three,";
    const int added =
        SGamepadMapping::CreateFromFileAsString(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    EXPECT_EQ(added, 3);
    // New entries go in at the head, hence the reverse of the reading order.
    EXPECT_EQ(Database(), (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(Output(), "Unable to parse mapping string - bad line\n");
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(nullptr, 0), 0);
}

TEST_F(GamepadMappingTest, EveryBuiltinRowParses) {
    for (int i = 0; i < g_GamepadBuiltinMappingCount; ++i) {
        SGamepadMapping* m = SGamepadMapping::CreateFromString(g_GamepadBuiltinMappings[i]);
        ASSERT_NE(m, nullptr) << g_GamepadBuiltinMappings[i];
        EXPECT_EQ(m->platform, GP_PLATFORM_MACOSX) << g_GamepadBuiltinMappings[i];
        EXPECT_EQ(std::string(m->guid).size(), 32u) << g_GamepadBuiltinMappings[i];
        delete m;
    }
    // A row with an unreadable value would still parse, so only the empty output shows that there
    // was none.
    EXPECT_EQ(Output(), "");
}

}  // namespace GamepadMappingTestLocal
}  // namespace
