// The interaction built-ins: their registration and caption, the key and
// button code rules, the deprecated dialog forms, errors shown verbatim, the
// high-score table's layout and the file panels with their whitelists.
#include <sstream>
#include <string>
#include <vector>

#include "runtime/builtins/platform/InteractionFunctions.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/HighScore.h"
#include "runtime/data/LoadSave.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/platform/dialogs/Dialogs.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/input/InputState.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {
namespace InteractionTestLocal {

using namespace builtincall;

// Drives the interaction built-ins the way a script would: each is looked up by name in the table
// that InitInteractionFunctions fills, then called through its routine pointer with script values.
// The fixture sets up that table, the input layer and a pair of scripted file panels before each
// test, and takes them down again afterwards. Key and button events count only after a step, so
// the input tests send an event, step, then read. The variables at file scope carry data between
// the plain-function hooks and the test bodies.
struct Drawn {
    float x, y;
    std::string text;
};
// The drawing hook is a lambda without captures, so it needs a list at file scope to record into.
// SetUp empties it.
std::vector<Drawn> g_drawn;

// Panels that answer what the test set, counting their calls.
std::string g_nextChoice;
// SetUp zeroes this count but leaves g_nextChoice alone, so a test sets its choice before it opens
// a panel.
int g_panelCalls = 0;
std::string g_lastFilter;
// An empty choice plays the user cancelling: the answer is false and *chosen stays untouched. The
// count goes up before that test, so cancelled calls count too.
bool ScriptedPanel(const char* filter, const char*, const char*, const char*, std::string* chosen) {
    ++g_panelCalls;
    g_lastFilter = filter;
    if (g_nextChoice.empty()) return false;
    *chosen = g_nextChoice;
    return true;
}
// One function fills both places, so open and save calls add to the same count.
const FilePanels kScriptedPanels = {ScriptedPanel, ScriptedPanel};

// Gives each test a function table holding just this family, plus an input layer and panels that
// need no user.
class Interaction : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        // Must come before the registration below: the table test expects the family's first entry
        // at index 0 and no entries besides its own.
        FINALIZE_Code_Function();
        IO_Init();
        InitInteractionFunctions();
        FileDialogs_SetPanels(&kScriptedPanels);
        g_drawn.clear();
        g_panelCalls = 0;
    }
    // Hooks, whitelists, requests and dialogs are process-wide, so whatever a test left there
    // would show up in the next one. The base fixture goes last, mirroring SetUp.
    void TearDown() override {
        FileDialogs_SetPanels(nullptr);
        GR_Text_SetHooks(TextDrawHooks{});
        ClearWhiteLists();
        Http_FreeAll();
        Dialogs_Reset();
        IO_Quit();
        FINALIZE_Code_Function();
        BuiltinCallTest::TearDown();
    }
    // Takes the registered script name and gives the routine behind it, so a test covers the
    // registration as well as the function. The name must be in the table; a failed lookup is
    // reported with it.
    static BuiltinFn Fn(const char* name) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return the_functions[id].f_routine;
    }
    static double NumberFrom(const char* name, RValue arg) { return Number(Fn(name), {arg}); }
    // For calls whose answer doesn't matter: the result is still released here.
    static void Run(const char* name, std::vector<RValue> args) {
        RValue r = Call(Fn(name), std::move(args));
        FREE_RValue(&r);
    }
    // One step of the input layer: the platform side's events become the step's state.
    static void Step() { IO_Start_Step(); }
};

