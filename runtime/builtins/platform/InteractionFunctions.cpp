/*
 * Gives scripts message boxes, prompts, file panels, high scores, and keyboard and mouse state,
 * mostly by converting arguments, calling the platform or input layer and storing the answer.
 * InitInteractionFunctions sets the window caption and then registers the built-ins by name
 * through Add. High-score calls that read or add entries pass through LoadHighScores first, which
 * loads the table once and records that in g_HighScoreSystemInitialised. Key and button queries
 * share KeyState and ButtonState, which receive the kind of state to test as a function pointer.
 * Several dialogs end with IO_Clear, so input from before or during the dialog does not reach the
 * game afterwards.
 */
#include "runtime/builtins/platform/InteractionFunctions.h"

#include <cstdio>
#include <string>

#include "runtime/builtins/platform/GestureFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/HighScore.h"
#include "runtime/data/LoadSave.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/view/KeyboardFunctions.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/dialogs/Dialogs.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "runtime/platform/input/InputState.h"

bool g_HighScoreSystemInitialised = false;

namespace {

using resultset::SetNumber;

// Releases what the result held before a new string is written over it.
void SetString(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text);
}

// The window may have no caption yet; dialogs then get "" instead of null.
const char* Caption() { return g_pWindowCaption ? g_pWindowCaption : ""; }

// The value's text form, whatever its kind.
std::string TextOf(const RValue* v) {
    ValueTextBuffer text(16);
    text.Append(v);
    return text.Text();
}

// Stands in for the old blocking prompts: it shows which function to use and returns without an
// answer. The calling built-in leaves its result untouched.
void Deprecated(const char* name, const char* replacement) {
    char message[256];
    // The message is cut at 255 characters if the names are too long for the buffer.
    std::snprintf(message, sizeof message, "'%s' has been deprecated on this platform.\nPlease use '%s' instead.", name,
                  replacement);
    InputQuery::ShowMessageASync(Caption(), message);
    IO_Clear();
}

void LoadHighScores() {
    // The table is loaded on first use only. Loading again would replace scores added since then.
    if (g_HighScoreSystemInitialised) return;
    HighScore_InitLoad();
    g_HighScoreSystemInitialised = true;
}

// While a connected debugger waits, the "Debugger Thread" serves it for as
// long as the box blocks the frame loop; it is stopped and joined before the
// frame goes on, so the two never serve together.
class DebuggerServedWhileBlocked {
public:
    // The connection state is read once and kept, so the destructor stops the loop exactly when it
    // was started, even if the debugger connects or leaves while the box is open.
    DebuggerServedWhileBlocked() : m_serving(DebuggerIsConnected()) {
        if (m_serving) DebuggerRunBackgroundMessageLoop();
    }
    ~DebuggerServedWhileBlocked() {
        if (m_serving) DebuggerStopBackgroundMessageLoop();
    }
    // A copy would stop the background loop a second time.
    DebuggerServedWhileBlocked(const DebuggerServedWhileBlocked&) = delete;
    DebuggerServedWhileBlocked& operator=(const DebuggerServedWhileBlocked&) = delete;

private:
    bool m_serving;
};

