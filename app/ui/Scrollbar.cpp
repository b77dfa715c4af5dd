// The scroll bar `ob_scrollbar`. It owns no content: its host (`parent_id`)
// keeps the content's size (`surface_total_h`) and the scroll offset
// (`draw_y_offset`, 0 at the top, negative when scrolled). Two arrow boxes,
// the track on either side of the thumb (with hold-to-repeat, HoldRepeat.h),
// a thumb drag and the wheel change the offset; every write is clamped to
// [length - content, 0], floored, 0 when the content fits, and sets the
// host's `update`. User event 0 lays the thumb out from the host's figures.
// A horizontal bar (`vertical` false) mirrors all of it along x with
// `surface_total_w` and `draw_x_offset`. The bar draws straight into the
// current target every frame.
//
// Invariants: the bar never writes an offset past either end of the content;
// a bar whose host is gone reads nothing of it and destroys itself at its
// next event (it would otherwise fail at every frame).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/HoldRepeat.h"
#include "app/ui/Toggles.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

// Both margins equal the thickness of 20 that Create sets, so the arrow boxes, which are as long
// as the bar is thick, meet the track without a gap.
constexpr double kBoxEnd = 20;        // the track starts and ends this far from the bar's ends
constexpr double kTrackMargins = 40;  // both ends together
// Keeps the thumb of very long content large enough to grab. A track shorter than this wins, as
// Layout caps the thumb at the track.
constexpr double kMinThumb = 25;
constexpr double kArrowHalf = 5;
constexpr double kWheelLines = 3;
constexpr double kWhite = 16777215;
constexpr double kDarkBodyAmount = 0.1;

constexpr double kEditPage = 0;
constexpr double kPickerMonthGrid = 1;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// Both ends count as inside, so neighbouring ranges share their border and the order of the tests
// decides who gets it.
bool Between(double v, double lo, double hi) { return ZVNumbersLessEqual(lo, v) && ZVNumbersLessEqual(v, hi); }

// The names of one direction: along the bar and across it.
struct Axis {
    // These are names of the bar's own fields; only `offset` and `total` below are looked up on
    // the host.
    const char *pos, *across, *length, *thickness;
    // `barStart` and `mouseStart` hold the thumb's and the pointer's places at the press, from
    // which Drag measures; `mouse` and `mouseAcross` name built-in variables, not fields.
    const char *barPos, *barLen, *barStart, *mouseStart, *mouse, *mouseAcross;
    const char *offset, *total;
};
constexpr Axis kVertical{"y",           "x",       "h",       "w",       "bar_y",         "bar_h",
                         "bar_y_start", "y_start", "mouse_y", "mouse_x", "draw_y_offset", "surface_total_h"};
constexpr Axis kHorizontal{"x",           "y",       "w",       "h",       "bar_x",         "bar_w",
                           "bar_x_start", "x_start", "mouse_x", "mouse_y", "draw_x_offset", "surface_total_w"};

const Axis& AxisOf(CInstance* self) { return FlagField(self, "vertical"_held) ? kVertical : kHorizontal; }

// The pointer as the built-in variable of that name gives it; the two the
// bars read every frame straight from the routine under both.
double Mouse(CInstance* self, const char* name) {
    // Compared by characters because the name arrives as a plain pointer, and equal literals need
    // not share an address.
    if (std::strcmp(name, "mouse_x") == 0) return MouseXSeenBy(self);
    if (std::strcmp(name, "mouse_y") == 0) return MouseYSeenBy(self);
    return Number(BuiltinVariable(name, self));
}

// The host while it exists; otherwise the bar goes and null comes back.
CInstance* HostOrGone(CInstance* self) {
    // Callers must stop on null, since the bar has just been destroyed. Create leaves `parent_id`
    // at `kNoHost`, so whoever makes a bar assigns the host before the bar's next event, as
    // MakeScrollbar does before it performs user event 0.
    const ZVRValue parent = FieldOf(self, "parent_id"_held);
    if (InstanceExists(parent, self)) return InstanceOf(parent);
    Call(g_Func_instance_destroy, {Me(self)}, self);
    return nullptr;
}

enum class Region { None, StartArrow, EndArrow, TrackBefore, TrackAfter, Thumb };

