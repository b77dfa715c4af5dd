// The assignment type editor's panel, painted into its own surface in Draw
// Begin: per type a light accent band "Type n", the counters' labels, a
// red "Delete type" and a separator; below the last type the add button
// with its icon; the info icon placed beside "Type 1". The two buttons are
// tested and answered while the panel is painted. The widgets paint
// themselves into the surface in the Draw event; Draw End adds the
// smart-code chips (an open chip menu last, over the others) and puts the
// surface on the screen with a thin frame.
//
// Invariants: the surface is floor(`w`) x floor(`h`) after Draw Begin; the
// scroll offset lies within [`h` - `surface_total_h`, 0] (0 when the
// content fits) whenever the panel is painted; clicks are ignored while a
// question or statement window is open; the add button is offered only
// while there are at most eight types.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/generator/TypeEditor.h"
#include "app/ui/Controls.h"
#include "app/ui/SurfaceKeeping.h"
#include "app/ui/Toggles.h"

using namespace tovarin::rt;
using namespace tovarin::generator;

namespace {

constexpr double kRed = 255, kWhite = 16777215;
constexpr double kBandLightening = 0.25;
constexpr int kMostTypesForAdd = 8;
constexpr double kAddButtonLines = 3;
constexpr double kAddTextMargin = 5;  // from the panel's edges to the wrapped add text and its icon
// A block without its description and task list: the band, three widget
// lines and the gaps between them.
constexpr double kBlockLines = 3, kBlockGaps = 55;
constexpr double kDeleteMargin = 10, kDeleteTextInset = 5;
constexpr double kInfoGap = 5;
// Where the counters' labels stand: the counters' tops, right of them.
constexpr double kLabelGap = 10, kTimeLabelDrop = 5 + 10 + 30 - 10, kWeightLabelDrop = 5 + 10 + 40 - 10;
constexpr const char* kDeleteType = "Delete type";
constexpr const char* kAddType = " Add another recurring assignment type";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double G(const char* name) { return Number(Global(name)); }

struct Panel {
    CInstance* self;
    double x, y, w, h, mx, my;
    double primary, inverse, accent, alpha, band, line;

    void Colour(double c) const { Call(g_Func_draw_set_colour, {Num(c)}, self); }
    void Alpha(double a) const { Call(g_Func_draw_set_alpha, {Num(a)}, self); }
    void Fill(double x1, double y1, double x2, double y2) const {
        Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)}, self);
    }
    void Write(double tx, double ty, const std::string& text) const {
        Call(g_Func_draw_text, {Num(tx), Num(ty), Text(text)}, self);
    }
    void Align(double hAlign, double vAlign) const {
        Call(g_Func_draw_set_halign, {Num(hAlign)}, self);
        Call(g_Func_draw_set_valign, {Num(vAlign)}, self);
    }
    double Width(const std::string& text) const { return Number(Call(g_Func_string_width, {Text(text)}, self)); }
    double Mix(double a, double b, double t) const {
        return Number(Call(g_Func_merge_colour, {Num(a), Num(b), Num(t)}, self));
    }
    bool PointerIn(double x1, double y1, double x2, double y2) const {
        return mx >= x1 && mx <= x2 && my >= y1 && my <= y2;
    }
    // A left press in this step, with no question or statement window open.
    bool Clicked() const {
        return Truthy(Call(g_Func_mouse_check_button_pressed, {Num(kLeftButton)}, self)) &&
               !tovarin::ui::MessageWindowOpen();
    }
};

// The surface made, or resized to the panel; true when it must be painted.
bool KeepSurface(CInstance* self) {
    return tovarin::ui::KeepSurfaceAt(self, NumberField(self, "w"_held), NumberField(self, "h"_held));
}

// The view tabs' info icon beside the first title, centred in its band.
void PlaceInfo(const Panel& p, double top) {
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    CInstance* info = tabs ? InstanceOf(FieldOf(tabs, "assignment_type_info_id"_held)) : nullptr;
    if (!info) return;
    const double iw = NumberField(p.self, "item_width");
    const double spriteW = Number(Call(g_Func_sprite_get_width, {Num(kSpriteInfo)}, p.self));
    SetField(info, "x", Num(std::floor(p.x + (iw + p.Width("Type 1")) / 2 + kInfoGap)));
    SetField(info, "y", Num(std::floor(p.y + top + (p.band - spriteW) / 2)));
}

