// The single-line text field's life: its variables and their first values,
// the caret's blink, the caret report of each step, the key-release reset of
// the repeat count, and its clean-up (its own smart-text chips, then its
// surface). Holding a key does nothing by itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

constexpr double kBlinkAlarm = 0;
constexpr double kRowsWide = 7;
constexpr double kMaximumCharacters = 200;
constexpr double kDigitsMax = 100;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

}  // namespace

// The variables in the order the field keeps them; the first blink comes
// `cursor_speed` steps after creation.
ZVRValue& ktl_Object_ob_text_line_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double row = Number(Global("event_height_max"_held));
    Set(self, "readonly"_held, Bool(false));
    Set(self, "w"_held, Num(row * kRowsWide));
    Set(self, "h"_held, Num(row));
    Set(self, "disabled"_held, Bool(false));
    Set(self, "text_actual"_held, Text(""));
    Set(self, "text_drawn"_held, Text(""));
    Set(self, "text_initial"_held, Text("Enter text here..."));
    Set(self, "cursor_position_1"_held, Num(0));
    Set(self, "cursor_position_2"_held, Num(0));
    Set(self, "cursor_position_1_last"_held, Num(0));
    Set(self, "cursor_position_2_last"_held, Num(0));
    Set(self, "text_x"_held, Num(0));
    Set(self, "font"_held, Global("font_main"_held));
    Set(self, "maximum_characters"_held, Num(kMaximumCharacters));
    Set(self, "type"_held, Text("all"));
    Set(self, "type_specific"_held, Text(""));
    Set(self, "cursor"_held, Bool(true));
    Set(self, "update"_held, Bool(true));
    Set(self, "surface"_held, Num(kNoSurface));
    const double speed = std::floor(Number(Call(g_Func_game_get_speed, {Num(kFramesPerSecond)}, self)) / 2);
    Set(self, "cursor_speed"_held, Num(speed));
    SetAlarm(self, int(kBlinkAlarm), speed);
    Set(self, "active"_held, Bool(false));
    Set(self, "color"_held, Global("primary"_held));
    Set(self, "color_accent"_held, Global("accent"_held));
    Set(self, "color_text"_held, Global("primary_inverse"_held));
    Set(self, "draw_to_surface"_held, Num(kNoInstance));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "change"_held, Bool(false));
    Set(self, "overrule_mouse_in_surface"_held, Bool(false));
    Set(self, "select_all_on_active"_held, Bool(false));
    Set(self, "digits_max"_held, Num(kDigitsMax));
    SetEditCommandsAtStart(self);
    return result;
}

ZVRValue& ktl_Object_ob_text_line_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    DestroyChipsAndSurface(self);
    return result;
}

ZVRValue& ktl_Object_ob_text_line_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "cursor"_held, ZVRValue::Bool(!FlagField(self, "cursor"_held)));
    SetAlarm(self, int(kBlinkAlarm), NumberField(self, "cursor_speed"_held));
    return result;
}

// While focused, a moved caret or anchor is noted once per step. The
// virtual keyboard this would be handed to exists only in builds where
// `not_a_virtual_keyboard` is false; here its hook is the runtime's stub.
ZVRValue& ktl_Object_ob_text_line_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "active"_held)) return result;
    const ZVRValue anchor = FieldOf(self, "cursor_position_1"_held), caret = FieldOf(self, "cursor_position_2"_held);
    if (anchor == FieldOf(self, "cursor_position_1_last"_held) && caret == FieldOf(self, "cursor_position_2_last"_held))
        return result;
    Set(self, "cursor_position_1_last"_held, anchor);
    Set(self, "cursor_position_2_last"_held, caret);
    if (Truthy(Global("not_a_virtual_keyboard"_held))) return result;
    const double a = Number(anchor), c = Number(caret);
    Call(g_Func_extension_stubfunc_string,
         {FieldOf(self, "text_actual"_held), Num(std::min(a, c)), Num(std::max(a, c)), ZVRValue::Bool(false)}, self);
    return result;
}

// Holding a key never acts by itself.
ZVRValue& ktl_Object_ob_text_line_Keyboard_1(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    return result;
}

// Any key's release, also of a key the field never saw go down, restarts the repeat count.
ZVRValue& ktl_Object_ob_text_line_KeyRelease_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "key_timer"_held, Num(0));
    return result;
}
