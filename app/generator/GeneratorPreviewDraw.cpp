// The generator preview's Draw: the built list painted into a surface as
// large as the list, scrolled by `draw_y_offset`, and put on the screen
// with a frame every frame. Collapsed, an item is one line (its name and
// its numbered type boxes in a row from the right edge); expanded, it
// shows its description, tasks, minutes and mark weight with the boxes in
// a column at the right (rows of two past five types). A click on a box
// of another type gives the item that type and builds the list again at
// once; the rest of the frame draws from the new list.
//
// Invariants: the surface is floor(`w`) x floor(`h`); it is painted only
// while `update` or `hover` is set; after a paint whose offset lay outside
// [`h` - `surface_total_h`, 0] the offset is corrected and one more paint
// asked for; the item's own type box neither hovers nor reacts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/generator/TaskText.h"
#include "app/generator/TypeEditor.h"
#include "app/ui/Controls.h"
#include "app/ui/SurfaceKeeping.h"

using namespace tovarin::rt;
using namespace tovarin::generator;

namespace {

constexpr double kTextInset = 5, kTextMargin = 10;
// A type box is this much smaller than a line; boxes stand this far apart.
constexpr double kBoxShrink = 4, kBoxGap = 4;
// Up to this many types the expanded boxes stand in one column.
constexpr int kMostTypesInColumn = 5;
constexpr double kOwnTypeAlphaFactor = 3;
constexpr double kItemGap = 2;
enum ItemField : int { kItemName = 0, kItemDescription = 1, kItemTasks = 2, kItemMinutes = 3, kItemWeight = 4 };

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double G(const char* name) { return Number(Global(name)); }

struct List {
    CInstance* self;
    double x, y, w, h, line, box, textW;
    double primary, inverse, accent, alpha;
    bool inside;  // the pointer is over the list

    void Colour(double c) const { Call(g_Func_draw_set_colour, {Num(c)}, self); }
    void Alpha(double a) const { Call(g_Func_draw_set_alpha, {Num(a)}, self); }
    void Rect(double x1, double y1, double x2, double y2, bool outline = false) const {
        Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(outline)}, self);
    }
    void Write(double tx, double ty, const ZVRValue& text) const {
        Call(g_Func_draw_text, {Num(tx), Num(ty), text}, self);
    }
    void Align(double hAlign, double vAlign) const {
        Call(g_Func_draw_set_halign, {Num(hAlign)}, self);
        Call(g_Func_draw_set_valign, {Num(vAlign)}, self);
    }
    // The pointer over the list and within the surface rectangle.
    bool PointerIn(double x1, double y1, double x2, double y2) const {
        if (!inside) return false;
        const double mx = Number(BuiltinVariable("mouse_x"_held, self)),
                     my = Number(BuiltinVariable("mouse_y"_held, self));
        return mx >= x + x1 && mx <= x + x2 && my >= y + y1 && my <= y + y2;
    }
    std::string AsText(const ZVRValue& v) const {
        return TextOf(KIND_OF(&v) == KIND_STRING ? v : Call(g_Func_string, {v}, self));
    }
    bool Clicked() const { return Truthy(Call(g_Func_mouse_check_button_pressed, {Num(kLeftButton)}, self)); }
    ZVRValue Clip(const ZVRValue& text) const { return RunScript(ktl_Script_sc_text_clip, self, {text, Num(textW)}); }
    // The text wrapped to the text width and drawn with its links; the
    // number of lines it took.
    int Wrapped(double tx, double ty, const std::string& text) const {
        RunScript(ktl_Script_sc_text_multiline, self, {Text(text), Num(textW), Bool(true)});
        const ZVRValue lines = FieldOf(self, "line"_held);
        RunScript(ktl_Script_sc_draw_text_links, self,
                  {Num(tx), Num(ty), lines, FieldOf(self, "line_links"_held), Num(x), Num(y), Global("blue"_held),
                   Bool(false), Bool(false)});
        return Length(lines);
    }
};