// The first match wins, so a shared border goes to the arrows, then to the track, and last to the
// thumb. For a vertical bar at y 0 with `h` 200, `bar_y` 60 and `bar_h` 40, the arrows take 0-20
// and 180-200, the track before 20-80, the track after 120-180, and the thumb what is left between
// 80 and 120.
Region RegionUnderPointer(CInstance* self, const Axis& a) {
    const double across = NumberField(self, a.across), thick = NumberField(self, a.thickness);
    if (!Between(Mouse(self, a.mouseAcross), across, across + thick)) return Region::None;
    const double p = NumberField(self, a.pos), len = NumberField(self, a.length);
    const double bar = NumberField(self, a.barPos), barLen = NumberField(self, a.barLen);
    const double m = Mouse(self, a.mouse);
    if (Between(m, p, p + thick)) return Region::StartArrow;
    if (Between(m, p + len - thick, p + len)) return Region::EndArrow;
    if (Between(m, p + kBoxEnd, p + bar + kBoxEnd)) return Region::TrackBefore;
    if (Between(m, p + bar + barLen + kBoxEnd, p + len - kBoxEnd)) return Region::TrackAfter;
    if (Between(m, p + bar + kBoxEnd, p + bar + barLen + kBoxEnd)) return Region::Thumb;
    return Region::None;
}

// The result is added to the offset, so a positive step goes back towards the top and a negative
// one further into the content. An arrow moves by `event_height_max`, the track by the bar's
// length less its margins: 160 for a length of 200.
double StepOf(CInstance* self, const Axis& a, Region region) {
    const double line = Number(Global("event_height_max"_held)), page = NumberField(self, a.length) - kTrackMargins;
    switch (region) {
        case Region::StartArrow:
            return line;
        case Region::EndArrow:
            return -line;
        case Region::TrackBefore:
            return page;
        case Region::TrackAfter:
            return -page;
        default:
            return 0;
    }
}

