// The global built-in variables: the table's layout, arguments, game
// counters and their events, room speed, views, keyboard and captions.
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/builtins/variables/BuiltinGlobalVariables.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/builtins/variables/BuiltinFixture.h"

namespace {

using Globals = BuiltinTest;

// Ids 0 to 91 are instance rows and 92 to 206 are global ones, 207 in all. A row added or moved
// shifts the ids after it, so these numbers must then change too.
TEST_F(Globals, InstanceRowsComeFirstAndEveryModuleRowIsRegistered) {
    EXPECT_EQ(builtin_numb, 207);
    EXPECT_EQ(g_nStartGlobalVariables, 92);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 92);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("drawn_by_sequence"), 91);
    // Row 192 comes directly before os_type at 193, which pins the border between two neighbouring
    // groups of rows.
    EXPECT_EQ(Variable_BuiltIn_Find("audio_bus_main"), 92 + 100);
    EXPECT_EQ(Variable_BuiltIn_Find("os_type"), 193);
    EXPECT_EQ(Variable_BuiltIn_Find("wallpaper_config"), 205);
    EXPECT_EQ(Variable_BuiltIn_Find("wallpaper_subscription_data"), 206);
    // Spot checks of the can-set flag on both sides of the table.
    struct Row {
        const char* name;
        int canSet;
    };
    // The flag is only compared here; no setter is called.
    for (const Row& r : {Row{"argument", 1}, Row{"argument_count", 0}, Row{"room", 1}, Row{"view_current", 0},
                         Row{"mouse_x", 0}, Row{"keyboard_string", 1}, Row{"id", 0}, Row{"alarm", 1},
                         Row{"phy_mass", 0}, Row{"phy_active", 1}, Row{"rollback_game_running", 0}})
        EXPECT_EQ(builtin_variables[Id(r.name)].f_canset, r.canSet) << r.name;
}

// The system rows: a desktop is no device and no browser; the browser size is
// the window's drawable size and the version is packed in 8/12/12 bits.
TEST_F(Globals, TheSystemRowsDescribeThisDesktop) {
    // The device size is global state, so it is saved and put back. The checks in between are
    // non-fatal, so the restore is reached even when one fails.
    const int savedW = g_DeviceWidth, savedH = g_DeviceHeight;
    g_DeviceWidth = 1234;
    g_DeviceHeight = 567;
    EXPECT_EQ(GetNumber("os_type"), 1);
    EXPECT_EQ(GetNumber("os_device"), -1);
    EXPECT_EQ(GetNumber("os_browser"), -1);
    EXPECT_EQ(GetNumber("browser_width"), 1234);
    EXPECT_EQ(GetNumber("browser_height"), 567);
    EXPECT_EQ(GetNumber("os_version"), GetVersionM());
    // The parts land in separate bit fields: 167772160 + 61440 + 7 = 167833607.
    EXPECT_EQ(VersionFromRelease("10.15.7"), (10 << 24) + (15 << 12) + 7);
    g_DeviceWidth = savedW;
    g_DeviceHeight = savedH;
}