TEST_F(Interaction, RegistersTheFamilyInOrderUnderTheDefaultCaption) {
    ASSERT_EQ(g_pGameDisplayName, nullptr);
    ASSERT_NE(g_pWindowCaption, nullptr);
    EXPECT_STREQ(g_pWindowCaption, "Made with Kestova");
    // Pairs of name and argument count in the expected table order. Moving or inserting a
    // registration means the same change here.
    const std::string table =
        "show_message 1 show_question 1 show_message_async 1 show_question_async 1 show_error 2 show_info 0 "
        "load_info 1 highscore_clear 0 highscore_add 2 highscore_value 1 highscore_name 1 draw_highscore 4 "
        "get_integer 2 get_integer_async 2 get_string 2 get_string_async 2 get_login_async 2 get_open_filename 2 "
        "get_save_filename 2 get_open_filename_ext 4 get_save_filename_ext 4 keyboard_get_numlock 0 "
        "keyboard_set_numlock 1 keyboard_key_press 1 keyboard_key_release 1 keyboard_set_map 2 keyboard_get_map 1 "
        "keyboard_unset_map 0 keyboard_check 1 keyboard_check_pressed 1 keyboard_check_released 1 "
        "keyboard_check_direct 1 mouse_check_button 1 mouse_check_button_pressed 1 mouse_check_button_released 1 "
        "mouse_wheel_up 0 mouse_wheel_down 0 keyboard_virtual_show 4 keyboard_virtual_hide 0 "
        "keyboard_virtual_status 0 keyboard_virtual_height 0 keyboard_virtual_set_position 2 keyboard_clear 1 "
        "mouse_clear 1 io_clear 0 device_mouse_dbclick_enable 1 browser_input_capture 1 "
        // The gesture built-ins close the family.
        "gesture_drag_time 1 gesture_drag_distance 1 gesture_flick_speed 1 gesture_double_tap_time 1 "
        "gesture_double_tap_distance 1 gesture_pinch_distance 1 gesture_pinch_angle_towards 1 "
        "gesture_pinch_angle_away 1 gesture_rotate_time 1 gesture_rotate_angle 1 gesture_tap_count 1 "
        "gesture_get_drag_time 0 gesture_get_drag_distance 0 gesture_get_flick_speed 0 gesture_get_double_tap_time 0 "
        "gesture_get_double_tap_distance 0 gesture_get_pinch_distance 0 gesture_get_pinch_angle_towards 0 "
        "gesture_get_pinch_angle_away 0 gesture_get_rotate_time 0 gesture_get_rotate_angle 0 gesture_get_tap_count 0";
    std::istringstream in(table);
    std::string name;
    int count = 0, i = 0;
    while (in >> name >> count) {
        // Stops the test before it indexes past the registered entries.
        ASSERT_LT(i, the_numb);
        EXPECT_STREQ(the_functions[i].f_name, name.c_str()) << "entry " << i;
        EXPECT_EQ(the_functions[i].f_argnumb, count) << name;
        ++i;
    }
    // One count comes from the text, the other from the table: 47 dialog, score and input entries,
    // 11 gesture setters and 11 getters. Checking both catches an extra entry on either side.
    EXPECT_EQ(i, 69);
    EXPECT_EQ(the_numb, 69);
}