// The upper bound wins when the bounds cross, which callers rely on: with a length of 200 and
// content of 120 the lower bound is 80, and the offset still becomes 0. `std::clamp` has undefined
// behaviour for such bounds.
double Clamp(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

// User event 0: the thumb from the host's content size and offset.
void Layout(CInstance* self, CInstance* host) {
    // Reads the host's offset but never changes it, so a caller that moves the content has to
    // write the offset first.
    const Axis& a = AxisOf(self);
    const double total = NumberField(host, a.total), len = NumberField(self, a.length);
    // Returning here also keeps the division by `total - len` below from meeting zero. The thumb's
    // old place and length stay in their fields while the bar is hidden.
    if (ZVNumbersLessEqual(total, len)) {
        Set(self, "bar_show"_held, Bool(false));
        return;
    }
    Set(self, "bar_show"_held, Bool(true));
    const double track = len - kTrackMargins;
    // The thumb takes the share of the track that is visible of the content: length 200 and
    // content 800 give 200 / 800 * 160 = 40. Content of 2000 would give 16 and is raised to 25; a
    // bar of length 60 has a track of only 20, which the thumb then fills.
    const double barLen = Clamp(len / total * track, kMinThumb, track);
    const double offset = NumberField(host, a.offset);
    Set(self, a.barLen, Num(barLen));
    // The scrolled share of the content becomes the same share of the thumb's travel. With the
    // figures above and an offset of -300, 300 / 600 of the 120 free pixels puts the thumb at 60.
    Set(self, a.barPos,
        Num(Clamp(-offset / (total - len) * (len - barLen - kTrackMargins), 0, len - barLen - kBoxEnd)));
}

// With length 200 and content 800 the lower bound is -600, so a page step of -160 from -500 stops
// at -600 instead of reaching -660. Layout comes last because it places the thumb from the offset
// just stored.
void WriteOffset(CInstance* self, CInstance* host, double offset) {
    const Axis& a = AxisOf(self);
    const double low = NumberField(self, a.length) - NumberField(host, a.total);
    Set(host, a.offset, Num(std::floor(Clamp(offset, low, 0))));
    // The host paints its content itself; without this flag a panel that is not hovered would keep
    // showing the picture of the old offset.
    Set(host, "update"_held, Bool(true));
    Layout(self, host);
}

void ApplyStep(CInstance* self, CInstance* host, double step) {
    WriteOffset(self, host, NumberField(host, AxisOf(self).offset) + step);
}

void Drag(CInstance* self, CInstance* host) {
    const Axis& a = AxisOf(self);
    const double len = NumberField(self, a.length), barLen = NumberField(self, a.barLen);
    // The thumb fills the whole track and has no travel, so the division below would be by zero;
    // the content is put at its top instead.
    if (ZVNumbersEqual(len, barLen + kTrackMargins)) {
        Set(host, a.offset, Num(0));
        Set(host, "update"_held, Bool(true));
        Layout(self, host);
        return;
    }
    // Measured from the press rather than from the last frame, so flooring does not add up and a
    // pointer that overshot an end finds its place on the thumb again. With length 200, thumb 40,
    // content 800 and a thumb grabbed at 60, moving 30 gives (30 + 60) / 120 = 0.75 and an offset
    // of -450.
    const double travel = (Mouse(self, a.mouse) - NumberField(self, a.mouseStart) + NumberField(self, a.barStart)) /
                          (len - barLen - kTrackMargins);
    const double total = NumberField(host, a.total);
    Set(host, a.offset, Num(std::floor(Clamp(-travel * (total - len), len - total, 0))));
    Set(host, "update"_held, Bool(true));
    Layout(self, host);
}

bool Exists(double object) { return InstanceExists(Num(object)); }

// The days view's own grid scrolls itself under the pointer.
bool DaysGridTakesWheel(CInstance* self) {
    // The existence test has to come before FirstInstance, whose result is read without a check of
    // its own.
    if (!ZVNumbersEqual(Number(BuiltinVariable("room"_held, self)), kRoomDays) || !Exists(kObjectDays)) return false;
    CInstance* days = FirstInstance(kObjectDays);
    const double x = NumberField(days, "x"_held), y = NumberField(days, "y"_held);
    return Between(Mouse(self, "mouse_x"), x, x + NumberField(days, "w"_held)) &&
           Between(Mouse(self, "mouse_y"), y, y + NumberField(days, "h"_held));
}

// Over the shown sidebar's band only the sidebar's own bar scrolls.
bool SidebarTakesWheel(CInstance* self) {
    if (!Exists(kObjectSidebar)) return false;
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    // The sidebar's own bar must not be held back by the test meant for the others, or the sidebar
    // could not be scrolled by wheel.
    if (FieldOf(sidebar, "scrollbar_id"_held) == Me(self)) return false;
    if (!GlobalExists("calendar_course_selector_show") || !Truthy(Global("calendar_course_selector_show"_held)))
        return false;
    // The band reaches 5 pixels past the sidebar on both sides: x 100 and width 300 cover 95 to
    // 405.
    const double left = NumberField(sidebar, "x"_held) - 5;
    const double width = Number(Global("ob_calendar_course_selector_width"_held));
    return Between(Mouse(self, "mouse_x"), left, left + width + 10) &&
           Between(Mouse(self, "mouse_y"), Number(Global("event_height_max"_held)),
                   Number(BuiltinVariable("room_height"_held, self)));
}

// In the course editor's editing page an open due-date picker under the
// pointer takes the wheel.
bool DatePickerTakesWheel(CInstance* self) {
    if (!ZVNumbersEqual(Number(BuiltinVariable("room"_held, self)), kRoomCourseEditor)) return false;
    if (!Exists(kObjectViewPicker) || !Exists(kObjectCourseEditor)) return false;
    if (!ZVNumbersEqual(NumberField(FirstInstance(kObjectViewPicker), "selection", -1), kEditPage)) return false;
    CInstance* editor = FirstInstance(kObjectCourseEditor);
    const int rows = Length(FieldOf(editor, "list"_held));
    const ZVRValue pickers = FieldOf(editor, "due_date_id"_held);
    for (int i = 0; i < rows; ++i) {
        CInstance* picker = InstanceOf(Element(pickers, i));
        // The array can hold entries whose picker is no longer live; they are skipped before any
        // field is read.
        if (!picker || !picker->IsLive()) continue;
        if (ZVNumbersEqual(NumberField(picker, "mode"_held), kPickerMonthGrid) && FlagField(picker, "mouse_hover"_held))
            return true;
    }
    return false;
}

void Wheel(CInstance* self, double lines) {
    CInstance* host = HostOrGone(self);
    if (!host) return;
    // These views lie under the pointer together with a host's area, so without this test one
    // wheel turn could scroll both.
    if (DaysGridTakesWheel(self) || SidebarTakesWheel(self) || DatePickerTakesWheel(self)) return;
    const double px = NumberField(host, "x"_held), py = NumberField(host, "y"_held);
    const double pw = NumberField(host, "w"_held), ph = NumberField(host, "h"_held);
    const double mx = Mouse(self, "mouse_x"), my = Mouse(self, "mouse_y");
    // The area is the host's box extended by the bar's thickness, to the right for a vertical bar
    // and below for a horizontal one, so the wheel also works over the bar itself.
    const bool over = FlagField(self, "vertical"_held)
                          ? Between(mx, px, px + pw + NumberField(self, "w"_held)) && Between(my, py, py + ph)
                          : Between(my, py, py + ph + NumberField(self, "h"_held)) && Between(mx, px, px + pw);
    if (over) ApplyStep(self, host, lines * Number(Global("event_height_max"_held)));
}

// ---- drawing ----------------------------------------------------------------

void Box(CInstance* self, double x1, double y1, double x2, double y2, bool outline) {
    DrawRectangle(x1, y1, x2, y2, outline, self);
}
void Colour(CInstance* self, const ZVRValue& c) { SetDrawColour(c, self); }
void Triangle(CInstance* self, double x1, double y1, double x2, double y2, double x3, double y3) {
    DrawTriangle(x1, y1, x2, y2, x3, y3, false, self);
}

// An amount of 0 gives the body colour and 1 the accent; hovered parts use twice the amount of the
// track.
ZVRValue Tint(CInstance* self, double amount) {
    return MergeColour(FieldOf(self, "color"_held), Global("accent"_held), amount, self);
}

void DrawVertical(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double barY = NumberField(self, "bar_y"_held), barH = NumberField(self, "bar_h"_held);
    const double a = Number(Global("alpha_highlight"_held));
    const MousePoint pointer = MouseSeenBy(self);
    const double mx = pointer.x, my = pointer.y;
    const bool dragging = FlagField(self, "dragging"_held), show = FlagField(self, "bar_show"_held);
    const bool onBar = Between(mx, x, x + w);
    // During a drag the arrows stay unlit and the thumb stays lit, even when the pointer has left
    // the bar.
    const bool upHover = !dragging && onBar && Between(my, y, y + w);
    const bool downHover = !dragging && onBar && Between(my, y + h - kBoxEnd, y + h);
    const bool thumbHover = dragging || (onBar && Between(my, y + barY + 21, y + barY + barH + 19));
    const ZVRValue body = FieldOf(self, "color"_held);

    // The track's tint covers the full bar, so it has to be painted before the boxes and the thumb
    // that lie on it.
    Colour(self, Tint(self, a));
    Box(self, x + 1, y + 1, x + w - 1, y + h - 1, false);
    Colour(self, upHover ? Tint(self, 2 * a) : body);
    Box(self, x + 1, y + 1, x + w - 1, y + w - 1, false);
    Colour(self, downHover ? Tint(self, 2 * a) : body);
    Box(self, x + 1, y + h - 19, x + w - 1, y + h - 1, false);
    if (show) {
        Colour(self, thumbHover ? Tint(self, 2 * a) : body);
        Box(self, x + 1, y + barY + 21, x + w - 1, y + barY + barH + 19, false);
    }
    // Outlines follow all the fills, and the accent set here also colours the two arrow triangles
    // at the end.
    Colour(self, Global("accent"_held));
    Box(self, x + 1, y + 1, x + w - 1, y + w - 1, true);
    Box(self, x + 1, y + h - 19, x + w - 1, y + h - 1, true);
    if (show) Box(self, x + 1, y + barY + 21, x + w - 1, y + barY + barH + 19, true);
    const double cx = x + w / 2, s = kArrowHalf;
    Triangle(self, cx - s, y + w / 2 + s, cx + s, y + w / 2 + s, cx, y + w / 2 - s);
    Triangle(self, cx - s, y + h - w / 2 - s, cx + s, y + h - w / 2 - s, cx, y + h - w / 2 + s);
}

void DrawHorizontal(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double barX = NumberField(self, "bar_x"_held), barW = NumberField(self, "bar_w"_held);
    const bool show = FlagField(self, "bar_show"_held);
    Colour(self, Tint(self, Number(Global("alpha_highlight"_held))));
    Box(self, x + 1, y + 1, x + w - 1, y + h - 1, false);
    // Fills first, then outlines. The order also leaves the accent as the current colour for the
    // triangles after the loop.
    for (const bool outline : {false, true}) {
        Colour(self, outline ? Global("accent"_held) : FieldOf(self, "color"_held));
        Box(self, x + 1, y + 1, x + h - 1, y + h - 1, outline);
        Box(self, x + w - 19, y + 1, x + w - 1, y + h - 1, outline);
        if (show) Box(self, x + barX + 21, y + 1, x + barX + barW + 19, y + h - 1, outline);
    }
    const double cy = y + h / 2, s = kArrowHalf;
    Triangle(self, x + h / 2 - s, cy, x + h / 2 + s, cy - s, x + h / 2 + s, cy + s);
    Triangle(self, x + w - h / 2 + s, cy, x + w - h / 2 - s, cy + s, x + w - h / 2 - s, cy - s);
}

}  // namespace

