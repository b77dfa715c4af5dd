// The global rows of the built-in variable table with their getters and setters.
#include "runtime/builtins/variables/BuiltinGlobalVariables.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "runtime/builtins/values/DateFunctions.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/LoadSave.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/window/WindowMouse.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomCommands.h"
#include "runtime/world/RoomList.h"

using namespace builtin;

// Answers script reads and writes of the engine-wide built-in names. A getter fills the RValue it
// is handed from engine state, and a setter converts the RValue and either stores it or passes it
// to the module that owns the state. InitGlobalBuiltinVariables joins names to these functions
// through Variable_BuiltIn_Add, with a null setter for a read-only row. Much of the state is
// shared through globals such as Run_Room, g_ArgumentCount and the score, lives and health
// counters. A missing room is not an error: the room and view readers give a default such as -1,
// and the writers of room fields do nothing and still return true.
PendingVariableSources g_PendingVariableSources;

namespace {

// ---- script arguments ---------------------------------------------------

bool GV_argument_relative(CInstance*, int, RValue* v) {
    SetNumber(v, Argument_Relative);
    return true;
}
bool GV_argument_count(CInstance*, int, RValue* v) {
    SetNumber(v, g_ArgumentCount);
    return true;
}

bool GV_argument(CInstance*, int i, RValue* v) {
    // With two arguments given, indexes 0 and 1 are readable; 2 and any negative index raise the
    // error and leave v as it was.
    if (i < 0 || i >= g_ArgumentCount) {
        ZVError("illegal access of argument, argument is not provided to script");
        return false;
    }
    COPY_RValue(v, &Argument[i]);
    return true;
}
// Writes follow the reads' rule: a slot beyond the arguments given is not the
// script's to write (it may belong to the caller's block).
bool SV_argument(CInstance*, int i, RValue* v) {
    if (i < 0 || i >= g_ArgumentCount || i >= MAX_ARGUMENTS) {
        ZVError("illegal access of argument, argument is not provided to script");
        return false;
    }
    COPY_RValue(&Argument[i], v);
    return true;
}

// Backs argument0 to argument15. K is a template parameter because every name needs its own plain
// function to register. Reading an argument that was not given is allowed here and yields
// undefined, unlike argument[i]: with two arguments, argument1 reads slot 1 and argument2 reads
// undefined.
template <int K>
bool GV_argumentK(CInstance* self, int i, RValue* v) {
    if (g_ArgumentCount <= K) {
        SetUndefined(v);
        return true;
    }
    // The index selects an element inside the argument's value, not another argument: argument0[3]
    // reads element 3 of what slot 0 holds. The result of that element read becomes this getter's
    // result, so a failure there reaches the caller.
    if (i == ARRAY_INDEX_NO_INDEX) {
        COPY_RValue(v, &Argument[K]);
        return true;
    }
    return GET_RValue(v, &Argument[K], self, i, false, false);
}
// Stricter than the read: assigning to an argument that was not given raises an error instead of
// creating it. Without an index the whole slot is replaced; with one, only element i of the slot's
// value is set.
template <int K>
bool SV_argumentK(CInstance* self, int i, RValue* v) {
    if (g_ArgumentCount <= K) {
        ZVError("illegal access of argument, argument is not provided to script");
        return false;
    }
    if (i == ARRAY_INDEX_NO_INDEX)
        COPY_RValue(&Argument[K], v);
    else
        SET_RValue(&Argument[K], v, self, i);
    return true;
}

// ---- constants and build state ------------------------------------------

bool GV_debug_mode(CInstance*, int, RValue* v) {
    // Reads 1 only when a header is present and bit 0 of its first element is clear. A first
    // element of 2 gives 1, while 3 or a null header gives 0.
    SetNumber(v, g_pZVHeader && (g_pZVHeader[0] & 1) == 0 ? 1 : 0);
    return true;
}
bool GV_pointer_invalid(CInstance*, int, RValue* v) {
    SetPointer(v, -1);
    return true;
}
bool GV_pointer_null(CInstance*, int, RValue* v) {
    SetPointer(v, 0);
    return true;
}
bool GV_undefined(CInstance*, int, RValue* v) {
    SetUndefined(v);
    return true;
}
bool GV_NaN(CInstance*, int, RValue* v) {
    SetNumber(v, std::numeric_limits<double>::quiet_NaN());
    // SetNumber gives the value its kind, then the raw bits are stored over the number. This pins
    // one exact pattern, with the sign clear and only the quiet bit set in the fraction, where
    // quiet_NaN alone leaves the pattern to the implementation.
    v->v64 = 0x7FF8000000000000LL;
    return true;
}
bool GV_infinity(CInstance*, int, RValue* v) {
    SetNumber(v, std::numeric_limits<double>::infinity());
    return true;
}

// ---- rooms, transitions and game counters -------------------------------

bool GV_room(CInstance*, int, RValue* v) {
    SetRef(v, REFTAG_ROOM, Current_Room);
    return true;
}
bool SV_room(CInstance*, int, RValue* v) {
    // Current_Room is not assigned here; the index goes to the room command together with the
    // transition kind. ZVGetInt32 reads from an argument list, so the single value is passed as a
    // list of one at position 0.
    Command_GotoRoom(ZVGetInt32(v, 0), Transition_Kind);
    return true;
}
bool GV_room_first(CInstance*, int, RValue* v) {
    SetRef(v, REFTAG_ROOM, Room_First());
    return true;
}
bool GV_room_last(CInstance*, int, RValue* v) {
    SetRef(v, REFTAG_ROOM, Room_Last());
    return true;
}
bool GV_transition_kind(CInstance*, int, RValue* v) {
    SetNumber(v, Transition_Kind);
    return true;
}
bool SV_transition_kind(CInstance*, int, RValue*) {
    // Room transitions are not drawn: every kind behaves as none.
    dbg_csol.Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    // The assigned value is ignored, so writing 3 makes the next read give 0, and SV_room then
    // passes 0 on with the room request.
    Transition_Kind = 0;
    return true;
}
bool GV_transition_steps(CInstance*, int, RValue* v) {
    // There is no stored step count: reads give 0 and the setter below accepts and drops the
    // value, so a script that assigns it keeps running.
    SetNumber(v, 0);
    return true;
}
bool SV_transition_steps(CInstance*, int, RValue*) { return true; }

bool GV_score(CInstance*, int, RValue* v) {
    SetNumber(v, Score);
    return true;
}
bool SV_score(CInstance*, int, RValue* v) {
    // The counter holds whole numbers, so assigning 10.7 stores 11.
    Score = RoundedNumber(v);
    return true;
}
bool GV_lives(CInstance*, int, RValue* v) {
    SetNumber(v, Lives);
    return true;
}
bool SV_lives(CInstance*, int, RValue* v) {
    // The old value is kept to detect the crossing from above zero to zero or less. Going from 1
    // to 0 runs the event, but going from 0 to -1 does not, so repeated writes below zero do not
    // repeat it. The new value is stored before the event runs, so a handler that reads lives sees
    // it.
    const int32_t before = Lives;
    Lives = RoundedNumber(v);
    if (before > 0 && Lives <= 0) Perform_Event_All(EVENT_OTHER, OTHER_NO_MORE_LIVES);
    return true;
}
bool GV_health(CInstance*, int, RValue* v) {
    SetNumber(v, Health);
    return true;
}
bool SV_health(CInstance*, int, RValue* v) {
    // The same crossing rule as lives, but without rounding: a health of 0.4 is still above zero
    // and does not run the event.
    const double before = Health;
    Health = Number(v);
    // Comparisons with NaN are false, so a NaN never runs the event.
    if (before > 0 && Health <= 0) Perform_Event_All(EVENT_OTHER, OTHER_NO_MORE_HEALTH);
    return true;
}

// ---- game identity and folders ------------------------------------------

bool GV_game_id(CInstance*, int, RValue* v) {
    SetNumber(v, Game_Id);
    return true;
}
bool GV_game_display_name(CInstance*, int, RValue* v) {
    SetString(v, g_pGameDisplayName);
    return true;
}
bool GV_game_project_name(CInstance*, int, RValue* v) {
    SetString(v, g_pGameProjectName);
    return true;
}
bool GV_game_save_id(CInstance*, int, RValue* v) {
    CreateDirectoryWithTrailingSlash(v, GetSavePrePend());
    return true;
}
bool GV_working_directory(CInstance*, int, RValue* v) {
    CreateDirectoryWithTrailingSlash(v, GetWorkingDirectory());
    return true;
}
bool GV_temp_directory(CInstance*, int, RValue* v) {
    // A missing folder is reported as undefined rather than as an empty string, so scripts can
    // tell the two apart; cache_directory follows the same rule.
    const char* dir = File_TempDir();
    if (dir)
        SetString(v, dir);
    else
        SetUndefined(v);
    return true;
}
bool GV_cache_directory(CInstance*, int, RValue* v) {
    const char* dir = File_CacheDir();
    if (dir)
        SetString(v, dir);
    else
        SetUndefined(v);
    return true;
}
bool GV_program_directory(CInstance*, int, RValue* v) {
    // The extracted path belongs to this function. It is released only after the result has been
    // built from it.
    char* path = ExtractFilePath(GetExeName(), true);
    CreateDirectoryWithTrailingSlash(v, path);
    ZVStrFree(path);
    return true;
}

// ---- instances of the current room --------------------------------------

bool GV_instance_count(CInstance*, int, RValue* v) {
    // The -1 separates having no room from a room with no active instances, which gives 0.
    SetNumber(v, Run_Room ? Run_Room->m_activeCount : -1);
    return true;
}
bool GV_instance_id(CInstance*, int n, RValue* v) {
    // The answer for an index outside 0 to m_activeCount - 1, and also when no room is running.
    int id = -4;
    if (Run_Room && n >= 0 && n < Run_Room->m_activeCount) {
        CInstance* inst = Run_Room->m_pFirstActive;
        // The active instances form a linked list, so index n costs n steps from the head: n = 2
        // follows two links. The test on inst ends the walk if the list is shorter than the count,
        // and the id then stays -4.
        for (int k = 0; inst && k < n; ++k) inst = inst->m_pNextActive;
        if (inst) id = inst->i_id;
    }
    SetRef(v, REFTAG_INSTANCE, id);
    return true;
}

// ---- the current room ---------------------------------------------------

bool GV_room_width(CInstance*, int, RValue* v) {
    SetNumber(v, Run_Room ? Run_Room->m_width : -1);
    return true;
}
bool SV_room_width(CInstance*, int, RValue* v) {
    // The value is converted before the room is looked at, so conversion takes place even when
    // there is no room to store it in. The other room setters that follow this pattern do the
    // same.
    const int32_t n = RoundedNumber(v);
    if (Run_Room) Run_Room->m_width = n;
    return true;
}
bool GV_room_height(CInstance*, int, RValue* v) {
    SetNumber(v, Run_Room ? Run_Room->m_height : -1);
    return true;
}
bool SV_room_height(CInstance*, int, RValue* v) {
    const int32_t n = RoundedNumber(v);
    if (Run_Room) Run_Room->m_height = n;
    return true;
}
bool GV_room_caption(CInstance*, int, RValue* v) {
    SetString(v, Run_Room ? Run_Room->m_pCaption : "");
    return true;
}
bool SV_room_caption(CInstance*, int, RValue* v) {
    if (!Run_Room) return true;
    // The room owns its caption as a private copy. The new copy is made first, then the old text
    // is freed and replaced. A value that is not a string is not converted; it sets the caption to
    // null.
    char* copy = KIND_OF(v) == KIND_STRING ? ZVStrDup(RValueStringText(v)) : nullptr;
    ZVStrFree(Run_Room->m_pCaption);
    Run_Room->m_pCaption = copy;
    return true;
}
bool GV_room_speed(CInstance*, int, RValue* v) {
    // The speed belongs to the game timer, not to the room, so this row also works when no room is
    // running.
    SetNumber(v, g_GameTimer.GetFPS());
    return true;
}
bool SV_room_speed(CInstance*, int, RValue* v) {
    const double n = Number(v);
    // Rounding is used only for the test, and the timer receives the unrounded rate. 0.6 rounds to
    // 1 and is set as 0.6, while 0.3 rounds to 0 and is refused with the timer unchanged.
    if (RoundEven(n) < 1) {
        ZVError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    g_GameTimer.SetFrameRate(n);
    return true;
}
bool GV_room_persistent(CInstance*, int, RValue* v) {
    SetNumber(v, Run_Room ? Run_Room->m_persistent : -1);
    return true;
}
bool SV_room_persistent(CInstance*, int, RValue* v) {
    // Only values that round above zero switch this on, so -1 and 0.4 both clear it. The instance
    // variable persistent follows another rule, where -1 sets it.
    const bool on = RoundedNumber(v) > 0;
    if (Run_Room) Run_Room->m_persistent = on;
    return true;
}
bool GV_view_enabled(CInstance*, int, RValue* v) {
    SetNumber(v, Run_Room ? Run_Room->m_enableViews : -1);
    return true;
}
bool SV_view_enabled(CInstance*, int, RValue* v) {
    const bool on = RoundedNumber(v) > 0;
    if (Run_Room) Run_Room->m_enableViews = on;
    return true;
}

// ---- views ----------------------------------------------------------------

// View v of the running room: the index when it is 0..7, else view 0.
CViewKT* View(int i) {
    // Null tells the callers that there is nothing to read or write. With a room, an index such as
    // 9 or -1 is not refused but lands on view 0.
    if (!Run_Room) return nullptr;
    return Run_Room->m_Views[i >= 0 && i < 8 ? i : 0];
}

bool GV_view_current(CInstance*, int, RValue* v) {
    SetNumber(v, Run_Room ? Current_View : -1);
    return true;
}

// Generates the getter and setter of one view field. The value is converted before the view is
// looked up, and convert must return a type that suits the field. Without a room the read gives -1
// and the write is dropped.
#define VIEW_FIELD(name, field, convert)                              \
    bool GV_##name(CInstance*, int i, RValue* v) {                    \
        const CViewKT* view = View(i);                                \
        SetNumber(v, view ? static_cast<double>(view->field) : -1.0); \
        return true;                                                  \
    }                                                                 \
    bool SV_##name(CInstance*, int i, RValue* v) {                    \
        const auto n = convert(v);                                    \
        if (CViewKT* view = View(i)) view->field = n;                 \
        return true;                                                  \
    }