void F_ShowMessage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    {
        // A debugger waiting on the frame learns why it stopped.
        if (DebuggerIsConnected() && !g_DebugBuild) Debug_AddTag(eTagMessages, "Show modal dialog");
        // It has to be a named object: a temporary would be destroyed at the end of this
        // statement, before the box opens. The inner block ends its life before IO_Clear runs.
        const DebuggerServedWhileBlocked served;
        ShowMessage(TextOf(&args[0]).c_str());
    }
    // Drops the keys and buttons gathered while the box was open, so the press that closed it does
    // not count as game input.
    IO_Clear();
}
void F_ShowQuestion(RValue&, CInstance*, CInstance*, int, RValue*) {
    Deprecated("show_question", "show_question_async");
}
void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The script gets the id of the request, not an answer, and goes on.
    const int id = InputQuery::ShowMessageASync(Caption(), TextOf(&args[0]).c_str());
    IO_Clear();
    SetNumber(result, id);
}
void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = InputQuery::QuestionAsync(Caption(), TextOf(&args[0]).c_str());
    IO_Clear();
    SetNumber(result, id);
}
// Raises the text as a runtime error. The text is copied first, so it no longer depends on the
// argument.
void F_ShowError(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const std::string text = TextOf(&args[0]);
    if (argc > 1) (void)ZVGetBool(args, 1);  // abort: the error is raised either way
    // The script's text goes in as an argument and not as the format, so a text such as "100%d" is
    // shown as written.
    ZVError("%s", text.c_str());
    // Reached only with errors suppressed: the debugger still hears of it.
    if (!g_DebugBuild) Debug_AddTag(eTagMessages, "Show error");
}
void F_ShowInfo(RValue&, CInstance*, CInstance*, int, RValue*) {
    dbg_csol.Output("show_info(str) not supported\n");
    IO_Clear();
}
// Nothing is loaded; the script gets 0.
void F_LoadInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
    dbg_csol.Output("load_info(str) not supported\n");
    SetNumber(result, 0);
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Marking the table as loaded keeps a later LoadHighScores from bringing the stored scores
    // back over the cleared table.
    g_HighScoreSystemInitialised = true;
    HighScore_Clear();
}
void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int, RValue* args) {
    LoadHighScores();
    const std::string name = TextOf(&args[0]);
    HighScore_Add(name.c_str(), ZVGetInt32(args, 1));
}
void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    LoadHighScores();
    SetNumber(result, HighScore_Value(ZVGetInt32(args, 0)));
}
void F_HighscoreName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    LoadHighScores();
    SetString(result, HighScore_Name(ZVGetInt32(args, 0)));
}
// Draws ten rows between y1 and y2, with names starting at x1 and scores ending at x2.
void F_DrawHighscore(RValue&, CInstance*, CInstance*, int, RValue* args) {
    LoadHighScores();
    const int x1 = ZVGetInt32(args, 0), y1 = ZVGetInt32(args, 1), x2 = ZVGetInt32(args, 2), y2 = ZVGetInt32(args, 3);
    // Integer division drops the remainder: y1 = 100 and y2 = 305 give a step of 20, so the rows
    // start at 100, 120 and so on up to 280.
    const int step = (y2 - y1) / 10;
    for (int i = 1; i <= 10; ++i) {
        const float y = float(y1 + (i - 1) * step);
        GR_Text_Draw(float(x1), y, HighScore_Name(i), -1, -1);
        char score[256];
        std::snprintf(score, sizeof score, "%d", HighScore_Value(i));
        // The text's width is taken off x2 to align scores on the right: with x2 = 300 and a width
        // of 40, drawing starts at 260.
        GR_Text_Draw(float(x2) - GR_Text_Width(score, -1, -1), y, score, -1, -1);
    }
}

void F_GetInteger(RValue&, CInstance*, CInstance*, int, RValue*) { Deprecated("get_integer", "get_integer_async"); }
void F_GetString(RValue&, CInstance*, CInstance*, int, RValue*) { Deprecated("get_string", "get_string_async"); }
// Serves both get_integer_async and get_string_async. The proposed value is passed as text in
// either case, so a 5 becomes "5".
void F_GetInputAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string prompt = TextOf(&args[0]), proposed = TextOf(&args[1]);
    SetNumber(result, InputQuery::InputAsync(Caption(), prompt.c_str(), proposed.c_str()));
}
void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string user = TextOf(&args[0]), password = TextOf(&args[1]);
    SetNumber(result, InputQuery::LoginASync(user.c_str(), password.c_str()));
}

