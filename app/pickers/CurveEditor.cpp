// The curve editor `ob_path`: one skew curve of the scheduler, a smooth path
// from the plot's left edge to its right edge through at most `points_max`
// control points. The slot table `points` (x from the left edge, y from the
// middle line, negative upward; x = -1 for an empty slot) is what the user
// edits; the path `path` is rebuilt from it after every change and is what
// the owner reads back. Presses grab a point or add one on the curve and
// drag it; a release right of the plot removes an inner point; a double
// click puts a point back on the middle line.
//
// Invariants: the used slots, read in slot order, have increasing x (a drag
// keeps a point between its neighbours, an added point is followed by a
// sort, a removal only empties a slot); the path's points are the used slots
// in slot order; the two end points never move sideways nor leave.
#include <algorithm>
#include <cmath>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/WidgetSupport.h"
#include "app/ui/Gestures.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/data/containers/DsGrid.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr int kColumnX = 0, kColumnY = 1;
constexpr double kEmptySlot = -1;
constexpr double kNone = -1;
constexpr double kSlotCount = 10;
constexpr double kDefaultWidth = 300;
constexpr double kDefaultRadius = 6;
constexpr double kPointSpeed = 100;
// A press reaches this far beyond a point's radius.
constexpr double kPressReach = 2;
// Values this close to the middle line snap onto it.
constexpr double kSnapDistance = 6;
// A double click picks a point this close, within the plot grown by the margin.
constexpr double kDoubleClickPick = 6;
constexpr double kDoubleClickMargin = 5;
// A release this far right of the plot, or farther, drops a point there.
constexpr double kRemovalOffset = 5;
// The removal zone's tint runs this far right of the plot, plus a line height.
constexpr double kRemovalZoneWidth = 15;
constexpr double kRemovalMarkOffset = 10;
constexpr double kRemovalSprite = 7;
constexpr double kFirstFrame = 0;
// Labels keep this gap from the plot.
constexpr double kLabelGap = 5;
constexpr double kUpright = 90;
// The emphasis rings: circles this much wider than a point.
constexpr double kRingSteps[] = {0, 0.6, 1.2, 1.8};
const char* const kTopLabel = "+50%";
const char* const kBottomLabel = "-50%";

bool LessEqual(double a, double b) { return ZVNumbersLessEqual(a, b); }
bool Between(double lo, double v, double hi) { return LessEqual(lo, v) && LessEqual(v, hi); }

// The editor's geometry, slot table and path as one handler sees them. The
// table's cells and the path's points are read afresh on every call.
struct Plot {
    explicit Plot(CInstance* instance)
        : self(instance),
          x(NumberField(instance, "x"_held)),
          y(NumberField(instance, "y"_held)),
          w(NumberField(instance, "w"_held)),
          h(NumberField(instance, "h"_held)),
          radius(NumberField(instance, "radius"_held)),
          path(FieldOf(instance, "path"_held)),
          grid(int(NumberField(instance, "points"_held, -1))),
          slots(int(NumberField(instance, "points_max"_held))) {}

    double Middle() const { return y + h / 2; }
    double Reach() const { return radius + kPressReach; }

    double Cell(int column, int row) const {
        ZVRValue value;
        ZVKTL_ds_grid_get(value, grid, column, row);
        return Number(value, kEmptySlot);
    }
    double SlotX(int i) const { return Cell(kColumnX, i); }
    double SlotY(int i) const { return Cell(kColumnY, i); }
    bool Used(int i) const { return !ZVNumbersEqual(SlotX(i), kEmptySlot); }
    void SetSlot(int i, int column, double value) const { ZVKTL_ds_grid_set(grid, column, i, Num(value)); }

    int PathCount() const { return int(Number(Call(g_Func_path_get_number, {path}, self))); }
    // A path point's x or y; 0 for an index outside the path (-1 included).
    double PointX(int j) const { return Number(Call(g_Func_path_get_point_x, {path, Num(j)}, self)); }
    double PointY(int j) const { return Number(Call(g_Func_path_get_point_y, {path, Num(j)}, self)); }
    // The first path index whose x equals px, or -1.
    int PathIndexAt(double px) const {
        const int n = PathCount();
        for (int j = 0; j < n; ++j)
            if (ZVNumbersEqual(PointX(j), px)) return j;
        return int(kNone);
    }
    // The first used slot whose x equals px, or -1.
    int SlotAt(double px) const {
        for (int i = 0; i < slots; ++i)
            if (Used(i) && ZVNumbersEqual(SlotX(i), px)) return i;
        return int(kNone);
    }
    // The curve's value (pixels from the middle line) at u pixels from the
    // left edge: the fraction u / w of the path's length.
    double CurveAt(double u) const { return Number(Call(g_Func_path_get_y, {path, Num(u / w)}, self)); }