double WidgetHeight(CInstance* self, int type, TypeField field) {
    CInstance* w = TypeWidget(self, type, field);
    return w ? NumberField(w, "h"_held) : 0;
}
double WidgetWidth(CInstance* self, int type, TypeField field) {
    CInstance* w = TypeWidget(self, type, field);
    return w ? NumberField(w, "w"_held) : 0;
}

// Type i's block from `top`; its "Delete type" may delete it at once.
// Returns the top of the next block.
double DrawType(const Panel& p, int i, double top) {
    const double iw = NumberField(p.self, "item_width"), ih = NumberField(p.self, "item_height");
    const double d = WidgetHeight(p.self, i, kTypeDescription), t = WidgetHeight(p.self, i, kTypeTasks);
    const double timeW = WidgetWidth(p.self, i, kTypeTime), weightW = WidgetWidth(p.self, i, kTypeWeight);
    p.Colour(p.primary);
    p.Fill(0, top, iw, top + ih + d + t);
    const double bandColour = p.Mix(p.accent, kWhite, kBandLightening);
    p.Colour(bandColour);
    p.Fill(0, top, iw, top + p.band);
    p.Colour(Number(RunScript(ktl_Script_sc_text_color, p.self, {Num(bandColour)})));
    p.Align(kAlignCentre, kAlignMiddle);
    p.Write(std::floor(iw / 2), std::floor(top + p.band / 2), "Type " + std::to_string(i + 1));
    p.Align(kAlignLeft, kAlignTop);

    p.Colour(p.inverse);
    const double fields = top + p.band + d + t;
    p.Write(std::floor(timeW + kLabelGap), std::floor(fields + p.line + kTimeLabelDrop),
            "(Approximate time in minutes)");
    p.Write(std::floor(weightW + kLabelGap), std::floor(fields + p.line * 2 + kWeightLabelDrop), "(Grade weight)");

    const double b = p.band + p.line * kBlockLines + kBlockGaps + d + t;
    p.Colour(kRed);
    const double deleteW = p.Width(kDeleteType);
    const double x1 = iw - deleteW - kDeleteMargin, y1 = top + b - p.line, y2 = top + b;
    const bool inPanel = tovarin::ui::PointerOnWidget(p.self);
    if (inPanel && p.PointerIn(p.x + x1, p.y + y1, p.x + iw, p.y + y2)) {
        if (p.Clicked()) {
            Set(p.self, "tier_to_delete", Num(i));
            Call(g_Func_event_user, {Num(kEditorDelete)}, p.self);
        }
        p.Alpha(p.alpha);
        p.Fill(x1, y1, iw, y2);
        p.Alpha(1);
    }
    p.Write(iw - deleteW - kDeleteTextInset, top + b - p.line, kDeleteType);
    p.Colour(p.inverse);
    Call(g_Func_draw_line, {Num(0), Num(std::floor(top + b + 1)), Num(iw), Num(std::floor(top + b + 1))}, p.self);
    return top + b + 2;
}