// A file panel's answer: the chosen path (which joins the head of the load
// or save list) or "".
void FileAnswer(RValue& result, bool save, const std::string& chosen) {
    // An empty path means nothing was chosen, and the lists stay as they are.
    if (!chosen.empty()) AddToWhiteList(save ? &g_pSaveWhitelist : &g_pLoadWhitelist, chosen.c_str(), false);
    SetString(result, chosen.c_str());
    IO_Clear();
}
void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string filter = ZVGetString(args, 0), name = ZVGetString(args, 1);
    // The plain form leaves folder and title empty; the _ext form takes them from its third and
    // fourth arguments.
    FileAnswer(result, false, FileDialogs_Open(filter.c_str(), name.c_str(), "", ""));
}
void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string filter = ZVGetString(args, 0), name = ZVGetString(args, 1);
    FileAnswer(result, true, FileDialogs_Save(filter.c_str(), name.c_str(), "", ""));
}
void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string filter = ZVGetString(args, 0), name = ZVGetString(args, 1), dir = ZVGetString(args, 2),
                      title = ZVGetString(args, 3);
    FileAnswer(result, false, FileDialogs_Open(filter.c_str(), name.c_str(), dir.c_str(), title.c_str()));
}
void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string filter = ZVGetString(args, 0), name = ZVGetString(args, 1), dir = ZVGetString(args, 2),
                      title = ZVGetString(args, 3);
    FileAnswer(result, true, FileDialogs_Save(filter.c_str(), name.c_str(), dir.c_str(), title.c_str()));
}

// Registered for built-ins that have no effect here, so scripts that call them still run. The
// result is left untouched.
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IO_Keymap_Set(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}
void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, IO_Keymap_Get(ZVGetInt32(args, 0)));
}
// Drops the whole key map; a single key cannot be reset through this built-in.
void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) { IO_Keymap_Clear(); }

// Codes 0 (no key) and 1 (any key) scan every key, themselves included.
bool KeyState(int key, bool (*state)(int)) {
    if (key == 0 || key == 1) {
        bool any = false;
        // The scan asks state directly and not KeyState, so codes 0 and 1 do not start a scan of
        // their own. It stops at the first key found.
        for (int k = 0; k < 256 && !any; ++k) any = state(k);
        return key == 0 ? !any : any;
    }
    // The range test comes first, so a code such as -1 or 256 gives false without reaching state.
    return key >= 2 && key <= 255 && state(key);
}

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, KeyState(ZVGetInt32(args, 0), IO_Key_Down));
}
void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, KeyState(ZVGetInt32(args, 0), IO_Key_Pressed));
}
void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, KeyState(ZVGetInt32(args, 0), IO_Key_Released));
}

// Buttons 1 to 5 of device 0; -1 any of them, 0 none of them.
bool ButtonState(int button, bool (*state)(int, int)) {
    // The special codes differ from the keyboard's: any is -1 here but 1 in KeyState, while 0
    // means none in both. With only button 2 down, -1 gives true and 0 gives false.
    if (button == -1 || button == 0) {
        bool any = false;
        for (int b = 1; b <= 5 && !any; ++b) any = state(b, 0);
        return button == 0 ? !any : any;
    }
    // Codes outside the range, such as 6 or -2, give false without a lookup.
    return button >= 1 && button <= 5 && state(button, 0);
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Gives the result a number before the argument is converted.
    SetNumber(result, 0);
    SetNumber(result, ButtonState(ZVGetInt32(args, 0), IO_Button_Down));
}
void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    SetNumber(result, ButtonState(ZVGetInt32(args, 0), IO_Button_Pressed));
}
void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    SetNumber(result, ButtonState(ZVGetInt32(args, 0), IO_Button_Released));
}
void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, IO_Wheel_Up(0)); }
void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, IO_Wheel_Down(0)); }

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int key = ZVGetInt32(args, 0);
    // Waiting system messages are handled first, so a press already queued is cleared too. In the
    // other order it would show up again right after the clear.
    ProcessMessages();
    IO_Key_Clear(key);
}
void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int button = ZVGetInt32(args, 0);
    ProcessMessages();
    // -1 clears the five buttons that ButtonState scans. Other values go to IO_Button_Clear as
    // given.
    if (button == -1) {
        for (int b = 1; b <= 5; ++b) IO_Button_Clear(b, 0);
    } else {
        IO_Button_Clear(button, 0);
    }
}
void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    ProcessMessages();
    IO_Clear();
}
void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_fDoubleClickAsMbRight = ZVGetBool(args, 0);
}