TEST_F(Globals, ArgumentsOutsideTheCountAreUndefinedByNameAndAnErrorByIndex) {
    RValue a0 = Num(10), a1 = Str("two");
    // The slots receive their own copies, so freeing a1 right after does not take "two" away from
    // Argument[1].
    COPY_RValue(&Argument[0], &a0);
    COPY_RValue(&Argument[1], &a1);
    FREE_RValue(&a1);
    g_ArgumentCount = 2;
    // With a count of 2 the valid indices are 0 and 1, so argument3 has no value. Reading it by
    // name is quiet, while the same index through "argument" raises an error below.
    EXPECT_EQ(KIND_OF(&Get("argument3")), KIND_UNDEFINED);
    EXPECT_STREQ(RValueStringText(&Get("argument", nullptr, 1)), "two");
    EXPECT_EQ(GetNumber("argument0"), 10);
    EXPECT_EQ(GetNumber("argument_count"), 2);
    RValue out{};
    out.kind = KIND_UNDEFINED;
    // INT32_MIN is the index the fixture passes when none is given, so reading "argument" without
    // an index is an error too.
    for (int index : {3, -1, INT32_MIN})
        EXPECT_EQ(ErrorOf(builtin_variables[Id("argument")].f_getroutine, nullptr, index, &out),
                  "illegal access of argument, argument is not provided to script")
            << index;
    // A refused read leaves the caller's result as it was.
    EXPECT_EQ(KIND_OF(&out), KIND_UNDEFINED);
    // Writes inside the count replace the argument; outside it they are refused and write nothing.
    RValue nine = Num(99);
    // Index 1 held the string "two", so this also replaces a value of another kind.
    EXPECT_TRUE(builtin_variables[Id("argument")].f_setroutine(nullptr, 1, &nine));
    EXPECT_EQ(Argument[1].val, 99);
    RValue seven = Num(7);
    for (int index : {2, 15, 40, -1})
        EXPECT_EQ(ErrorOf(builtin_variables[Id("argument")].f_setroutine, nullptr, index, &seven),
                  "illegal access of argument, argument is not provided to script")
            << index;
    // For writes the named row is as strict as the indexed one, unlike for reads.
    EXPECT_EQ(ErrorOf(builtin_variables[Id("argument3")].f_setroutine, nullptr, ARRAY_INDEX_NO_INDEX, &seven),
              "illegal access of argument, argument is not provided to script");
    EXPECT_EQ(Argument[0].val, 10);
    // Looks through the remaining slots for a stray 7, in case a refused write landed in another
    // one.
    for (int i = 2; i < MAX_ARGUMENTS; ++i) EXPECT_NE(Argument[i].val, 7) << i;
    // Argument is global, so every slot is freed and the count zeroed before another test can see
    // them.
    for (int i = 0; i < MAX_ARGUMENTS; ++i) FREE_RValue(&Argument[i]);
    g_ArgumentCount = 0;
}

TEST_F(Globals, LosingTheLastLifeOrHealthRunsItsEventOnce) {
    // The object listens to both events: type 7 with number 6 for lives and number 9 for health.
    Load({Obj("Player", -1, {{7, 6, kCodeRecord}, {7, 9, kCodeRecord2}})});
    CRoom* room = MakeRunningRoom();
    room->AddInstance(0.0f, 0.0f, 0);
    // Assigned directly, past the setter, so the starting value itself cannot run an event.
    Lives = 1;
    // The event belongs to the step from above zero to zero or below: 1 to 0 runs it, 0 to -1 does
    // not.
    Set("lives", 0);
    Set("lives", -1);  // from 0: nothing
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].type, 7);
    EXPECT_EQ(g_runs[0].number, 6);
    // Emptied so that the next size check counts only the runs caused by health.
    g_runs.clear();
    Health = 100;
    // Health keeps its fraction, so 0.5 is still above zero and nothing runs. Rounded like lives,
    // it would have become 0.
    Set("health", 0.5);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(GetNumber("health"), 0.5);
    // NaN compares false with every number, so it counts neither as falling to zero here nor as
    // having been above zero on the next write.
    Set("health", std::nan(""));
    Set("health", 0);  // from NaN: nothing
    EXPECT_TRUE(g_runs.empty());
    Health = 3;
    Set("health", 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].number, 9);
    // Counters round halves to even.
    Set("lives", 2.5);
    EXPECT_EQ(Lives, 2);
    // 3.5 goes up to 4 while 2.5 above went down to 2, which tells this rounding apart from both
    // truncation and rounding halves up.
    Set("score", 3.5);
    EXPECT_EQ(Score, 4);
}

TEST_F(Globals, RoomSpeedBelowOneIsRefusedAndTheRateKept) {
    g_GameTimer.SetFixedRate(true);
    g_GameTimer.SetFrameRate(60);
    // 0.4 rounds to 0, and the limit is tested on the rounded value.
    RValue v = Num(0.4);
    EXPECT_EQ(ErrorOf(builtin_variables[Id("room_speed")].f_setroutine, nullptr, INT32_MIN, &v),
              "Trying to set the room speed to a value <= 0.");
    EXPECT_EQ(GetNumber("room_speed"), 60);
    g_fSuppressErrors = 1;
    // With errors suppressed the refusal shows only as a false return, so the setter must leave
    // without storing once the error call comes back.
    EXPECT_FALSE(Set("room_speed", 0.4));
    g_fSuppressErrors = 0;
    EXPECT_TRUE(Set("room_speed", 0.6));  // rounds to 1: accepted, stored unrounded
    EXPECT_DOUBLE_EQ(g_GameTimer.GetFrameRate(), 0.6);
    // The timer is global, so the rate set here is cleared again for later tests.
    g_GameTimer.SetFrameRate(0);
}