// Gives the macro a converter for on/off fields; a negative number counts as off.
bool Positive(const RValue* v) { return RoundedNumber(v) > 0; }
// Positions, sizes in the room and the angle go through Single and keep fractions. Ports, borders,
// speeds and the followed object go through RoundedNumber and become whole numbers. The script
// name view_object maps to the field called index.
VIEW_FIELD(view_visible, visible, Positive)
VIEW_FIELD(view_xview, xview, Single)
VIEW_FIELD(view_yview, yview, Single)
VIEW_FIELD(view_wview, wview, Single)
VIEW_FIELD(view_hview, hview, Single)
VIEW_FIELD(view_xport, xport, RoundedNumber)
VIEW_FIELD(view_yport, yport, RoundedNumber)
VIEW_FIELD(view_wport, wport, RoundedNumber)
VIEW_FIELD(view_hport, hport, RoundedNumber)
VIEW_FIELD(view_angle, angle, Single)
VIEW_FIELD(view_hborder, hborder, RoundedNumber)
VIEW_FIELD(view_vborder, vborder, RoundedNumber)
VIEW_FIELD(view_hspeed, hspeed, RoundedNumber)
VIEW_FIELD(view_vspeed, vspeed, RoundedNumber)
VIEW_FIELD(view_object, index, RoundedNumber)
#undef VIEW_FIELD