// The mark weight, a number or its text, reads as 0. A text that is no
// number is shown as it is.
bool NotGraded(const ZVRValue& weight) {
    if (KIND_OF(&weight) != KIND_STRING) return Number(weight, -1) == 0;
    const std::string text = TextOf(weight);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && value == 0;
}

double StoredType(CInstance* self, int item) { return Number(Element(FieldOf(self, "indent"_held), item), -1); }

// Type k's box of item i with its top-left corner at (bx, by): another
// type's box lights under the pointer and a click on it gives the item
// that type and builds the list again; the item's own box is filled more
// strongly and takes nothing.
void TypeBox(const List& l, int i, int k, double bx, double by) {
    if (StoredType(l.self, i) != k) {
        if (l.PointerIn(bx, by, bx + l.box, by + l.box)) {
            if (l.Clicked()) {
                ZVRValue indent = FieldOf(l.self, "indent");
                SetElement(indent, i, Num(k));
                Set(l.self, "indent", indent);
                Call(g_Func_event_user, {Num(kPreviewBuild)}, l.self);
            }
            l.Colour(l.accent);
            l.Alpha(l.alpha);
            l.Rect(bx, by, bx + l.box, by + l.box);
            l.Alpha(1);
        }
    }
    if (StoredType(l.self, i) == k) {
        l.Colour(l.accent);
        l.Alpha(l.alpha * kOwnTypeAlphaFactor);
        l.Rect(bx, by, bx + l.box, by + l.box);
        l.Alpha(1);
    }
    l.Colour(l.inverse);
    l.Rect(bx, by, bx + l.box, by + l.box, true);
    l.Write(std::floor(bx + l.box / 2), std::floor(by + l.box / 2), Text(std::to_string(k + 1)));
}

int Types(CInstance* self) {
    const double tiers = NumberField(self, "tiers"_held, 1);
    return std::isnan(tiers) || tiers < 0 ? 0 : int(std::min(tiers, 1e4));
}

// One line: the name without line breaks and the boxes 1 ... n from left to
// right, the last type's nearest the right edge.
double Collapsed(const List& l, int i, const ZVRValue& row, double cur) {
    l.Colour(l.primary);
    l.Rect(0, cur, l.w, cur + l.line);
    if (l.PointerIn(0, cur, l.w, cur + l.line)) {
        l.Colour(l.accent);
        l.Alpha(l.alpha);
        l.Rect(0, cur, l.w, cur + l.line);
        l.Alpha(1);
    }
    l.Colour(l.inverse);
    const ZVRValue name = Call(g_Func_string_replace_all, {Element(row, kItemName), Text("\n"), Text(" ")}, l.self);
    l.Write(kTextInset, cur, l.Clip(name));
    l.Align(kAlignCentre, kAlignMiddle);
    const int tiers = Types(l.self);
    double bx = l.w;
    for (int t = 0; t < tiers; ++t) {
        const int k = tiers - 1 - t;
        bx -= kBoxGap;
        l.Colour(l.primary);
        l.Rect(bx - l.box - 3, cur, bx + 3, cur + 4 + l.box);
        TypeBox(l, i, k, bx - l.box, cur + 2);
        bx -= l.line - 2;
    }
    l.Align(kAlignLeft, kAlignTop);
    return cur + l.line + kItemGap;
}

