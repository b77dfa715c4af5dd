// The month view's course chip `ob_month_course_event`: one planned item of
// a shown course on its day. Its defaults, the drag it hands on when a
// re-plan replaces it, its hover, the click that opens its details or
// (on its reset box) unpins it one step later, the drag that pins the item
// to another day and re-plans, the drop, and the repaint of a chip of the
// day open in the day window.
//
// Invariants: a re-plan (`sc_ai_change`) is always the last thing an event
// does, since it destroys the chip running it; refused actions change
// nothing; a drag writes the pinned date only when the target day differs
// from the chip's own.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <type_traits>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/OwnCells.h"
#include "app/core/Permissions.h"
#include "app/core/Scripts.h"
#include "app/month/MonthChip.h"
#include "app/month/MonthGrid.h"
#include "app/ui/Controls.h"
#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/values/String.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kIndent = 10;
constexpr double kWindowDepthLift = 2;
constexpr int kResetAlarm = 0;
constexpr int kAlarms = 12;
constexpr double kDrawBegin = 72;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

// The language's clamp: the high bound wins over the low one when they
// cross (a panel taller than the grid ends at the grid's bottom).
double Clamp(double v, double lo, double hi) { return ZVKTL_clamp(v, lo, hi); }

void Replan(CInstance* self) { RunScript(ktl_Script_sc_ai_change, self, {Bool(true), Bool(true)}); }

CInstance* VisibleWindow() {
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    return window && FlagField(window, "visible"_held) ? window : nullptr;
}

Box WindowBox(CInstance* window) {
    const double x = NumberField(window, "x"_held, kNaN), y = NumberField(window, "y"_held, kNaN);
    return {x, y, x + NumberField(window, "w"_held, kNaN), y + NumberField(window, "h"_held, kNaN)};
}

void FreeSurface(CInstance* chip) {
    static const FieldName surfaceName("surface");
    // The chip's own cell read in place: a surface reference or a number
    // holds nothing to share, and freeing a surface writes no variable.
    const RValue* own = OwnFieldInLine(chip, surfaceName);
    const ZVRValue surface = own && Variable_IsReadWhole(own) && KIND_OF(own) != KIND_UNSET
                                 ? static_cast<const ZVRValue&>(*own)
                                 : FieldOf(chip, surfaceName);
    // -1 names no surface (ids count up from 0): a chip that never painted
    // its overlay holds it, and asking the built-in would only say no.
    if (KIND_OF(&surface) == KIND_NUMBER && surface.val == -1) return;
    // A surface reference is freed straight through the surface table, as
    // the two built-ins would; anything else asks them.
    if (SurfaceFreeIfExists(surface)) return;
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
}

// A new chip's fields, in the order a new chip gets them (the order a new
// chip registers them in). The names are held: a re-plan renews dozens of
// chips.
const FieldName kCourse("course"), kCourseItem("course_item"), kStartDate("start_date"), kTitle("title"),
    kDrawX("draw_x"), kDrawY("draw_y"), kW("w"), kH("h"), kIndentField("indent"), kDrawOrder("draw_order"),
    kDepth("depth"), kDepthStart("depth_start"), kMouseHover("mouse_hover"), kUpdate("update"), kChange("change"),
    kSurface("surface"), kIdealDate("ideal_date"), kDescription("description"), kStatus("status"), kNote("note"),
    kMouseXStart("mouse_x_start"), kMouseYStart("mouse_y_start");

constexpr std::string_view kNoNote = "Nothing to comment";

// Writes a fixed text, unless the chip's own variable already holds a text
// of those characters made as a new one is (no flags): a renewed chip keeps
// the one it has rather than making and freeing another of the same.
[[gnu::always_inline]] inline void SetText(OwnCellRun& cells, const FieldName& name, std::string_view text) {
    const RValue* own = cells.Get(name);
    const size_t length = text.size();
    if (own && own->kind == KIND_STRING && own->flags == 0 && own->pRefString && own->pRefString->m_thing &&
        own->pRefString->size() == length && std::memcmp(own->pRefString->m_thing, text.data(), length) == 0)
        return;
    cells.Set(name, Text(text));
}

// Sets the chip's depth back to `start`, leaving out the write where the
// depth's setter would do nothing: a plain number equal, as a float, to the
// depth the chip has, no rollback guard and not an instance of the UI layers
// (whose setter reports an error).
[[gnu::always_inline]] inline void RestoreDepth(CInstance* self, OwnCellRun& cells, const ZVRValue& start) {
    if (KIND_OF(&start) == KIND_NUMBER && g_enableManagedObjects != 1 && !(self->m_InstFlags & INSTANCE_UI_VIEW) &&
        static_cast<float>(start.val) == self->i_depth)
        return;
    cells.Set(kDepth, start);
}