bool GV_view_surface_id(CInstance*, int i, RValue* v) {
    // The surface id is held in the view's field named reserved, which must therefore not be put
    // to another use. Without a room the result is the plain number -1, not a surface reference.
    const CViewKT* view = View(i);
    if (view)
        SetRef(v, REFTAG_SURFACE, view->reserved);
    else
        SetNumber(v, -1);
    return true;
}
bool SV_view_surface_id(CInstance*, int i, RValue* v) {
    // No existence callback is passed, so this call does not ask for the surface to be looked up,
    // unlike the sprite setters of the instance rows.
    const int32_t id = ZVGetRef(v, 0, REFTAG_SURFACE, nullptr, true, false);
    if (CViewKT* view = View(i)) view->reserved = id;
    return true;
}
bool GV_view_camera(CInstance*, int i, RValue* v) {
    const CViewKT* view = View(i);
    // The default without a room is 0 here, not the -1 of the other view rows.
    SetNumber(v, view ? view->cameraID : 0);
    return true;
}
bool SV_view_camera(CInstance*, int i, RValue* v) {
    const int32_t n = RoundedNumber(v);
    if (CViewKT* view = View(i)) view->cameraID = n;
    return true;
}

// ---- mouse and keyboard -------------------------------------------------

bool OnGuiLayer(const CInstance* self) {
    // The order of the tests matters: self may be null, and it may point to an object of another
    // kind, so the instance flags are read only after both have been ruled out.
    return self && self->m_kind == OBJECT_KIND_INSTANCE && (self->m_InstFlags & INSTANCE_UI_GUI) != 0;
}
bool GV_mouse_x(CInstance* self, int, RValue* v) {
    // Both mouse rows compute the full point and keep one coordinate, so they follow the same GUI
    // or room choice as callers of MousePointSeenBy.
    double x = 0, y = 0;
    MousePointSeenBy(self, &x, &y);
    SetNumber(v, x);
    return true;
}
bool GV_mouse_y(CInstance* self, int, RValue* v) {
    double x = 0, y = 0;
    MousePointSeenBy(self, &x, &y);
    SetNumber(v, y);
    return true;
}

