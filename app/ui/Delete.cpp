// The delete icon `ob_delete` and the placeholder objects `ob_files`,
// `ob_folders` and `ob_find_replace`.
//
// The delete icon is its own sprite stretched over `w` x `h` and tinted with
// `color`; a click (the dispatcher's user event 11) whose release lies on
// it, edges included, sets `pressed`. Where the press began, windows in
// front and hosts do not matter to it, and a drag (which ends in a drop,
// never a click) never sets it. Invariant: only the owner clears `pressed`.
//
// The placeholders only hold their fields; the find-and-replace box draws
// itself as a red 400 x 100 box against the room's right edge.
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Toggles.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

constexpr double kRed = 255;
constexpr double kFindReplaceWidth = 400, kFindReplaceHeight = 100, kFindReplaceTop = 20;

}  // namespace

ZVRValue& ktl_Object_ob_delete_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w"_held, BuiltinVariable("sprite_width"_held, self));
    Set(self, "h"_held, BuiltinVariable("sprite_height"_held, self));
    Set(self, "pressed"_held, ZVRValue::Bool(false));
    Set(self, "color"_held, Num(kRed));
    return result;
}

ZVRValue& ktl_Object_ob_delete_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (PointerInRect(self, FieldOf(self, "x"_held), FieldOf(self, "y"_held), FieldOf(self, "w"_held),
                      FieldOf(self, "h"_held)))
        Set(self, "pressed"_held, ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_delete_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_draw_sprite_stretched_ext,
         {BuiltinVariable("sprite_index"_held, self), Num(kCurrentFrame), FieldOf(self, "x"_held),
          FieldOf(self, "y"_held), FieldOf(self, "w"_held), FieldOf(self, "h"_held), FieldOf(self, "color"_held),
          Num(1)},
         self);
    return result;
}

ZVRValue& ktl_Object_ob_files_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "files"_held, Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_folders_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "path"_held, Text(""));
    Set(self, "files"_held, Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_find_replace_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w"_held, Num(kFindReplaceWidth));
    Set(self, "h"_held, Num(kFindReplaceHeight));
    Set(self, "x"_held, Num(Number(BuiltinVariable("room_width"_held, self)) - kFindReplaceWidth));
    Set(self, "y"_held, Num(kFindReplaceTop));
    return result;
}

ZVRValue& ktl_Object_ob_find_replace_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    Call(g_Func_draw_set_colour, {Num(kRed)}, self);
    Call(g_Func_draw_rectangle,
         {Num(x), Num(y), Num(x + NumberField(self, "w"_held)), Num(y + NumberField(self, "h"_held)),
          ZVRValue::Bool(false)},
         self);
    return result;
}
