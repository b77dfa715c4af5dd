// The multi-line text field's life: its variables and their first values,
// the caret's blink, the insertion of typed text at the caret (user event
// 0), the key-release reset of the repeat count, the second drawing at draw
// end, and its clean-up (its own smart-text chips, then its surface; the
// context menu it opened stays). Holding a key does nothing by itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/MultilineField.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

constexpr int kBlinkAlarm = 0;
constexpr double kLinesWide = 7;
constexpr double kMaximumCharacters = 1000;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

}  // namespace

// The variables in the order the field keeps them. The first Draw lays the
// text out before any press or key reads `line`; until then it holds one
// empty row.
ZVRValue& ktl_Object_ob_text_multiline_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double row = Number(Global("event_height_max"_held));
    Set(self, "readonly"_held, Bool(false));
    Set(self, "w"_held, Num(row * kLinesWide));
    Set(self, "h"_held, Num(row));
    Set(self, "text"_held, Text(""));
    Set(self, "text_initial"_held, Text("Enter text here..."));
    Set(self, "cursor_position_1"_held, Num(0));
    Set(self, "cursor_position_2"_held, Num(0));
    Set(self, "maximum_characters"_held, Num(kMaximumCharacters));
    Set(self, "cursor"_held, Bool(true));
    Set(self, "update"_held, Bool(true));
    Set(self, "surface"_held, Num(kNoSurface));
    const double speed = std::floor(Number(Call(g_Func_game_get_speed, {Num(kFramesPerSecond)}, self)) / 2);
    Set(self, "cursor_speed"_held, Num(speed));
    SetAlarm(self, kBlinkAlarm, speed);
    Set(self, "active"_held, Bool(false));
    Set(self, "line"_held, Array({Array({Text(""), Num(0)})}));
    Set(self, "column_ideal"_held, Num(0));
    Set(self, "resize_auto"_held, Bool(true));
    Set(self, "color"_held, Global("primary"_held));
    Set(self, "color_accent"_held, Global("accent"_held));
    Set(self, "change"_held, Bool(false));
    Set(self, "change_h"_held, Bool(false));
    Set(self, "draw_to_surface"_held, Num(kNoInstance));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    SetEditCommandsAtStart(self);
    return result;
}

ZVRValue& ktl_Object_ob_text_multiline_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    DestroyChipsAndSurface(self);
    return result;
}

// The blink runs for the field's whole life, focused or not; the caret is
// drawn over the surface, so the blink repaints nothing.
ZVRValue& ktl_Object_ob_text_multiline_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "cursor"_held, Bool(!FlagField(self, "cursor"_held)));
    SetAlarm(self, kBlinkAlarm, NumberField(self, "cursor_speed"_held));
    return result;
}

ZVRValue& ktl_Object_ob_text_multiline_Keyboard_1(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    return result;
}

ZVRValue& ktl_Object_ob_text_multiline_KeyRelease_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "key_timer"_held, Num(0));
    return result;
}

// `keyboard_string` replaces the selection and the caret ends behind it with
// nothing selected. Placeholders of chips that the text brings along get
// chips of this field of their own. The lines are rebuilt at once, so that
// the keys of the same step see them; the key press that runs this has cut
// the text to the room left and reports the change.
ZVRValue& ktl_Object_ob_text_multiline_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    double anchor = 0;
    const ZVRValue text = DropSelection(self, "text", anchor);
    const ZVRValue typed = CheckSmartTextDuplicates(self, KeyboardString());
    Set(self, "text"_held, TextInsert(typed, text, anchor + 1));
    Rewrap(self);
    anchor += TextLength(typed);
    Set(self, "cursor_position_1"_held, Num(anchor));
    Set(self, "cursor_position_2"_held, Num(anchor));
    Set(self, "column_ideal"_held, Num(ColumnOf(self, anchor)));
    SetKeyboardString(Text(""));
    return result;
}

// Drawn once more over whatever was drawn after the field; the lines are
// laid out again only if `update` was set in between.
ZVRValue& ktl_Object_ob_text_multiline_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (TextOf(FieldOf(self, "draw_rule"_held)) == "draw_end")
        Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}