// The whole item, its height taken from `list_h`.
double Expanded(const List& l, int i, const ZVRValue& row, double cur) {
    const double itemH = Number(Element(FieldOf(l.self, "list_h"), i));
    l.Colour(l.primary);
    l.Rect(0, cur, l.w, cur + itemH);
    if (l.PointerIn(0, cur, l.w, cur + itemH)) {
        l.Colour(l.accent);
        l.Alpha(l.alpha);
        l.Rect(1, cur + 1, l.w - 1, cur + itemH - 1);
        l.Alpha(1);
    }
    l.Colour(l.inverse);
    l.Write(kTextInset, cur, l.Clip(Element(row, kItemName)));
    double ty = cur + l.line;
    ty += l.Wrapped(kTextInset, ty, "Description: " + TextOf(Element(row, kItemDescription))) * l.line;
    l.Write(kTextInset, ty, Text("Tasks:"));
    const ZVRValue tasks =
        Call(g_Func_string_replace_all, {Element(row, kItemTasks), Text(kTaskSeparator), Text("\n - ")}, l.self);
    ty += l.Wrapped(kTextInset, ty, TextOf(tasks)) * l.line;
    l.Write(kTextInset, ty, Text("~" + l.AsText(Element(row, kItemMinutes)) + " minutes"));
    ty += l.line;
    const ZVRValue weight = Element(row, kItemWeight);
    l.Write(kTextInset, ty, Text(NotGraded(weight) ? "Mark weight: Not graded" : "Mark weight: " + l.AsText(weight)));
    Call(g_Func_draw_line, {Num(0), Num(ty + l.line + 1), Num(l.w), Num(ty + l.line + 1)}, l.self);

    l.Align(kAlignCentre, kAlignMiddle);
    const int tiers = Types(l.self);
    double by = cur - l.box - 2;
    for (int t = 0; t < tiers; ++t) {
        double bx = l.w - kBoxGap - l.box;
        if (tiers <= kMostTypesInColumn) {
            by += l.box + kBoxGap;
        } else if (t % 2 == 0) {
            by += l.box + kBoxGap;
            bx -= l.box + kBoxGap;
        }
        l.Colour(l.primary);
        l.Rect(bx - 3, by, bx + 2 * l.box + 6, by + 3 + l.box);
        TypeBox(l, i, t, bx, by);
    }
    l.Align(kAlignLeft, kAlignTop);
    return cur + itemH + kItemGap;
}

bool KeepSurface(CInstance* self, double w, double h) { return tovarin::ui::KeepSurfaceAt(self, w, h); }

void Paint(CInstance* self, const List& l) {
    Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)}, self);
    Call(g_Func_draw_clear, {Num(l.primary)}, self);
    const double y0 = NumberField(self, "draw_y_offset"_held);
    double cur = y0;
    const bool collapse = FlagField(self, "collapse"_held);
    // The list is read again for every item: a box's click builds it anew.
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        const ZVRValue row = Element(FieldOf(self, "list"_held), i);
        cur = collapse ? Collapsed(l, i, row, cur) : Expanded(l, i, row, cur);
    }
    Call(g_Func_surface_reset_target, {}, self);
    const double total = cur - y0;
    Set(self, "surface_total_h", Num(total));
    const double m = std::min(0.0, std::max(y0, l.h - total));
    if (y0 == m) {
        Set(self, "update", Bool(false));
    } else {
        Set(self, "draw_y_offset", Num(m));
        Set(self, "update", Bool(true));
    }
    if (CInstance* bar = InstanceOf(FieldOf(self, "scrollbar_id"_held))) Call(g_Func_event_user, {Num(0)}, bar);
    if (!tovarin::ui::PointerOnWidget(self)) Set(self, "hover", Bool(false));
}

}  // namespace

ZVRValue& ktl_Object_ob_assignment_generator_preview_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                            ZVRValue**) {
    const double line = G("event_height_max");
    List l{self,
           NumberField(self, "x"_held),
           NumberField(self, "y"_held),
           NumberField(self, "w"_held),
           NumberField(self, "h"_held),
           line,
           line - kBoxShrink,
           NumberField(self, "w"_held) - kTextMargin,
           G("primary"),
           G("primary_inverse"),
           G("accent"),
           G("alpha_highlight"),
           false};
    if (KeepSurface(self, l.w, l.h)) Set(self, "update", Bool(true));
    l.inside = tovarin::ui::PointerOnWidget(self);
    if (l.inside) Set(self, "hover", Bool(true));
    if (FlagField(self, "update"_held) || FlagField(self, "hover"_held)) Paint(self, l);
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(l.x), Num(l.y)}, self);
    Call(g_Func_draw_set_colour, {Num(l.inverse)}, self);
    Call(g_Func_draw_rectangle, {Num(l.x + 1), Num(l.y + 1), Num(l.x + l.w - 2), Num(l.y + l.h - 2), Bool(true)}, self);
    return result;
}