    // A point may be added at u: none lies within reach horizontally (the
    // end points included) and a slot is free.
    bool RoomToAdd(double u) const {
        bool free = false;
        for (int i = 0; i < slots; ++i) {
            if (!Used(i))
                free = true;
            else if (LessEqual(std::fabs(SlotX(i) - u), Reach()))
                return false;
        }
        return free;
    }
    // The pointer lies on the curve, strictly within reach of it.
    bool OnCurve(double mx, double my) const {
        return ZVNumbersLess(std::fabs(Middle() + CurveAt(mx - x) - my), Reach());
    }

    CInstance* self;
    double x, y, w, h, radius;
    ZVRValue path;
    int grid;
    int slots;
};

double Distance(CInstance* self, double x1, double y1, double x2, double y2) {
    return Number(Call(g_Func_point_distance, {Num(x1), Num(y1), Num(x2), Num(y2)}, self));
}

void Rebuild(CInstance* self) { Call(g_Func_event_user, {Num(0)}, self); }

// Slot i, path point j, is being dragged from the press the gesture object
// recorded; it may move between its used neighbours, kept apart by two
// radii and two pixels.
void Grab(CInstance* self, const Plot& plot, int slot, int index) {
    CInstance* gestures = tovarin::ui::Gestures();
    Set(self, "selected"_held, Num(index));
    Set(self, "dragging"_held, Num(slot));
    Set(self, "x_offset"_held, Num(NumberField(gestures, "start_pos_x"_held) - plot.PointX(index)));
    Set(self, "y_offset"_held, Num(NumberField(gestures, "start_pos_y"_held) - plot.PointY(index)));
    const double spacing = (plot.radius + 1) * 2;
    double low = 0, high = plot.w;
    for (int k = slot - 1; k >= 0; --k)
        if (plot.Used(k)) {
            low = plot.SlotX(k) + spacing;
            break;
        }
    for (int k = slot + 1; k < plot.slots; ++k)
        if (plot.Used(k)) {
            high = plot.SlotX(k) - spacing;
            break;
        }
    Set(self, "min_x"_held, Num(low));
    Set(self, "max_x"_held, Num(high));
}

// The four emphasis circles around a point.
void Rings(CInstance* self, double x, double y, double radius) {
    for (double step : kRingSteps) Circle(self, x, y, radius + step, true);
}

// The selected point's x, read as 0 while nothing is selected.
double SelectedX(CInstance* self, const Plot& plot) {
    return plot.PointX(int(NumberField(self, "selected"_held, kNone)));
}

bool IsEndPoint(const Plot& plot, double index) { return index == 0 || index == plot.PathCount() - 1; }

void DrawAxes(CInstance* self, const Plot& plot) {
    Line(self, plot.x, plot.y, plot.x, plot.y + plot.h);
    Line(self, plot.x, plot.y + plot.h, plot.x + plot.w, plot.y + plot.h);
    const double ticks = NumberField(self, "x_axis_ticks"_held);
    const double tickHeight = Number(Global("event_height_min"_held));
    for (int k = 1; k <= ticks; ++k) {
        const double tx = plot.x + std::floor(plot.w / ticks * k);
        Line(self, tx, plot.y + plot.h - tickHeight, tx, plot.y + plot.h);
    }
}

// Three copies one pixel apart, placed so the first point lands on the left edge.
void DrawCurve(CInstance* self, const Plot& plot) {
    const double top = plot.Middle() + plot.PointY(0);
    for (double d : {-1.0, 0.0, 1.0})
        Call(g_Func_draw_path, {plot.path, Num(plot.x), Num(top + d), ZVRValue::Bool(false)}, self);
}

