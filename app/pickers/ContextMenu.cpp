// The text fields' context menu `ob_context_menu`: its creation, its layout
// (the right column of shortcuts and submenu marks, one rectangle per menu,
// submenus placed right of the rows that open them), the timer that turns
// the pending path into the open one, and its end, which tells the field to
// redraw. The panels are never clamped to the window: a menu opened near an
// edge runs past it.
#include "app/pickers/ContextMenu.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr double kDarkAccent = 0x404040, kLightAccent = 0xC0C0C0;
// Between a label and its right text.
constexpr const char* kRightGap = "     ";

// The shortcut or submenu mark shown right in a row of this label.
std::string RightTextOf(const Menus& menus, const std::string& label) {
    if (label == "Cut") return "Ctrl+X";
    if (label == "Copy") return "Ctrl+C";
    if (label == "Paste") return "Ctrl+V";
    if (label == "Select All") return "Ctrl+A";
    for (size_t i = 1; i < menus.size(); ++i)
        if (!menus[i].empty() && menus[i][0] == label) return ">";
    return "";
}

double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }

ZVRValue Rectangle(const Panel& p) { return Array({Num(p.x), Num(p.y), Num(p.w), Num(p.h)}); }

}  // namespace

namespace tovarin::pickers {

Menus MenusOf(CInstance* menu) {
    Menus menus;
    const ZVRValue all = FieldOf(menu, "context_menu"_held);
    for (int i = 0; i < Length(all); ++i) {
        menus.emplace_back();
        const ZVRValue row = Element(all, i);
        for (int j = 0; j < Length(row); ++j) menus.back().push_back(TextOf(Element(row, j)));
    }
    return menus;
}

double RowHeight() { return Number(Global("event_height_max"_held)); }

Panel PanelOf(CInstance* menu, int menuIndex) {
    const ZVRValue r = Element(FieldOf(menu, "context_menu_path_sizes"_held), menuIndex);
    return {Number(Element(r, 0)), Number(Element(r, 1)), Number(Element(r, 2)), Number(Element(r, 3))};
}

std::vector<int> PathOf(CInstance* menu, const char* name) {
    const ZVRValue path = FieldOf(menu, name);
    std::vector<int> out;
    for (int i = 0; i < Length(path); ++i) out.push_back(int(Number(Element(path, i))));
    return out;
}

void SetPath(CInstance* menu, const char* name, const std::vector<int>& path) {
    ZVRValue array = Array({});
    for (size_t i = 0; i < path.size(); ++i) SetElement(array, int(i), Num(path[i]));
    Set(menu, name, array);
}

bool PanelHolds(const Panel& p, double mx, double my) {
    return p.x <= mx && mx <= p.x + p.w && p.y <= my && my < p.y + p.h;
}

int RowUnder(const Panel& p, double my, int entries) {
    const double eh = RowHeight();
    const int row = eh > 0 ? int(std::floor((my - p.y) / eh)) + 1 : 1;
    return std::clamp(row, 1, std::max(entries, 1));
}

int OpenPositionUnder(CInstance* menu, double mx, double my) {
    const std::vector<int> open = PathOf(menu, "context_menu_path");
    for (size_t i = 0; i < open.size(); ++i)
        if (PanelHolds(PanelOf(menu, open[i]), mx, my)) return int(i);
    return -1;
}

}  // namespace tovarin::pickers

ZVRValue& ktl_Object_ob_context_menu_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "context_menu"_held, Array({}));
    Set(self, "context_menu_right"_held, Array({}));
    Set(self, "context_menu_path"_held, Array({Num(0)}));
    Set(self, "context_menu_path_new"_held, Array({Num(0)}));
    Set(self, "context_menu_path_new_2"_held, Array({Num(0)}));
    Set(self, "context_menu_path_sizes"_held, Array({}));
    const double speed = Number(Call(g_Func_game_get_speed, {Num(kFramesPerSecond)}, self));
    Set(self, "delay"_held, Num(std::floor(speed / 4)));
    Set(self, "color_accent"_held, Num(Truthy(Global("dark_mode"_held)) ? kDarkAccent : kLightAccent));
    Set(self, "parent"_held, Num(kNoInstance));
    Set(self, "destroy"_held, ZVRValue::Bool(false));
    Set(self, "smart_text_id"_held, Num(kNoInstance));
    Set(self, "w"_held, Num(0));
    Set(self, "h"_held, Num(0));
    // An open chip drop-down would lie over the menu: close them all.
    ForEachInstance(kObjectSmartText,
                    [](const ZVRValue& chip) { SetInstanceVariable(chip, "dropdown"_held, ZVRValue::Bool(false)); });
    return result;
}

ZVRValue& ktl_Object_ob_context_menu_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetDrawFont(Global("font_main"_held), self);
    const Menus menus = MenusOf(self);
    const double eh = RowHeight();
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);

    ZVRValue right = Array({});
    std::vector<Panel> panels;
    for (size_t i = 0; i < menus.size(); ++i) {
        ZVRValue texts = Array({});
        Panel panel{x, y, 0, 0};
        for (size_t j = 0; j < menus[i].size(); ++j) {
            const std::string text = RightTextOf(menus, menus[i][j]);
            SetElement(texts, int(j), Text(text));
            if (j == 0) continue;
            const double w = Width(menus[i][j]) + eh + (text.empty() ? 0 : Width(kRightGap + text));
            panel.w = std::max(panel.w, w);
        }
        panel.h = menus[i].empty() ? 0 : double(menus[i].size() - 1) * eh;
        SetElement(right, int(i), texts);
        panels.push_back(panel);
    }

    // Each submenu goes right of the first row naming it, as that row's
    // menu stands at this moment (menus are placed in index order).
    for (size_t i = 1; i < menus.size(); ++i) {
        const std::string title = menus[i].empty() ? "" : menus[i][0];
        bool found = false;
        for (size_t j = 0; j < menus.size() && !found; ++j)
            for (size_t k = 1; k < menus[j].size() && !found; ++k)
                if (menus[j][k] == title) {
                    panels[i].x = panels[j].x + panels[j].w;
                    panels[i].y = panels[j].y + double(k - 1) * eh;
                    found = true;
                }
    }

    ZVRValue sizes = Array({});
    for (size_t i = 0; i < panels.size(); ++i) SetElement(sizes, int(i), Rectangle(panels[i]));
    Set(self, "context_menu_right"_held, right);
    Set(self, "context_menu_path_sizes"_held, sizes);
    return result;
}

ZVRValue& ktl_Object_ob_context_menu_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetPath(self, "context_menu_path", PathOf(self, "context_menu_path_new"));
    return result;
}

ZVRValue& ktl_Object_ob_context_menu_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue parent = FieldOf(self, "parent"_held);
    if (InstanceExists(parent, self)) SetInstanceVariable(parent, "update"_held, ZVRValue::Bool(true));
    return result;
}