ZVRValue& ktl_Object_ob_scrollbar_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Both sides start at 20, so a host sets only the length and keeps the other as the thickness;
    // MakeScrollbar sets just `h`.
    Set(self, "w"_held, Num(20));
    Set(self, "h"_held, Num(20));
    Set(self, "bar_x"_held, Num(0));
    Set(self, "bar_y"_held, Num(0));
    Set(self, "bar_h"_held, Num(40));
    Set(self, "bar_w"_held, Num(40));
    Set(self, "parent_id"_held, Num(kNoHost));
    Set(self, "dragging"_held, Bool(false));
    Set(self, "bar_x_start"_held, Num(0));
    Set(self, "bar_y_start"_held, Num(0));
    Set(self, "x_start"_held, Num(0));
    Set(self, "y_start"_held, Num(0));
    HoldCreate(self);
    Set(self, "bar_show"_held, Bool(false));
    Set(self, "vertical"_held, Bool(true));
    // Fixed here: a later change of theme does not recolour the bar.
    const bool dark = GlobalExists("dark_mode") && Truthy(Global("dark_mode"_held));
    Set(self, "color"_held,
        dark ? Call(g_Func_merge_colour, {Global("primary"_held), Num(kWhite), Num(kDarkBodyAmount)}, self)
             : Global("primary"_held));
    // A host that sets this has the bar painted again at Draw End, over what was drawn since its
    // normal draw.
    Set(self, "draw_end"_held, Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* host = HostOrGone(self);
    if (!host || MessageWindowOpen()) return result;
    // Done before the region is known, so a press on the thumb or beside the bar cannot carry on
    // an earlier hold.
    HoldDisarm(self);
    const Axis& a = AxisOf(self);
    const Region region = RegionUnderPointer(self, a);
    if (region == Region::None) return result;
    if (region == Region::Thumb) {
        Set(self, "dragging"_held, Bool(true));
        // Drag needs both starting places; Layout moves the thumb during the drag but leaves these
        // alone.
        Set(self, a.barStart, FieldOf(self, a.barPos));
        Set(self, a.mouseStart, BuiltinVariable(a.mouse, self));
        return result;
    }
    // The first step happens at once, and Mouse_50 adds the repeats while the button stays down.
    HoldArm(self);
    ApplyStep(self, host, StepOf(self, a, region));
    return result;
}