// The add button below the last type; answered on its visible part only.
double DrawAddButton(const Panel& p, double top) {
    const double bh = p.line * kAddButtonLines;
    const bool hovered = p.PointerIn(p.x, std::max(p.y, p.y + top), p.x + p.w, std::min(p.y + top + bh, p.y + p.h));
    if (hovered) {
        p.Colour(p.Mix(p.primary, p.accent, p.alpha * 2));
        if (p.Clicked()) AddType(p.self);
    } else {
        p.Colour(p.Mix(p.primary, p.accent, p.alpha));
    }
    p.Fill(0, top, p.w, top + bh);
    // In a narrow panel the text (without its leading blank) wraps to what
    // the icon leaves of the width (the block stays centred on the button's
    // height).
    const double room = p.w - p.band - 2 * kAddTextMargin;
    const bool wraps = p.Width(kAddType) > room;
    const double s = wraps ? room : p.Width(kAddType);
    const double textX = wraps ? kAddTextMargin + p.band : std::floor((p.w - s) / 2 + p.band / 2);
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(kSpriteAdd), Num(kCurrentFrame), Num(std::floor(textX - p.band)),
          Num(std::floor(top + (bh - p.band) / 2)), Num(p.band), Num(p.band), Num(p.accent), Num(p.alpha)},
         p.self);
    p.Align(kAlignLeft, kAlignMiddle);
    p.Colour(p.inverse);
    if (wraps)
        Call(g_Func_draw_text_ext, {Num(textX), Num(std::floor(top + bh / 2)), Text(kAddType + 1), Num(-1), Num(room)},
             p.self);
    else
        p.Write(textX, std::floor(top + bh / 2), kAddType);
    p.Align(kAlignLeft, kAlignTop);
    return top + bh;
}

void Paint(CInstance* self) {
    Panel p{self,
            NumberField(self, "x"_held),
            NumberField(self, "y"_held),
            NumberField(self, "w"_held),
            NumberField(self, "h"_held),
            Number(BuiltinVariable("mouse_x"_held, self)),
            Number(BuiltinVariable("mouse_y"_held, self)),
            G("primary"),
            G("primary_inverse"),
            G("accent"),
            G("alpha_highlight"),
            G("height_mid"),
            G("event_height_max")};
    Set(self, "item_width", Num(p.w));
    Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)}, self);
    Call(g_Func_draw_clear, {Num(p.primary)}, self);

    const double offset = std::min(
        0.0, std::max(NumberField(self, "draw_y_offset"_held), p.h - NumberField(self, "surface_total_h"_held)));
    Set(self, "draw_y_offset", Num(offset));
    double top = offset;
    PlaceInfo(p, top);
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) top = DrawType(p, i, top);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    if (Length(FieldOf(self, "list"_held)) <= kMostTypesForAdd) top = DrawAddButton(p, top);
    Set(self, "surface_total_h", Num(top - NumberField(self, "draw_y_offset"_held)));

    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update", Bool(false));
    Call(g_Func_event_user, {Num(kEditorLayout)}, self);
    if (CInstance* bar = InstanceOf(FieldOf(self, "scrollbar_id"_held))) Call(g_Func_event_user, {Num(0)}, bar);
}

// A chip's surface at its place in the panel.
void DrawChip(CInstance* self, CInstance* chip) {
    const ZVRValue surface = FieldOf(chip, "surface"_held);
    if (!SurfaceExists(surface)) return;
    Call(g_Func_draw_surface,
         {surface, Num(NumberField(chip, "x"_held) - NumberField(self, "x"_held)),
          Num(NumberField(chip, "y"_held) - NumberField(self, "y"_held))},
         self);
}

}  // namespace

// Draw Begin: the panel painted while `update` is set (every frame once it
// has been painted, as the layout at its end sets `update` again).
ZVRValue& ktl_Object_ob_assignment_generator_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (KeepSurface(self)) Set(self, "update", Bool(true));
    if (!FlagField(self, "update"_held)) return result;
    Paint(self);
    return result;
}

// Draw End: the chips over the widgets, the surface on the screen, a frame.
ZVRValue& ktl_Object_ob_assignment_generator_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) return result;
    Call(g_Func_surface_set_target, {surface}, self);
    CInstance* open = nullptr;
    ForEachInstance(kObjectSmartText, [&](const ZVRValue& id) {
        CInstance* chip = InstanceOf(id);
        if (!chip) return;
        if (FlagField(chip, "dropdown"_held))
            open = chip;
        else
            DrawChip(self, chip);
    });
    if (open) DrawChip(self, open);
    Call(g_Func_surface_reset_target, {}, self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    Call(g_Func_draw_rectangle,
         {Num(x), Num(y), Num(x + NumberField(self, "w"_held)), Num(y + NumberField(self, "h"_held)), Bool(true)},
         self);
    return result;
}