// Generates a row whose state lives in the input module and is reached only through its get and
// set functions. Scripts may overwrite the state, for instance to clear the last key, and the
// value is rounded to a whole number first.
#define IO_FIELD(name, get, set)                 \
    bool GV_##name(CInstance*, int, RValue* v) { \
        SetNumber(v, get());                     \
        return true;                             \
    }                                            \
    bool SV_##name(CInstance*, int, RValue* v) { \
        set(RoundedNumber(v));                   \
        return true;                             \
    }
IO_FIELD(mouse_button, IO_Button_Current_Get, IO_Button_Current_Set)
IO_FIELD(mouse_lastbutton, IO_Button_Last_Get, IO_Button_Last_Set)
IO_FIELD(keyboard_key, IO_Key_Current_Get, IO_Key_Current_Set)
IO_FIELD(keyboard_lastkey, IO_Key_Last_Get, IO_Key_Last_Set)
#undef IO_FIELD

// A code point as UTF-8 (at most four bytes and a terminator).
void EncodeUTF8(int cp, char* out) {
    // The buffer must hold five bytes. Lead bits come from the top of the code point and each
    // following byte carries six more: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC. As
    // unsigned, a negative input counts as a large value and takes the four-byte branch.
    const auto c = static_cast<uint32_t>(cp);
    if (c < 0x80) {
        out[0] = static_cast<char>(c), out[1] = 0;
    } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6)), out[1] = static_cast<char>(0x80 | (c & 0x3F)), out[2] = 0;
    } else if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12)), out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F)), out[3] = 0;
    } else {
        // The mask keeps the lead byte within F0 to F7 even for values above the Unicode range.
        // For 0x1F600 the four bytes are F0 9F 98 80.
        out[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07)), out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out[3] = static_cast<char>(0x80 | (c & 0x3F)), out[4] = 0;
    }
}
bool GV_keyboard_lastchar(CInstance*, int, RValue* v) {
    // The buffer starts zeroed, so a last character of 0 reads as an empty string.
    char text[5] = {};
    const int ch = IO_Char_Last_Get();
    if (ch != 0) EncodeUTF8(ch, text);
    SetString(v, text);
    return true;
}
bool SV_keyboard_lastchar(CInstance*, int, RValue* v) {
    // A value that is not a string is ignored and the last character stays as it was.
    if (KIND_OF(v) != KIND_STRING) return true;
    // The first whole character: a byte alone would cut a multi-byte letter in half.
    IO_Char_Last_Set(static_cast<int>(utf8_get_char(RValueStringText(v))));
    return true;
}
bool GV_keyboard_string(CInstance*, int, RValue* v) {
    SetString(v, IO_String_Get());
    return true;
}
bool SV_keyboard_string(CInstance*, int, RValue* v) {
    // Unlike keyboard_lastchar, a value that is not a string is not ignored here: it empties the
    // typed text.
    IO_String_Set(KIND_OF(v) == KIND_STRING ? RValueStringText(v) : "");
    return true;
}