// What a chip stands for: a new chip's, or the planned item a renewed chip
// takes straight away (written where the defaults would be, so that a field
// missing from the chip is made in the same order either way).
struct Content {
    const ZVRValue &course, &row, &day, &title;
};

// The chip's fields are written through one run of its cells: a re-plan
// renews dozens of chips, each of some twenty fields.
void SetDefaults(CInstance* self, bool renewed, const Content& content) {
    OwnCellRun cells(self);
    cells.Set(kCourse, content.course);
    cells.Set(kCourseItem, content.row);
    cells.Set(kStartDate, content.day);
    cells.Set(kTitle, content.title);
    cells.SetNumber(kDrawX, 0);
    cells.SetNumber(kDrawY, 0);
    cells.SetNumber(kW, 0);
    cells.SetNumber(kH, 0);
    cells.SetNumber(kIndentField, kIndent);
    cells.SetNumber(kDrawOrder, -1);
    if (renewed) {
        // A number is read in place: the write copies what it needs.
        const RValue* start = cells.Get(kDepthStart);
        if (start && KIND_OF(start) == KIND_NUMBER)
            RestoreDepth(self, cells, static_cast<const ZVRValue&>(*start));
        else
            RestoreDepth(self, cells, FieldOf(self, kDepthStart));
    } else
        cells.Set(kDepthStart, FieldOf(self, kDepth));
    cells.SetBool(kMouseHover, false);
    cells.SetBool(kUpdate, true);
    cells.SetBool(kChange, false);
    cells.SetNumber(kSurface, -1);
    // Kept for the item's other views; the month view reads none of them.
    cells.SetNumber(kIdealDate, -1);
    SetText(cells, kDescription, "");
    cells.SetNumber(kStatus, 0);
    SetText(cells, kNote, kNoNote);
    cells.SetNumber(kMouseXStart, 0);
    cells.SetNumber(kMouseYStart, 0);
}

}  // namespace

