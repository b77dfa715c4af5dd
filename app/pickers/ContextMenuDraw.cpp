// Drawing the context menu in Draw GUI Begin, over everything in the room:
// the open panels from the top menu down (deeper submenus over their
// openers), each filled and framed, and row by row the highlight (the row
// whose submenu is open or pending, or the row under the pointer), the label
// at the left and the shortcut or submenu mark at the right. Positions are
// room coordinates: the GUI layer is kept at the room's size.
#include <cmath>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/ContextMenu.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr double kFrameGrey = 0x808080;

void Fill(double x1, double y1, double x2, double y2, double colour, bool outline = false) {
    Call(g_Func_draw_set_colour, {Num(colour)});
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)});
}

void Label(double x, double y, const std::string& text, double align) {
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    Call(g_Func_draw_set_halign, {Num(align)});
    Call(g_Func_draw_text, {Num(x), Num(y), Text(text)});
}

// The first menu of the title, as the drawing finds it.
int FirstMenuTitled(const Menus& menus, const std::string& title) {
    for (size_t i = 0; i < menus.size(); ++i)
        if (!menus[i].empty() && menus[i][0] == title) return int(i);
    return -1;
}

}  // namespace

ZVRValue& ktl_Object_ob_context_menu_Draw_74(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    SetDrawFont(Global("font_main"_held), self);
    const Menus menus = MenusOf(self);
    const std::vector<int> open = PathOf(self, "context_menu_path");
    const std::vector<int> pending = PathOf(self, "context_menu_path_new");
    const ZVRValue right = FieldOf(self, "context_menu_right"_held);
    const double eh = RowHeight(), margin = std::floor(eh / 2);
    const double mx = MouseX(self), my = MouseY(self);
    const double primary = Number(Global("primary"_held)), accent = NumberField(self, "color_accent"_held);

    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i] < 0 || size_t(open[i]) >= menus.size() || menus[size_t(open[i])].empty()) continue;
        const int menu = FirstMenuTitled(menus, menus[size_t(open[i])][0]);
        const std::vector<std::string>& rows = menus[size_t(menu)];
        const Panel p = PanelOf(self, menu);
        Fill(p.x, p.y, p.x + p.w, p.y + p.h, primary);
        Fill(p.x, p.y, p.x + p.w, p.y + p.h, kFrameGrey, true);
        // The title of the submenu open or pending from this panel.
        const bool deeper = i + 1 < pending.size() && pending[i + 1] >= 0 && size_t(pending[i + 1]) < menus.size() &&
                            !menus[size_t(pending[i + 1])].empty();
        const std::string next = deeper ? menus[size_t(pending[i + 1])][0] : "";
        for (size_t k = 1; k < rows.size(); ++k) {
            const double top = p.y + double(k - 1) * eh, bottom = p.y + double(k) * eh;
            const bool pointed = p.x <= mx && mx <= p.x + p.w && top <= my && my < bottom;
            if ((deeper && rows[k] == next) || pointed) Fill(p.x, top, p.x + p.w, bottom, accent);
            Label(p.x + margin, top, rows[k], kAlignLeft);
            Label(p.x + p.w - margin, top, TextOf(Element(Element(right, menu), int(k))), kAlignRight);
            Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
        }
    }
    return result;
}