void DrawPoints(CInstance* self, const Plot& plot, const ZVRValue& accent) {
    const double mx = MouseX(self), my = MouseY(self);
    const double selected = NumberField(self, "selected"_held, kNone);
    const int n = plot.PathCount();
    for (int j = 0; j < n; ++j) {
        const double px = plot.x + plot.PointX(j), py = plot.Middle() + plot.PointY(j);
        SetColour(self, Global("primary"_held));
        Circle(self, px, py, plot.radius, false);
        SetColour(self, accent);
        Circle(self, px, py, plot.radius, true);
        const bool hovered = LessEqual(std::fabs(mx - px), plot.radius) && LessEqual(std::fabs(my - py), plot.radius);
        if (selected == j || hovered) Rings(self, px, py, plot.radius);
    }
}

void DrawLabels(CInstance* self, const Plot& plot, double lineHeight) {
    SetHalign(self, kAlignCentre);
    Call(g_Func_draw_text_transformed,
         {Num(plot.x - lineHeight - kLabelGap), Num(plot.Middle()), FieldOf(self, "y_axis"_held), Num(1), Num(1),
          Num(kUpright)},
         self);
    const double below = plot.y + plot.h + kLabelGap;
    DrawText(self, plot.x + plot.w / 2, below, FieldOf(self, "x_axis_middle"_held));
    SetHalign(self, kAlignRight);
    DrawText(self, plot.x + plot.w, below, FieldOf(self, "x_axis_end"_held));
    DrawText(self, plot.x - kLabelGap, plot.y, Text(kTopLabel));
    DrawText(self, plot.x - kLabelGap, plot.y + plot.h - std::floor(lineHeight / 2), Text(kBottomLabel));
    SetHalign(self, kAlignLeft);
    DrawText(self, plot.x, below, FieldOf(self, "x_axis_start"_held));
}

// Where a press would add a point: circles on the curve under the pointer.
void DrawAddMarker(CInstance* self, const Plot& plot) {
    const double mx = MouseX(self), my = MouseY(self), reach = plot.Reach();
    if (!Between(plot.x + reach, mx, plot.x + plot.w - reach) || !Between(plot.y - reach, my, plot.y + plot.h + reach))
        return;
    if (!plot.OnCurve(mx, my) || !plot.RoomToAdd(mx - plot.x)) return;
    if (!ZVNumbersGreater(mx, plot.x + SelectedX(self, plot) + plot.radius)) return;
    const double highlight = Number(Global("alpha_highlight"_held));
    SetAlpha(self, 2 * highlight);
    Rings(self, mx, plot.Middle() + plot.CurveAt(mx - plot.x), plot.radius);
    SetAlpha(self, 1);
}

// While dragging: the removal zone right of the plot, red under the pointer,
// its mark, and a ring where the pointer has run ahead of the point.
void DrawRemovalZone(CInstance* self, const Plot& plot, const ZVRValue& accent, double lineHeight) {
    const double mx = MouseX(self), my = MouseY(self);
    const double highlight = Number(Global("alpha_highlight"_held));
    SetColour(self, accent);
    if (ZVNumbersGreaterEqual(mx, plot.x + plot.w + kRemovalOffset)) {
        SetColour(self, Num(kRed));
        SetAlpha(self, highlight);
        FillRectangle(self, plot.x + plot.w + 1, plot.y, plot.x + plot.w + kRemovalZoneWidth + lineHeight,
                      plot.y + plot.h);
        SetAlpha(self, 1);
    }
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(kRemovalSprite), Num(kFirstFrame), Num(plot.x + plot.w + kRemovalMarkOffset),
          Num(plot.y + (plot.h - lineHeight) / 2), Num(lineHeight), Num(lineHeight), Num(kRed), Num(1)},
         self);
    if (!ZVNumbersGreater(mx, plot.x + SelectedX(self, plot) + plot.radius)) return;
    SetAlpha(self, 2 * highlight);
    Rings(self, std::min(mx, plot.x + plot.w + kRemovalOffset + lineHeight),
          std::clamp(my, plot.y, std::max(plot.y, plot.y + plot.h)), plot.radius);
    SetAlpha(self, 1);
}

}  // namespace