TEST_F(Interaction, KeyCodesZeroAndOneScanEveryKey) {
    struct Case {
        int key;
        double idle, held;  // with nothing held, with key 65 held
    };
    // Code 0 asks whether no key is held and 1 whether some key is, so they swap answers: 0 goes
    // from 1 to 0 and 1 from 0 to 1 once key 65 is down. Codes 256 and -1 are no keys and answer 0
    // both times.
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {65, 0, 1}, {66, 0, 0}, {256, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(NumberFrom("keyboard_check", Num(c.key)), c.idle) << c.key;
    IO_Key_Event(65, true);
    Step();
    for (const Case& c : cases) {
        EXPECT_EQ(NumberFrom("keyboard_check", Num(c.key)), c.held) << c.key;
        EXPECT_EQ(NumberFrom("keyboard_check_direct", Num(c.key)), c.held) << c.key;
    }
    EXPECT_TRUE(ZVKTL_keyboard_check(1));
    EXPECT_TRUE(ZVKTL_keyboard_check_direct(65));
    // Pressed belongs to the step of the event only.
    EXPECT_EQ(NumberFrom("keyboard_check_pressed", Num(1)), 1.0);
    EXPECT_EQ(NumberFrom("keyboard_check_pressed", Num(0)), 0.0);
    EXPECT_EQ(NumberFrom("keyboard_check_pressed", Num(65)), 1.0);
    // A step without a new event ends the press but not the hold: pressed falls to 0 while check
    // stays at 1.
    Step();
    EXPECT_EQ(NumberFrom("keyboard_check_pressed", Num(1)), 0.0);
    EXPECT_EQ(NumberFrom("keyboard_check", Num(65)), 1.0);
    // Clearing a key forgets it.
    Run("keyboard_clear", {Num(65)});
    // Code 0 answers 1 again although no release event was sent and no step was taken.
    EXPECT_EQ(NumberFrom("keyboard_check", Num(0)), 1.0);
}

TEST_F(Interaction, ButtonCodesMinusOneAndZeroScanButtonsOneToFive) {
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(0)), 1.0);
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(-1)), 0.0);
    // Button 5 is the last one the scan covers, and two held buttons let the clear below show that
    // it drops more than one.
    IO_Button_Event(2, true);
    IO_Button_Event(5, true);
    Step();
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(0)), 0.0);
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(-1)), 1.0);
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(2)), 1.0);
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(1)), 0.0);
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(6)), 0.0);
    // -1 clears all five.
    Run("mouse_clear", {Num(-1)});
    // Code 0 gives 1 only when neither button 2 nor button 5 is still held.
    EXPECT_EQ(NumberFrom("mouse_check_button", Num(0)), 1.0);
}

TEST_F(Interaction, DeprecatedPromptsPointAtTheirAsynchronousForms) {
    struct Case {
        const char* name;
        const char* replacement;
    };
    for (const Case c : {Case{"get_integer", "get_integer_async"}, Case{"get_string", "get_string_async"},
                         Case{"show_question", "show_question_async"}}) {
        // Calls the routine directly, so that the result's kind can be checked: a deprecated
        // prompt must leave it undefined.
        RValue result = Undef();
        RValue args[2] = {Str("How many?"), Num(3)};
        Fn(c.name)(result, nullptr, nullptr, 2, args);
        // Only the text argument has something to release; the number does not.
        FREE_RValue(&args[0]);
        EXPECT_EQ(KIND_OF(&result), uint32_t(KIND_UNDEFINED)) << c.name;
        ASSERT_NE(g_pFirstDialog, nullptr);
        // Dialogs are not reset between passes, so this also shows that the newest one stands at
        // the head. For get_integer the text names 'get_integer' and then 'get_integer_async'.
        EXPECT_EQ(std::string(g_pFirstDialog->m_pSecond), std::string("'") + c.name +
                                                              "' has been deprecated on this platform.\nPlease use '" +
                                                              c.replacement + "' instead.");
        EXPECT_STREQ(g_pFirstDialog->m_pFirst, "Made with Kestova");
    }
    // The asynchronous form answers an id at once.
    const double id = Number(Fn("get_string_async"), {Str("Name?"), Str("Ada")});
    EXPECT_GE(id, 0.0);
    // The second argument, the suggested answer, travels as the dialog's third text.
    EXPECT_STREQ(g_pFirstDialog->m_pThird, "Ada");
}

TEST_F(Interaction, ShowErrorRaisesTheTextUnchanged) {
    EXPECT_EQ(ErrorOf(Fn("show_error"), {Str("50%s done"), Bool(false)}), "50%s done");
    EXPECT_EQ(ErrorOf(Fn("show_error"), {Str("stop"), Bool(true)}), "stop");
    // With errors suppressed the call goes on and tags the error for the debugger.
    Debug_TakeTags();
    g_fSuppressErrors = 1;
    Call(Fn("show_error"), {Str("quiet"), Bool(false)});
    g_fSuppressErrors = 0;
    // Both globals outlive the test, so they are put back before the checks.
    Code_Error_Occured = 0;
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].kind, 1);
    EXPECT_EQ(tags[0].text, "Show error");
}