namespace tovarin::month {

ChipFrame FrameOf(CInstance* chip) {
    ChipFrame f;
    f.month = MonthView();
    f.course = InstanceOf(FieldOf(chip, "course"_held));
    f.height = NumberField(f.course, "event_height", kNaN);
    const double showMore = NumberField(f.month, "show_more", kNoCell);
    f.windowDay =
        f.month && showMore != kNoCell &&
        NumberField(chip, "start_date"_held, kNaN) - NumberField(f.month, "view_start_date", kNaN) == showMore;
    if (f.windowDay) {
        CInstance* window = FirstInstance(kObjectMonthDayWindow);
        f.offset = NumberField(window, "y"_held, kNaN) - NumberField(window, "y_start"_held, kNaN);
    }
    const double left = NumberField(f.month, "x", kNaN) + NumberField(chip, "draw_x"_held, kNaN);
    const double right = left + NumberField(chip, "w"_held, kNaN) - NumberField(chip, "indent"_held, kNaN);
    const double top = NumberField(f.month, "y", kNaN) - NumberField(f.month, "header_h", kNaN) +
                       NumberField(chip, "draw_y"_held, kNaN) + f.offset;
    f.rect = {left, top, right, top + f.height};
    f.reset = {right - f.height - 1, top + 1, right - 1, top + f.height - 1};
    return f;
}

bool HiddenByOverflow(const ChipFrame& frame, CInstance* chip) {
    const double slots = NumberField(chip, "draw_order"_held, kNaN) + (FlagField(frame.course, "bars_only") ? 0 : 1);
    return !(slots < NumberField(frame.month, "items_max_shown", kNaN));
}

ZVRValue ItemValue(CInstance* chip, int column) {
    CInstance* course = InstanceOf(FieldOf(chip, "course"_held));
    const double index = NumberField(chip, "course_item"_held, -1);
    if (!course || !(index >= 0)) return ZVRValue{};
    return Element(Element(FieldOf(course, "course_content"_held), int(index)), column);
}

double ItemCell(CInstance* chip, int column, double fallback) { return Number(ItemValue(chip, column), fallback); }

void SetItemCell(CInstance* chip, int column, const ZVRValue& value) {
    CInstance* course = InstanceOf(FieldOf(chip, "course"_held));
    const double index = NumberField(chip, "course_item"_held, -1);
    if (!course || !(index >= 0)) return;
    ZVRValue content = FieldOf(course, "course_content"_held);
    if (index >= Length(content)) return;
    ZVRValue row = Element(content, int(index));
    SetElement(row, column, value);
    SetElement(content, int(index), row);
    SetField(course, "course_content", content);
}

namespace {

// The own cell holds exactly this value (kind, flags and payload).
[[gnu::always_inline]] inline bool Holds(OwnCellRun& cells, const FieldName& name, const RValue& value) {
    const RValue* own = cells.Get(name);
    return own && SameValueBits(*own, value);
}

// The own cell holds the number as a new chip's write leaves it (every bit:
// a NaN or -0 is another number here).
[[gnu::always_inline]] inline bool HoldsNumber(OwnCellRun& cells, const FieldName& name, double number) {
    const RValue* own = cells.Get(name);
    return own && own->kind == KIND_NUMBER && own->flags == 0 &&
           std::bit_cast<uint64_t>(own->val) == std::bit_cast<uint64_t>(number);
}

// The own cell holds the flag as Bool() writes it.
[[gnu::always_inline]] inline bool HoldsFalse(OwnCellRun& cells, const FieldName& name) {
    const RValue* own = cells.Get(name);
    return own && own->kind == KIND_BOOL && own->flags == 0 && std::bit_cast<uint64_t>(own->val) == 0;
}

// The own cell holds a text of these characters made as a new one is.
[[gnu::always_inline]] inline bool HoldsText(OwnCellRun& cells, const FieldName& name, std::string_view text) {
    const RValue* own = cells.Get(name);
    return own && own->kind == KIND_STRING && own->flags == 0 && own->pRefString && own->pRefString->m_thing &&
           own->pRefString->size() == text.size() &&
           std::memcmp(own->pRefString->m_thing, text.data(), text.size()) == 0;
}

// The own cell holds the very value, or a text of the same characters.
bool HoldsSame(OwnCellRun& cells, const FieldName& name, const ZVRValue& value) {
    if (Holds(cells, name, value)) return true;
    if (value.kind != KIND_STRING || !value.pRefString || !value.pRefString->m_thing) return false;
    return HoldsText(cells, name,
                     std::string_view(static_cast<const char*>(value.pRefString->m_thing), value.pRefString->size()));
}

}  // namespace

bool ChipAlreadyRenewed(CInstance* chip, const ZVRValue& course, double row, double day, const ZVRValue& title) {
    if (!chip) return false;
    OwnCellRun cells(chip);
    // What the re-plan gives the chip, then a new chip's state in the fields
    // that RenewChip would write and the layout pass does not set again.
    if (!Holds(cells, kCourse, course) || !HoldsNumber(cells, kCourseItem, row) ||
        !HoldsNumber(cells, kStartDate, day) || !HoldsSame(cells, kTitle, title))
        return false;
    if (!HoldsNumber(cells, kH, 0) || !HoldsNumber(cells, kIndentField, kIndent) || !HoldsFalse(cells, kMouseHover) ||
        !HoldsFalse(cells, kChange) || !HoldsNumber(cells, kIdealDate, -1) || !HoldsNumber(cells, kStatus, 0) ||
        !HoldsNumber(cells, kMouseXStart, 0) || !HoldsNumber(cells, kMouseYStart, 0) ||
        !HoldsText(cells, kDescription, "") || !HoldsText(cells, kNote, kNoNote))
        return false;
    // The depth as RestoreDepth leaves it without a write.
    const RValue* start = cells.Get(kDepthStart);
    if (!start || KIND_OF(start) != KIND_NUMBER || g_enableManagedObjects == 1 ||
        (chip->m_InstFlags & INSTANCE_UI_VIEW) || static_cast<float>(start->val) != chip->i_depth)
        return false;
    for (const int32_t steps : chip->i_timer)
        if (steps != -1) return false;
    return true;
}

void RenewChip(CInstance* chip, const ZVRValue& course, double row, double day, const ZVRValue& title) {
    if (!chip) return;
    FreeSurface(chip);
    SetDefaults(chip, true, {course, Num(row), Num(day), title});
    // Every alarm off, written straight into the chip's alarm table.
    static_assert(std::extent_v<decltype(CInstance::i_timer)> == size_t(kAlarms));
    std::fill(std::begin(chip->i_timer), std::end(chip->i_timer), -1);
}

}  // namespace tovarin::month

ZVRValue& ktl_Object_ob_month_course_event_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetDefaults(self, false, {Num(-1), Num(-1), Num(-1), Text("")});
    return result;
}

ZVRValue& ktl_Object_ob_month_course_event_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = Me(self);
    if (Truthy(InstanceVariable(me, "change")))
        SetGlobal("course_drag", Array({InstanceVariable(me, "course"), InstanceVariable(me, "course_item")}));
    FreeSurface(self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Step_0) {
    (void)other, (void)argc, (void)args;
    const bool was = FlagField(self, "mouse_hover"_held);
    const bool over = FrameOf(self).rect.Holds(MouseX(self), MouseY(self));
    SetField(self, "mouse_hover", Bool(over));
    if (over != was) SetField(self, "update", Bool(true));
    return result;
}