ZVRValue& ktl_Object_ob_path_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue path = Call(g_Func_path_add, {}, self);
    RunScript(ktl_Script_sc_path_setup, self, {path});
    Set(self, "path"_held, path);
    Set(self, "points_max"_held, Num(kSlotCount));
    ZVRValue grid;
    ZVKTL_ds_grid_create(grid, 2, int(kSlotCount));
    for (int i = 0; i < kSlotCount; ++i) {
        ZVKTL_ds_grid_set(int(Number(grid)), kColumnX, i, Num(kEmptySlot));
        ZVKTL_ds_grid_set(int(Number(grid)), kColumnY, i, Num(0));
    }
    Set(self, "points"_held, grid);
    Set(self, "w"_held, Num(kDefaultWidth));
    Set(self, "h"_held, Global("skew_h"_held));
    Set(self, "radius"_held, Num(kDefaultRadius));
    Set(self, "selected"_held, Num(kNone));
    Set(self, "dragging"_held, Num(kNone));
    Set(self, "x_offset"_held, Num(0));
    Set(self, "y_offset"_held, Num(0));
    Set(self, "min_x"_held, Num(0));
    Set(self, "max_x"_held, Num(0));
    Set(self, "y_axis"_held, Text(""));
    Set(self, "x_axis_start"_held, Text(""));
    Set(self, "x_axis_middle"_held, Text(""));
    Set(self, "x_axis_end"_held, Text(""));
    Set(self, "x_axis_ticks"_held, Num(1));
    Set(self, "color_accent"_held, Global("accent"_held));
    Rebuild(self);
    return result;
}

ZVRValue& ktl_Object_ob_path_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_ds_grid_destroy, {FieldOf(self, "points"_held)}, self);
    Call(g_Func_path_delete, {FieldOf(self, "path"_held)}, self);
    return result;
}

// The path's points become the used slots, in slot order.
ZVRValue& ktl_Object_ob_path_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const Plot plot(self);
    Call(g_Func_path_clear_points, {plot.path}, self);
    for (int i = 0; i < plot.slots; ++i)
        if (plot.Used(i))
            Call(g_Func_path_add_point, {plot.path, Num(plot.SlotX(i)), Num(plot.SlotY(i)), Num(kPointSpeed)}, self);
    return result;
}

// A press grabs the first point within reach, else adds a point on the
// curve under the pointer (away from every other point, while a slot is
// free) and grabs that.
ZVRValue& ktl_Object_ob_path_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    Set(self, "selected"_held, Num(kNone));
    const Plot plot(self);
    const double mx = MouseX(self), my = MouseY(self), reach = plot.Reach();
    if (!Between(plot.x - reach, mx, plot.x + plot.w + reach) || !Between(plot.y - reach, my, plot.y + plot.h + reach))
        return result;
    for (int i = 0; i < plot.slots; ++i) {
        if (!plot.Used(i)) continue;
        if (LessEqual(Distance(self, plot.x + plot.SlotX(i), plot.Middle() + plot.SlotY(i), mx, my), reach)) {
            Grab(self, plot, i, plot.PathIndexAt(plot.SlotX(i)));
            return result;
        }
    }
    const double u = mx - plot.x;
    if (!plot.OnCurve(mx, my) || !plot.RoomToAdd(u)) return result;
    const double value = plot.CurveAt(u);
    for (int i = 0; i < plot.slots; ++i) {
        if (plot.Used(i)) continue;
        plot.SetSlot(i, kColumnX, u);
        plot.SetSlot(i, kColumnY, value);
        break;
    }
    Call(g_Func_ds_grid_sort, {FieldOf(self, "points"_held), Num(kColumnX), ZVRValue::Bool(true)}, self);
    Rebuild(self);
    Grab(self, plot, plot.SlotAt(u), plot.PathIndexAt(u));
    return result;
}

// The grabbed point follows the pointer: sideways between its limits
// (never an end point), up and down within the plot, snapping onto the
// middle line.
ZVRValue& ktl_Object_ob_path_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double dragging = NumberField(self, "dragging"_held, kNone);
    if (dragging == kNone) return result;
    const Plot plot(self);
    const int slot = int(dragging);
    const double mx = MouseX(self), my = MouseY(self);
    if (!IsEndPoint(plot, NumberField(self, "selected"_held, kNone))) {
        const double moved = mx - NumberField(self, "x_offset"_held);
        plot.SetSlot(slot, kColumnX,
                     std::min(std::max(moved, NumberField(self, "min_x"_held)), NumberField(self, "max_x"_held)));
    }
    double value = std::min(std::max(my - NumberField(self, "y_offset"_held), -plot.h / 2), plot.h / 2);
    if (LessEqual(std::fabs(value), kSnapDistance)) value = 0;
    RunScript(ktl_Script_sc_show_debug_message, self, {Call(g_Func_string, {Num(value)}, self)});
    plot.SetSlot(slot, kColumnY, value);
    Rebuild(self);
    return result;
}