// ---- score display state and cursor -------------------------------------

bool GV_cursor_sprite(CInstance*, int, RValue* v) {
    SetNumber(v, Cursor_Sprite);
    return true;
}
bool SV_cursor_sprite(CInstance*, int, RValue* v) {
    Cursor_Sprite = RoundedNumber(v);
    return true;
}
bool GV_show_score(CInstance*, int, RValue* v) {
    SetNumber(v, Score_ShowCaption);
    return true;
}
bool SV_show_score(CInstance*, int, RValue* v) {
    Score_ShowCaption = RoundedNumber(v) > 0;
    // Records that a script has assigned show_score, even when it assigned false. The setters for
    // lives and health keep no such record.
    Score_ShowCaptionSet = true;
    return true;
}
bool GV_show_lives(CInstance*, int, RValue* v) {
    SetNumber(v, Lives_ShowCaption);
    return true;
}
bool SV_show_lives(CInstance*, int, RValue* v) {
    Lives_ShowCaption = RoundedNumber(v) > 0;
    return true;
}
bool GV_show_health(CInstance*, int, RValue* v) {
    SetNumber(v, Health_ShowCaption);
    return true;
}
bool SV_show_health(CInstance*, int, RValue* v) {
    Health_ShowCaption = RoundedNumber(v) > 0;
    return true;
}