TEST_F(Globals, ViewIndicesOutsideZeroToSevenMeanViewZero) {
    CRoom* room = MakeRunningRoom();
    room->m_Views[0]->xview = 12;
    room->m_Views[3]->xview = 30;
    // Each of these indices lands on view 0 and reads its 12; view 3 holds a different value so
    // that a wrong view would show.
    for (int index : {9, -1, INT32_MIN, 0}) EXPECT_EQ(GetNumber("view_xview", nullptr, index), 12) << index;
    EXPECT_EQ(GetNumber("view_xview", nullptr, 3), 30);
    // Index 7 is the last valid view. The port width is a whole number, so 2.5 is stored as 2.
    Set("view_wport", 2.5, nullptr, 7);
    EXPECT_EQ(room->m_Views[7]->wport, 2);
    Set("view_yview", 0.1, nullptr, 2);
    EXPECT_EQ(GetNumber("view_yview", nullptr, 2), double(0.1f));  // single precision
    // The global pointer is cleared before the delete, so that neither the reads below nor the
    // fixture's own clean-up meets a freed room.
    Run_Room = nullptr;
    delete room;
    // Without a room: -1 (view_camera 0) and writes do nothing.
    EXPECT_EQ(GetNumber("view_xview"), -1);
    EXPECT_EQ(GetNumber("view_camera"), 0);
    // The write reports success although there is no room to store it in.
    EXPECT_TRUE(Set("view_xview", 5));
    EXPECT_EQ(GetNumber("room_width"), -1);
    EXPECT_EQ(GetNumber("instance_count"), -1);
}

TEST_F(Globals, InstanceIdWalksTheActiveListAndAnswersNoInstanceOutsideIt) {
    Load({Obj("A")});
    CRoom* room = MakeRunningRoom();
    CInstance* p = room->AddInstance(0.0f, 0.0f, 0);
    CInstance* q = room->AddInstance(0.0f, 0.0f, 0);
    EXPECT_EQ(GetNumber("instance_count"), 2);
    // Indices follow the order in which the instances were added.
    EXPECT_EQ(GetNumber("instance_id", nullptr, 0), p->i_id);
    EXPECT_EQ(GetNumber("instance_id", nullptr, 1), q->i_id);
    // With two instances, index 2 is the first one past the end. Here a missing index is not taken
    // as 0, unlike for the views.
    for (int index : {2, -1, INT32_MIN}) EXPECT_EQ(GetNumber("instance_id", nullptr, index), -4) << index;
    // The value is a reference: the upper 32 bits hold its type and the lower 32 bits the instance
    // id that GetNumber returns.
    EXPECT_EQ(Get("instance_id", nullptr, 0).v64 >> 32, 0x04000001);
}

