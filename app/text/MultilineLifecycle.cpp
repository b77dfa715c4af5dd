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
    Set(self, "readonly", Bool(false));
    Set(self, "w", Num(row * kLinesWide));
    Set(self, "h", Num(row));
    Set(self, "text", Text(""));
    Set(self, "text_initial", Text("Enter text here..."));
    Set(self, "cursor_position_1", Num(0));
    Set(self, "cursor_position_2", Num(0));
    Set(self, "maximum_characters", Num(kMaximumCharacters));
    Set(self, "cursor", Bool(true));
    Set(self, "update", Bool(true));
    Set(self, "surface", Num(kNoSurface));
    const double speed = std::floor(Number(Call(g_Func_game_get_speed, {Num(kFramesPerSecond)}, self)) / 2);
    Set(self, "cursor_speed", Num(speed));
    SetAlarm(self, kBlinkAlarm, speed);
    Set(self, "active", Bool(false));
    Set(self, "line", Array({Array({Text(""), Num(0)})}));
    Set(self, "column_ideal", Num(0));
    Set(self, "resize_auto", Bool(true));
    Set(self, "color", Global("primary"_held));
    Set(self, "color_accent", Global("accent"_held));
    Set(self, "change", Bool(false));
    Set(self, "change_h", Bool(false));
    Set(self, "draw_to_surface", Num(kNoInstance));
    Set(self, "draw_to_surface_x", Num(0));
    Set(self, "draw_to_surface_y", Num(0));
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
    Set(self, "cursor", Bool(!FlagField(self, "cursor"_held)));
    SetAlarm(self, kBlinkAlarm, NumberField(self, "cursor_speed"_held));
    return result;
}

ZVRValue& ktl_Object_ob_text_multiline_Keyboard_1(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    return result;
}

ZVRValue& ktl_Object_ob_text_multiline_KeyRelease_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "key_timer", Num(0));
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
    Set(self, "text", TextInsert(typed, text, anchor + 1));
    Rewrap(self);
    anchor += TextLength(typed);
    Set(self, "cursor_position_1", Num(anchor));
    Set(self, "cursor_position_2", Num(anchor));
    Set(self, "column_ideal", Num(ColumnOf(self, anchor)));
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
