// The rows of the "Share with Students" panel: the content script of the
// scrollable panel whose `version` is "sharewithstudents", run while the
// panel's own surface is the drawing target. Each row shows the student's
// name (and account name when it differs), the state of the student's
// copy in a column of its own, and places the row's button and info icon,
// which draw themselves into the same surface.
//
// Seen from the right edge a row holds: 5 px, the info icon, 5 px, the
// state column (`max_share_width` wide), 5 px, the button; the name starts
// 5 px from the left. Rows follow every floor(`height_mid`) + 5 px, the
// first 5 px below the offset it is given, and the result is the y below
// the last row.
//
// Invariants: `item` is the first row whose button band (2.5 px above and
// below the button, as placed by the previous drawing) holds the pointer,
// or -1 with the pointer outside the panel; the horizontal alignment is
// left and the vertical alignment top when the script ends.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;

namespace {

constexpr double kMargin = 5;
constexpr double kBand = 2.5;  // how far a row's highlight reaches past its button
constexpr double kNoItem = -1;
constexpr int kStudentField = 0, kButtonField = 1, kStateField = 2;

// Name, or "Name (user)" when the account name is another text.
std::string RowText(CInstance* student) {
    const std::string name = TextOf(FieldOf(student, "name"_held));
    const std::string username = TextOf(FieldOf(student, "username"_held));
    return name == username ? name : name + " (" + username + ")";
}

double HoveredRow(CInstance* self, const ZVRValue& rows) {
    if (!tovarin::ui::PointerOnWidget(self)) return kNoItem;
    const double pointer = Number(BuiltinVariable("mouse_y"_held, self));
    for (int i = 0; i < Length(rows); ++i) {
        CInstance* button = InstanceOf(Element(Element(rows, i), kButtonField));
        if (!button) continue;
        const double top = NumberField(button, "y"_held);
        if (ZVNumbersGreaterEqual(pointer, top - kBand) &&
            ZVNumbersLessEqual(pointer, top + NumberField(button, "h"_held) + kBand))
            return i;
    }
    return kNoItem;
}

}  // namespace

// Arguments: the panel (unused: the panel is the running instance) and the
// y above the first row in surface coordinates. Result: the y below the
// last row.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_course_sharewithstudents) {
    (void)other;
    double y = Number(Argument(argc, args, 1)) + kMargin;
    if (!self) return Return(result, Num(y));
    const ZVRValue rows = FieldOf(self, "share_id"_held);
    const ZVRValue infos = FieldOf(self, "share_info_id"_held);
    const double item = HoveredRow(self, rows);
    Set(self, "item", Num(item));
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);

    const double left = NumberField(self, "x"_held), top = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double column = NumberField(self, "max_share_width"_held);
    const double h = Number(Global("height_mid"_held));
    const double iconW = Number(Call(g_Func_sprite_get_width, {Num(kSpriteInfo)}, self));
    const double iconH = Number(Call(g_Func_sprite_get_height, {Num(kSpriteInfo)}, self));
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        CInstance* student = InstanceOf(Element(row, kStudentField));
        CInstance* button = InstanceOf(Element(row, kButtonField));
        if (i == item && button) {
            const double band = NumberField(button, "y"_held) - top;
            Call(g_Func_draw_set_colour,
                 {Call(g_Func_merge_colour,
                       {Global("primary"_held), Global("accent"_held), Num(2 * Number(Global("alpha_highlight"_held)))},
                       self)},
                 self);
            Call(g_Func_draw_rectangle,
                 {Num(0), Num(band - kBand), Num(w), Num(band + h + kBand), ZVRValue::Bool(false)}, self);
        }
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
        Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
        const double middle = y + std::floor(h / 2);
        if (student) Call(g_Func_draw_text, {Num(kMargin), Num(middle), Text(RowText(student))}, self);
        Call(g_Func_draw_text, {Num(w - column - iconW - 2 * kMargin), Num(middle), Element(row, kStateField)}, self);
        Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
        if (button) {
            SetField(button, "x", Num(left + w - column - NumberField(button, "w"_held) - iconW - 3 * kMargin));
            SetField(button, "y", Num(top + y));
        }
        if (CInstance* info = InstanceOf(Element(infos, i))) {
            SetField(info, "x", Num(left + w - iconW - kMargin));
            SetField(info, "y", Num(top + y + (h - iconH) / 2));
        }
        y += std::floor(h) + kMargin;
    }
    return Return(result, Num(y));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_course_sharewithstudents)