// The reset box's unpin, one step after its click.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Alarm_0) {
    (void)other, (void)argc, (void)args;
    SetField(self, "start_date", Num(kNoDate));
    SetItemCell(self, kItemPinned, Num(kNoDate));
    Replan(self);
    return result;
}

// Layout: a chip of the window's day draws over the window.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Other_10) {
    (void)other, (void)argc, (void)args;
    const double start = NumberField(self, "depth_start"_held);
    SetField(self, "depth", Num(FrameOf(self).windowDay ? start - kWindowDepthLift : start));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Other_21) {
    (void)other, (void)argc, (void)args;
    if (AnyPanelOpen()) return result;
    const ChipFrame f = FrameOf(self);
    CInstance* window = VisibleWindow();
    if (window && tovarin::ui::PointerOnWidget(window) && !f.windowDay) return result;
    if (HiddenByOverflow(f, self) && !f.windowDay) return result;
    const double mx = MouseX(self), my = MouseY(self);
    // Unpinning is as much a change of the date as a drag, so the teacher's
    // lock holds for the reset box too: without it the box is the chip's body.
    if (!FlagField(f.course, "bars_only") && f.reset.Holds(mx, my) && ItemCell(self, kItemPinned) != kNoDate &&
        tovarin::core::MayChangeDueDates()) {
        SetAlarm(self, kResetAlarm, 1);
        return result;
    }
    if (!f.rect.Holds(mx, my)) return result;
    CInstance* panel = FirstInstance(kObjectCourseEventDetails);
    if (!panel) return result;
    SetField(panel, "active_event", Me(self));
    const double x = NumberField(f.month, "x"), y = NumberField(f.month, "y");
    SetField(panel, "x", Num(Clamp(mx, x, x + NumberField(f.month, "w") - NumberField(panel, "w"_held))));
    SetField(panel, "y", Num(Clamp(my, y, y + NumberField(f.month, "h") - NumberField(panel, "h"_held))));
    return result;
}

// Drag start: only the press point decides, as the gesture saw it.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Other_23) {
    (void)other, (void)argc, (void)args;
    if (!tovarin::core::MayChangeDueDates() || AnyPanelOpen()) return result;
    SetField(self, "change", Bool(false));
    CInstance* gestures = FirstInstance(kObjectGestures);
    const double px = NumberField(gestures, "start_pos_x"_held, kNaN),
                 py = NumberField(gestures, "start_pos_y"_held, kNaN);
    const ChipFrame f = FrameOf(self);
    if (!f.rect.Holds(px, py)) return result;
    SetField(self, "change", Bool(true));
    SetField(f.month, "dragging", Me(self));
    return result;
}

// Drag move: the day under the pointer (the window's day inside the open
// window, unclamped), else the nearest cell limited by the neighbouring pins.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Other_24) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "change"_held)) return result;
    CInstance* month = MonthView();
    if (!month) return result;
    const double mx = MouseX(self), my = MouseY(self);
    const double first = NumberField(month, "view_start_date"_held);
    double target = 0;
    CInstance* window = VisibleWindow();
    if (window && WindowBox(window).Holds(mx, my)) {
        target = first + NumberField(month, "show_more"_held);
    } else {
        const double cw = NumberField(month, "w"_held) / kColumns, ch = NumberField(month, "h"_held) / kWeekRows;
        const double column = Clamp(std::floor((mx - NumberField(month, "x"_held)) / cw), 0, kColumns - 1);
        const double row = Clamp(std::floor((my - NumberField(month, "y"_held)) / ch), 0, kWeekRows - 1);
        target = Clamp(first + row * kColumns + column, first, first + kCells - 1);
        // A grid without size has no cell under the pointer: its first day.
        if (std::isnan(target)) target = first;
        target = Number(RunScript(ktl_Script_sc_due_date_clamp, self,
                                  {Num(target), FieldOf(self, "course"_held), FieldOf(self, "course_item"_held)}),
                        target);
    }
    if (target == NumberField(self, "start_date"_held)) return result;
    SetField(self, "start_date", Num(target));
    SetItemCell(self, kItemPinned, Num(target));
    Replan(self);
    return result;
}

// Drop: the dates were saved by the re-plans during the drag.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Other_25) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "change"_held) || AnyPanelOpen()) return result;
    CInstance* month = MonthView();
    SetField(month, "dragging", Num(-1));
    SetField(self, "change", Bool(false));
    if (CInstance* window = VisibleWindow()) {
        SetField(month, "show_more", Num(kNoCell));
        Call(g_Func_event_user, {Num(kDayWindowClose)}, window);
    }
    return result;
}

// A chip of the window's day paints again over the window, every frame.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Draw_0) {
    (void)other, (void)argc, (void)args;
    if (!FrameOf(self).windowDay) return result;
    SetField(self, "update", Bool(true));
    Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawBegin)}, self);
    return result;
}