// Captions and the error text keep a counted reference to the string value
// they are given; a value of another kind is not a text and is ignored.
void StoreCountedString(RefString*& slot, RValue* v) {
    // A string value with a null string pointer is ignored too, so the slot keeps its present
    // text. The slot is passed by reference because GameState_SetCaption replaces the pointer in
    // it.
    if (KIND_OF(v) == KIND_STRING && v->pRefString) GameState_SetCaption(slot, v->pRefString);
}
// A slot that was never filled, or whose string has no text, reads as an empty string instead of
// handing a null on.
const char* CountedText(const RefString* r) { return r && r->m_thing ? r->m_thing : ""; }

bool GV_caption_score(CInstance*, int, RValue* v) {
    SetString(v, CountedText(Score_Caption));
    return true;
}
bool SV_caption_score(CInstance*, int, RValue* v) {
    StoreCountedString(Score_Caption, v);
    return true;
}
bool GV_caption_lives(CInstance*, int, RValue* v) {
    SetString(v, CountedText(Lives_Caption));
    return true;
}
bool SV_caption_lives(CInstance*, int, RValue* v) {
    StoreCountedString(Lives_Caption, v);
    return true;
}
bool GV_caption_health(CInstance*, int, RValue* v) {
    SetString(v, CountedText(Health_Caption));
    return true;
}
bool SV_caption_health(CInstance*, int, RValue* v) {
    StoreCountedString(Health_Caption, v);
    return true;
}

// ---- frame rate, clock and calendar -------------------------------------

bool GV_fps(CInstance*, int, RValue* v) {
    SetNumber(v, Fps);
    return true;
}
bool GV_fps_real(CInstance*, int, RValue* v) {
    SetNumber(v, g_curRoomFPS);
    return true;
}
bool GV_current_time(CInstance*, int, RValue* v) {
    // The division comes before the cast, so with a whole-number clock value the remainder is
    // dropped: 1999 gives 1.
    SetNumber(v, static_cast<double>(Timing_Time() / 1000));
    return true;
}