TEST_F(Globals, KeyboardLastCharTakesTheFirstCharacterOfAString) {
    // The input state is global, so it is cleared both here and at the end.
    IO_Clear();
    RValue ab = Str("ab"), empty = Str("");
    SetValue("keyboard_lastchar", &ab);
    EXPECT_STREQ(RValueStringText(&Get("keyboard_lastchar")), "a");
    Set("keyboard_lastchar", 66);  // a number changes nothing
    EXPECT_STREQ(RValueStringText(&Get("keyboard_lastchar")), "a");
    // An empty string clears the character, whereas a number leaves it alone.
    SetValue("keyboard_lastchar", &empty);
    EXPECT_STREQ(RValueStringText(&Get("keyboard_lastchar")), "");
    IO_Char_Last_Set(0x20AC);  // a character beyond ASCII reads as UTF-8
    EXPECT_STREQ(RValueStringText(&Get("keyboard_lastchar")), "\xE2\x82\xAC");
    // The first characters take two, three and four bytes in UTF-8, so a setter that cut after one
    // byte would leave broken text.
    for (const char* text : {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC!", "\xF0\x9F\x98\x80"}) {
        RValue s = Str(text);
        SetValue("keyboard_lastchar", &s);
        const int size = utf8_char_size(text);
        // Compared by the byte length of the first character: the first text is five bytes long
        // and must give back its first two.
        EXPECT_EQ(std::string(RValueStringText(&Get("keyboard_lastchar"))), std::string(text, size)) << text;
        FREE_RValue(&s);
    }
    SetValue("keyboard_string", &ab);
    EXPECT_STREQ(RValueStringText(&Get("keyboard_string")), "ab");
    // Here a number empties the string, unlike keyboard_lastchar, which ignores it.
    Set("keyboard_string", 1);
    EXPECT_STREQ(RValueStringText(&Get("keyboard_string")), "");
    FREE_RValue(&ab);
    FREE_RValue(&empty);
    IO_Clear();
}

TEST_F(Globals, RoomCaptionOfANumberIsEmptyAndTransitionKindStaysZero) {
    CRoom* room = MakeRunningRoom();
    RValue text = Str("Week 3");
    SetValue("room_caption", &text);
    EXPECT_STREQ(room->m_pCaption, "Week 3");
    // A number is not turned into the text "4"; it replaces the earlier caption with an empty one.
    Set("room_caption", 4);
    EXPECT_STREQ(RValueStringText(&Get("room_caption")), "");
    FREE_RValue(&text);
    // The row has a setter, but the written 5 is not kept.
    Set("transition_kind", 5);
    EXPECT_EQ(GetNumber("transition_kind"), 0);
}

TEST_F(Globals, CaptionsShareTheGivenStringAndReadEmptyWhenNone) {
    EXPECT_STREQ(RValueStringText(&Get("caption_score")), "");
    // Health has a default caption while score starts with none, which reads as an empty string
    // and not as undefined.
    EXPECT_STREQ(RValueStringText(&Get("caption_health")), "Health: ");
    RValue text = Str("Points: ");
    SetValue("caption_score", &text);
    // The pointers are equal, so the text is not copied. The count of 2 below is one reference for
    // text and one for the caption.
    EXPECT_EQ(Score_Caption, text.pRefString);
    EXPECT_EQ(text.pRefString->m_refCount, 2);
    FREE_RValue(&text);  // the caption keeps it alive
    EXPECT_STREQ(RValueStringText(&Get("caption_score")), "Points: ");
    Set("show_score", 0.4);
    EXPECT_EQ(GetNumber("show_score"), 0);
    // The flag records that the script wrote show_score at all, so it is set even though the value
    // came out as 0.
    EXPECT_TRUE(Score_ShowCaptionSet);
}

TEST_F(Globals, ConstantsHaveTheirKindsAndBits) {
    const RValue& nan = Get("NaN");
    // NaN is unequal even to itself, so the bits are compared. This has to come before the next
    // Get, which overwrites the value nan refers to.
    EXPECT_EQ(nan.v64, 0x7FF8000000000000LL);
    EXPECT_TRUE(std::isinf(GetNumber("infinity")));
    EXPECT_EQ(KIND_OF(&Get("pointer_invalid")), KIND_PTR);
    // All 64 bits are set, so it cannot be mistaken for a null pointer.
    EXPECT_EQ(Get("pointer_invalid").v64, -1);
    EXPECT_EQ(KIND_OF(&Get("font_texture_page_size")), KIND_INT64);
    EXPECT_EQ(KIND_OF(&Get("undefined")), KIND_UNDEFINED);
}

TEST_F(Globals, ANonNumberIsRefusedBeforeAnythingIsStored) {
    Score = 7;
    RValue text = Str("ten");
    // Any error text will do here; what matters is that the value is converted before the score is
    // touched, so the 7 survives.
    EXPECT_NE(ErrorOf(builtin_variables[Id("score")].f_setroutine, nullptr, INT32_MIN, &text), "");
    EXPECT_EQ(Score, 7);
    FREE_RValue(&text);
}

}  // namespace