// A release right of the plot removes the dragged inner point; every
// release ends the drag. Under a message window a release there changes
// nothing. A selection a double click made in this step stays (its drag
// already ended), so the reset point keeps its rings.
ZVRValue& ktl_Object_ob_path_Mouse_56(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const Plot plot(self);
    const double selected = NumberField(self, "selected"_held, kNone);
    if (ZVNumbersGreaterEqual(MouseX(self), plot.x + plot.w + kRemovalOffset)) {
        if (MessageWindowOpen()) return result;
        if (selected != kNone && !IsEndPoint(plot, selected)) {
            const int slot = plot.SlotAt(plot.PointX(int(selected)));
            if (slot != kNone) {
                plot.SetSlot(slot, kColumnX, kEmptySlot);
                Rebuild(self);
            }
        }
    }
    if (NumberField(self, "dragging"_held, kNone) != kNone) Set(self, "selected"_held, Num(kNone));
    Set(self, "dragging"_held, Num(kNone));
    return result;
}

// A double click on a point (within 6 px, inside the plot grown by 5 px)
// sets its value to 0 and keeps it selected; only the first point in reach
// is considered. It also ends the grab its second press began.
ZVRValue& ktl_Object_ob_path_Other_22(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "selected"_held, Num(kNone));
    const Plot plot(self);
    const double mx = MouseX(self), my = MouseY(self);
    if (!Between(plot.x - kDoubleClickMargin, mx, plot.x + plot.w + kDoubleClickMargin) ||
        !Between(plot.y - kDoubleClickMargin, my, plot.y + plot.h + kDoubleClickMargin))
        return result;
    for (int i = 0; i < plot.slots; ++i) {
        if (!plot.Used(i)) continue;
        if (!LessEqual(Distance(self, plot.x + plot.SlotX(i), plot.Middle() + plot.SlotY(i), mx, my), kDoubleClickPick))
            continue;
        const int index = plot.PathIndexAt(plot.SlotX(i));
        if (index != kNone) {
            Set(self, "selected"_held, Num(index));
            Set(self, "dragging"_held, Num(kNone));
            plot.SetSlot(i, kColumnY, 0);
            Rebuild(self);
        }
        break;
    }
    return result;
}

ZVRValue& ktl_Object_ob_path_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const Plot plot(self);
    const ZVRValue accent = FieldOf(self, "color_accent"_held);
    const double lineHeight = LineHeight();
    const double mx = MouseX(self), my = MouseY(self);
    const bool dragging = NumberField(self, "dragging"_held, kNone) != kNone;
    // The main font, where the owner's current font would be whatever the
    // drawing before the editor left selected (on the preferences page a
    // button's larger one, or another font from one frame to the next): the
    // labels would change size with it, and the highlight, whose left edge is
    // measured from the "+50%" label, its width.
    UseMainFont(self);
    SetColour(self, accent);

    const double labelLeft = plot.x - TextWidth(self, Text(kTopLabel)) - kLabelGap;
    if (dragging || (Between(labelLeft, mx, plot.x + plot.w + kLabelGap) &&
                     Between(plot.y - kLabelGap, my, plot.y + plot.h + lineHeight + kLabelGap))) {
        SetAlpha(self, Number(Global("alpha_highlight"_held)));
        FillRectangle(self, plot.x, plot.y, plot.x + plot.w, plot.y + plot.h);
        SetAlpha(self, 1);
    }
    DrawAxes(self, plot);
    DrawCurve(self, plot);
    DrawPoints(self, plot, accent);
    DrawLabels(self, plot, lineHeight);
    if (dragging)
        DrawRemovalZone(self, plot, accent, lineHeight);
    else
        DrawAddMarker(self, plot);
    return result;
}