TEST_F(Interaction, DrawHighscoreRightAlignsTheScores) {
    // Fakes a font in which every character is 7 wide, which makes text widths predictable.
    GR_Text_SetHooks(TextDrawHooks{[](float x, float y, const char* text, int, int) {
                                       g_drawn.push_back({x, y, text});
                                   },
                                   [](const char* text, int, int) { return float(std::string(text).size() * 7); }});
    Run("highscore_clear", {});
    Run("highscore_add", {Str("Ada"), Num(1500)});
    Run("highscore_add", {Str("Bo"), Num(20)});
    Run("draw_highscore", {Num(0), Num(0), Num(300), Num(55)});
    // Ten rows of a name and a score each, though just two scores were added: the unused rows are
    // drawn as well.
    ASSERT_EQ(g_drawn.size(), 20u);
    for (int i = 0; i < 10; ++i) {
        const Drawn& name = g_drawn[size_t(2 * i)];
        const Drawn& score = g_drawn[size_t(2 * i + 1)];
        EXPECT_EQ(name.x, 0.0f);
        EXPECT_EQ(name.y, float(5 * i));
        EXPECT_EQ(score.y, float(5 * i));
        // The right edge must meet 300 whatever the length: "1500" is 28 wide and starts at 272,
        // "20" is 14 wide and starts at 286.
        EXPECT_EQ(score.x + float(score.text.size() * 7), 300.0f) << score.text;
    }
    EXPECT_EQ(g_drawn[0].text, "Ada");
    EXPECT_EQ(g_drawn[1].text, "1500");
    EXPECT_EQ(g_drawn[3].text, "20");
    // Ranks count from 1, so the best score is at 1.
    EXPECT_EQ(Number(Fn("highscore_value"), {Num(1)}), 1500.0);
}

TEST_F(Interaction, ChosenFilesHeadTheirWhitelistsAndCancelAddsNothing) {
    g_nextChoice = "/home/user/plan.txt";
    EXPECT_EQ(TextOf(Fn("get_save_filename"), {Str("Text|*.txt"), Str("plan.txt")}), "/home/user/plan.txt");
    ASSERT_NE(g_pSaveWhitelist, nullptr);
    EXPECT_STREQ(g_pSaveWhitelist->m_pFilename, "/home/user/plan.txt");
    EXPECT_FALSE(g_pSaveWhitelist->m_bPrefix);
    // Choosing a file to save must not open it for loading.
    EXPECT_EQ(g_pLoadWhitelist, nullptr);
    g_nextChoice = "/tmp/other.txt";
    TextOf(Fn("get_save_filename_ext"), {Str(""), Str(""), Str("/tmp"), Str("Save")});
    EXPECT_STREQ(g_pSaveWhitelist->m_pFilename, "/tmp/other.txt");
    // New entries go in front, so the earlier choice is now second.
    EXPECT_STREQ(g_pSaveWhitelist->m_pNext->m_pFilename, "/home/user/plan.txt");
    g_nextChoice = "/srv/in.csv";
    EXPECT_EQ(TextOf(Fn("get_open_filename"), {Str("CSV|*.csv"), Str("")}), "/srv/in.csv");
    EXPECT_TRUE(IsFilenameInWhiteList(g_pLoadWhitelist, "/srv/in.csv"));
    // Cancelled: "" and no new entries.
    g_nextChoice.clear();
    ZVWhitelistFilename* before = g_pSaveWhitelist;
    EXPECT_EQ(TextOf(Fn("get_save_filename"), {Str("Text|*.txt"), Str("x.txt")}), "");
    // Since entries are added at the head, an unchanged head pointer means that nothing was added.
    EXPECT_EQ(g_pSaveWhitelist, before);
    // Three choices and one cancel.
    EXPECT_EQ(g_panelCalls, 4);
}

}  // namespace InteractionTestLocal
}  // namespace