// Registers with the last flag set to true, which this family shares.
void Add(const char* name, BuiltinFn fn, int argc) { Function_Add(name, fn, argc, true); }

}  // namespace

// Answers without building argument or result values.
bool ZVKTL_keyboard_check(int key) { return KeyState(key, IO_Key_Down); }

// Goes through the built-in itself with a hand-made argument, so it gives the same answer as the
// scripted call.
bool ZVKTL_keyboard_check_direct(int key) {
    RValue arg{};
    arg.kind = KIND_INT32;
    arg.v32 = key;
    RValue result{};
    // The result starts as undefined, so it holds nothing that would need releasing when the
    // number is stored.
    result.kind = KIND_UNDEFINED;
    // Null instances will do because F_KeyboardCheck ignores both.
    F_KeyboardCheck(result, nullptr, nullptr, 1, &arg);
    return result.val != 0;
}

void InitInteractionFunctions() {
    GR_Window_Set_Caption(g_pGameDisplayName ? g_pGameDisplayName : "Made with Kestova", true);
    // Most of these functions index args without looking at argc, so a count registered here must
    // cover the arguments the function reads.
    Add("show_message", F_ShowMessage, 1);
    Add("show_question", F_ShowQuestion, 1);
    Add("show_message_async", F_ShowMessageAsync, 1);
    Add("show_question_async", F_ShowQuestionAsync, 1);
    Add("show_error", F_ShowError, 2);
    Add("show_info", F_ShowInfo, 0);
    Add("load_info", F_LoadInfo, 1);
    Add("highscore_clear", F_HighscoreClear, 0);
    Add("highscore_add", F_HighscoreAdd, 2);
    Add("highscore_value", F_HighscoreValue, 1);
    Add("highscore_name", F_HighscoreName, 1);
    Add("draw_highscore", F_DrawHighscore, 4);
    Add("get_integer", F_GetInteger, 2);
    // Shares its function with get_string_async below, so a change to one changes both.
    Add("get_integer_async", F_GetInputAsync, 2);
    Add("get_string", F_GetString, 2);
    Add("get_string_async", F_GetInputAsync, 2);
    Add("get_login_async", F_GetLoginAsync, 2);
    Add("get_open_filename", F_GetOpenFilename, 2);
    Add("get_save_filename", F_GetSaveFilename, 2);
    Add("get_open_filename_ext", F_GetOpenFilenameExt, 4);
    Add("get_save_filename_ext", F_GetSaveFilenameExt, 4);
    Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0);
    Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1);
    Add("keyboard_key_press", F_KeyboardKeyPress, 1);
    Add("keyboard_key_release", F_KeyboardKeyRelease, 1);
    Add("keyboard_set_map", F_KeyboardSetMap, 2);
    Add("keyboard_get_map", F_KeyboardGetMap, 1);
    Add("keyboard_unset_map", F_KeyboardUnsetMap, 0);
    Add("keyboard_check", F_KeyboardCheck, 1);
    Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1);
    Add("keyboard_check_released", F_KeyboardCheckReleased, 1);
    // The direct check runs the same function as keyboard_check.
    Add("keyboard_check_direct", F_KeyboardCheck, 1);
    Add("mouse_check_button", F_MouseCheckButton, 1);
    Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1);
    Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1);
    Add("mouse_wheel_up", F_MouseWheelUp, 0);
    Add("mouse_wheel_down", F_MouseWheelDown, 0);
    Add("keyboard_virtual_show", F_KeyboardVirtualShow, 4);
    Add("keyboard_virtual_hide", F_KeyboardVirtualHide, 0);
    Add("keyboard_virtual_status", F_KeyboardVirtualGetStatus, 0);
    Add("keyboard_virtual_height", F_KeyboardVirtualGetHeight, 0);
    Add("keyboard_virtual_set_position", F_Nothing, 2);
    Add("keyboard_clear", F_KeyboardClear, 1);
    Add("mouse_clear", F_MouseClear, 1);
    Add("io_clear", F_IoClear, 0);
    Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1);
    Add("browser_input_capture", F_Nothing, 1);
    AddGestureFunctions();
}