// The drag goes wherever the pointer goes; the repeats take the region
// afresh each time, and the thumb never repeats.
ZVRValue& ktl_Object_ob_scrollbar_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* host = HostOrGone(self);
    if (!host) return result;
    if (FlagField(self, "dragging"_held)) {
        Drag(self, host);
        return result;
    }
    if (!HoldDue(self)) return result;
    const Axis& a = AxisOf(self);
    const Region region = RegionUnderPointer(self, a);
    // A held track press thus stops paging once the thumb has arrived under the pointer.
    if (region == Region::None || region == Region::Thumb) return result;
    HoldRepeated(self);
    ApplyStep(self, host, StepOf(self, a, region));
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Mouse_56(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "dragging"_held, Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Mouse_60(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Wheel(self, kWheelLines);
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Mouse_61(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Wheel(self, -kWheelLines);
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The host performs this event after its content height changed, as the panel's KeepScrollbar
    // does; the offset itself is not touched.
    if (CInstance* host = HostOrGone(self)) Layout(self, host);
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!HostOrGone(self)) return result;
    if (FlagField(self, "vertical"_held))
        DrawVertical(self);
    else
        DrawHorizontal(self);
    return result;
}

ZVRValue& ktl_Object_ob_scrollbar_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Runs the normal draw event once more, which makes its own check that the host still exists.
    if (FlagField(self, "draw_end"_held)) Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}