// The present second under the date built-ins' local-time/UTC switch.
std::tm Now() { return CurrentTimeToTM(); }
bool GV_current_year(CInstance*, int, RValue* v) {
    // The C calendar counts years from 1900, so 124 means 2024. Every calendar row takes its own
    // reading of the clock, so two rows read one after the other may fall on either side of a
    // change.
    SetNumber(v, Now().tm_year + 1900);
    return true;
}
bool GV_current_month(CInstance*, int, RValue* v) {
    // tm_mon runs from 0 to 11, and scripts get 1 to 12.
    SetNumber(v, Now().tm_mon + 1);
    return true;
}
bool GV_current_day(CInstance*, int, RValue* v) {
    SetNumber(v, Now().tm_mday);
    return true;
}
bool GV_current_weekday(CInstance*, int, RValue* v) {
    // Passed on without an offset: 0 is Sunday and 6 is Saturday.
    SetNumber(v, Now().tm_wday);
    return true;
}
bool GV_current_hour(CInstance*, int, RValue* v) {
    SetNumber(v, Now().tm_hour);
    return true;
}
bool GV_current_minute(CInstance*, int, RValue* v) {
    SetNumber(v, Now().tm_min);
    return true;
}
bool GV_current_second(CInstance*, int, RValue* v) {
    SetNumber(v, Now().tm_sec);
    return true;
}

// ---- the running event and errors ---------------------------------------

bool GV_event_type(CInstance*, int, RValue* v) {
    // The event rows mirror globals that describe the event being dispatched. They are registered
    // without setters, so scripts cannot alter the dispatcher's state through them.
    SetNumber(v, Current_Event_Type);
    return true;
}
bool GV_event_number(CInstance*, int, RValue* v) {
    SetNumber(v, Current_Event_Number);
    return true;
}
bool GV_event_object(CInstance*, int, RValue* v) {
    SetRef(v, REFTAG_OBJECT, Current_Object);
    return true;
}
bool GV_event_action(CInstance*, int, RValue* v) {
    SetNumber(v, Current_Action_Index);
    return true;
}
bool GV_error_occurred(CInstance*, int, RValue* v) {
    SetNumber(v, Display_Error_Occurred);
    return true;
}
bool SV_error_occurred(CInstance*, int, RValue* v) {
    // Stored as exactly 0 or 1. The threshold is 0.5, so 0.5 sets it, while 0.49, negative numbers
    // and NaN clear it.
    Display_Error_Occurred = Number(v) >= 0.5 ? 1 : 0;
    return true;
}
bool GV_error_last(CInstance*, int, RValue* v) {
    SetString(v, CountedText(Display_Error_Message));
    return true;
}
bool SV_error_last(CInstance*, int, RValue* v) {
    // The helper works on a local pointer that is then written back. For an ignored value the
    // pointer is unchanged, and the write back stores the same message again.
    RefString* slot = Display_Error_Message;
    StoreCountedString(slot, v);
    Display_Error_Message = slot;
    return true;
}

// ---- graphics, fonts and audio ------------------------------------------

bool GV_application_surface(CInstance*, int, RValue* v) {
    SetRef(v, REFTAG_SURFACE, g_ApplicationSurface);
    return true;
}
bool GV_font_texture_page_size(CInstance*, int, RValue* v) {
    // Given as a 64-bit integer value rather than as a double like the other counts here.
    SetInt64(v, g_nFontTextureSize);
    return true;
}
bool SV_font_texture_page_size(CInstance*, int, RValue* v) {
    g_nFontTextureSize = ZVGetInt32(v, 0);
    return true;
}
bool GV_audio_bus_main(CInstance*, int, RValue* v) {
    // The hook is filled by the audio module. It writes the result into v itself, and while it is
    // null the row reads undefined.
    if (g_PendingVariableSources.audioMainBus)
        g_PendingVariableSources.audioMainBus(v);
    else
        SetUndefined(v);
    return true;
}

}  // namespace

void MousePointSeenBy(const CInstance* self, double* x, double* y) {
    // OnGuiLayer answers false for a null self, which therefore gets the room point. The GUI
    // branch converts each axis on its own and returns before the view lookup could replace the
    // point.
    if (OnGuiLayer(self)) {
        *x = mouse_x_to_gui(static_cast<float>(IO_Mouse_X(0)));
        *y = mouse_y_to_gui(static_cast<float>(IO_Mouse_Y(0)));
        return;
    }
    // The room point through the views, each coordinate passed through a
    // float as the single-coordinate readers of the views give it.
    int rx = 0, ry = 0;
    // One call yields both coordinates, so they belong to the same point. The detour through float
    // matters only beyond 24 bits: 16777217 becomes 16777216.
    GR_Window_Views_Mouse_Get_XY(&rx, &ry, 0);
    *x = static_cast<int>(static_cast<float>(rx));
    *y = static_cast<int>(static_cast<float>(ry));
}

// Names are pasted together: RW(score) registers "score" with GV_score and SV_score. The
// script-visible name and the function names must therefore agree, and a row without its functions
// does not compile. New rows must respect the fixed order that the header promises.
void InitGlobalBuiltinVariables() {
#define RW(name) Variable_BuiltIn_Add(#name, GV_##name, SV_##name)
// For rows that scripts may only read; the null takes the place of the setter.
#define RO(name) Variable_BuiltIn_Add(#name, GV_##name, nullptr)
    RO(argument_relative);
    RW(argument);
// ARG(3) registers "argument3" with the two templates instantiated for slot 3. The number is
// pasted into the name and also used as the template argument, so the two cannot drift apart.
#define ARG(k) Variable_BuiltIn_Add("argument" #k, GV_argumentK<k>, SV_argumentK<k>)
    ARG(0);
    ARG(1);
    ARG(2);
    ARG(3);
    ARG(4);
    ARG(5);
    ARG(6);
    ARG(7);
    ARG(8);
    ARG(9);
    ARG(10);
    ARG(11);
    ARG(12);
    ARG(13);
    ARG(14);
    ARG(15);
#undef ARG
    RO(argument_count);
    RO(debug_mode);
    RO(pointer_invalid);
    RO(pointer_null);
    RO(undefined);
    RO(NaN);
    RO(infinity);
    RW(room);
    RO(room_first);
    RO(room_last);
    RW(transition_kind);
    RW(transition_steps);
    RW(score);
    RW(lives);
    RW(health);
    RO(game_id);
    RO(game_display_name);
    RO(game_project_name);
    RO(game_save_id);
    RO(working_directory);
    RO(temp_directory);
    RO(cache_directory);
    RO(program_directory);
    RO(instance_count);
    RO(instance_id);
    RW(room_width);
    RW(room_height);
    RW(room_caption);
    RW(room_speed);
    RW(room_persistent);
    RW(view_enabled);
    RO(view_current);
    RW(view_visible);
    RW(view_xview);
    RW(view_yview);
    RW(view_wview);
    RW(view_hview);
    RW(view_xport);
    RW(view_yport);
    RW(view_wport);
    RW(view_hport);
    RW(view_angle);
    RW(view_hborder);
    RW(view_vborder);
    RW(view_hspeed);
    RW(view_vspeed);
    RW(view_object);
    RW(view_surface_id);
    RW(view_camera);
    RO(mouse_x);
    RO(mouse_y);
    RW(mouse_button);
    RW(mouse_lastbutton);
    RW(keyboard_key);
    RW(keyboard_lastkey);
    RW(keyboard_lastchar);
    RW(keyboard_string);
    RW(cursor_sprite);
    RW(show_score);
    RW(show_lives);
    RW(show_health);
    RW(caption_score);
    RW(caption_lives);
    RW(caption_health);
    RO(fps);
    RO(fps_real);
    RO(current_time);
    RO(current_year);
    RO(current_month);
    RO(current_day);
    RO(current_weekday);
    RO(current_hour);
    RO(current_minute);
    RO(current_second);
    RO(event_type);
    RO(event_number);
    RO(event_object);
    RO(event_action);
    RW(error_occurred);
    RW(error_last);
    RO(application_surface);
    RW(font_texture_page_size);
    RO(audio_bus_main);
#undef RW
#undef RO
}
