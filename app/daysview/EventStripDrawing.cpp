// The calendar event strip's drawing: Draw Begin sizes the strip from its
// boxes' rows, keeps its scroll bar, offset and surface, and repaints the
// background (days off and hours outside school hatched, separators, today's
// corner mark); Draw shows the surface with its border, the "Zoom:" label and
// today's current-time marker; Draw End outlines the selected day.
//
// Invariants: `h` stays within [`h_min`, `h_max`]; `draw_y_offset` within
// [`h` − `surface_total_h`, 0]; a school day that does not end after it
// starts is drawn as the whole day (0-1440), so nothing divides by zero.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/daysview/Hatching.h"
#include "app/daysview/HeaderControls.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kRowsPadding = 2;
constexpr double kSchoolShift = 2;
constexpr double kZoomGap = 5;
constexpr double kMarkerWidth = 2;
constexpr int kSelectionFrame = 1;  // the frame's outlines at −1, 0 and +1

ZVRValue Field(const ZVRValue& who, const char* name) { return InstanceVariable(who, name); }

// The strip's own variables, read every frame: straight by their held names.
double Own(CInstance* self, const FieldName& name) { return NumberField(self, name); }

// The school day, or the whole day when it does not end after it starts.
struct SchoolDay {
    double start, end;
};
SchoolDay School() {
    const double start = GlobalNumber("school_start_time_default"), end = GlobalNumber("school_end_time_default");
    if (end > start) return {start, end};
    return {0, kMinutesPerDay};
}

bool SchoolRange() { return TextOf(Global("day_display_type"_held)) == "school"; }

const FieldName kDrawArray("draw_array"), kCalendar("calendar"), kEventHeight("event_height");

// What one box adds to the rows' height (the lowest bottom of its pieces,
// or nothing), kept with the seal taken when it was read: the box's own
// variables, its pieces (the list and every piece, read in place) and its
// calendar's (found again by id). While none of them changed, the box adds
// what it added before.
struct KeptBottom {
    uint64_t seal = 0;
    bool any = false;
    double bottom = 0;
    ZVRValue calendarId;
    CInstance* calendar = nullptr;
    const RefDynamicArrayOfRValue* pieces = nullptr;
    std::vector<const RefDynamicArrayOfRValue*> each;
};

// Boxes long gone are dropped all at once past this many kept bottoms.
constexpr size_t kKeptBottomsLimit = 4096;

bool BottomKept(CInstance* box, const KeptBottom& k) {
    if (!VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(box)->m_zvvarsMap, k.seal)) return false;
    if (k.pieces && !ArrayUnchangedSince(k.pieces, k.seal)) return false;
    for (const RefDynamicArrayOfRValue* piece : k.each)
        if (piece && !ArrayUnchangedSince(piece, k.seal)) return false;
    if (!k.any) return true;
    CInstance* calendar = InstanceOf(k.calendarId);
    return calendar == k.calendar &&
           (!calendar || VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(calendar)->m_zvvarsMap, k.seal));
}

// The box's pieces' lowest bottom, and what it was read from. The pieces'
// elements are read in place: a copy of each piece would retain and
// release it, a write to a line of its own for every piece.
KeptBottom BottomOf(CInstance* box) {
    const auto at = ElementInPlace;
    KeptBottom k;
    k.seal = ArrayStampSeal();
    const ZVRValue pieces = FieldOf(box, kDrawArray);
    k.pieces = ArrayIn(pieces);
    if (KIND_OF(&pieces) != KIND_ARRAY || Length(pieces) == 0) return k;
    for (int i = 0; i < Length(pieces); ++i) k.each.push_back(ArrayIn(at(pieces, i)));
    if (Number(at(at(pieces, 0), 0)) == -1) return k;
    k.calendarId = FieldOf(box, kCalendar);
    k.calendar = InstanceOf(k.calendarId);
    const double rowH = k.calendar ? Number(FieldOf(k.calendar, kEventHeight)) : 0;
    k.any = true;
    double bottom = 0;
    for (int i = 0; i < Length(pieces); ++i) bottom = std::max(bottom, Number(at(at(pieces, i), 1)) + rowH);
    k.bottom = bottom;
    return k;
}

// The lowest piece's bottom over every box, in one pass over the boxes and
// with held names: it runs every frame over every box of the strip; a box
// whose bottom is kept is not read. The maximum does not depend on the
// order the boxes are visited in.
double RowsHeight() {
    static std::unordered_map<CInstance*, KeptBottom> kept;
    if (kept.size() > kKeptBottomsLimit) kept.clear();
    double height = 0;
    ForEachWith(Num(kObjectDayEvent), [&](CInstance* box) {
        auto found = kept.find(box);
        if (found == kept.end() || !BottomKept(box, found->second))
            found = kept.insert_or_assign(box, BottomOf(box)).first;
        if (found->second.any) height = std::max(height, found->second.bottom);
    });
    return height + kRowsPadding;
}

void KeepSurface(CInstance* self) {
    const ZVRValue me = Me(self);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    const double w = Own(self, "w"_held), h = Own(self, "h"_held);
    if (!SurfaceExists(surface)) {
        // A pixel too large, so the next frame resizes it and derives the scale.
        Set(self, "surface", Call(g_Func_surface_create, {Num(w + 1), Num(h + 1)}));
        Set(self, "update", ZVRValue::Bool(true));
        return;
    }
    if (SurfaceWidth(surface) == std::floor(w) && SurfaceHeight(surface) == std::floor(h)) return;
    Call(g_Func_surface_resize, {surface, Num(w), Num(h)});
    Set(self, "day_w", Num(w / std::max(1.0, Get(me, "days"_held))));
    const SchoolDay school = School();
    const double minutes = TextOf(Global("day_display_type"_held)) != "24"
                               ? school.end - school.start
                               : Get(FirstOf(kObjectDays), "days"_held) * kMinutesPerDay;
    Set(self, "minute_w", Num(w / std::max(1.0, minutes)));
    RunScript(ktl_Script_sc_ob_day_process_drawing, self);
    Set(self, "update", ZVRValue::Bool(true));
}

// The shown day's stretches outside school, from the globals as they stand:
// the whole day stands in for a school day only on the axis, so one that
// ends before it starts leaves the whole day outside school.
std::vector<double> OutsideSchoolToday() {
    const SchoolDay school{GlobalNumber("school_start_time_default"), GlobalNumber("school_end_time_default")};
    const ZVRValue list = Global("breaks"_held);
    std::vector<double> breaks;
    const int count = KIND_OF(&list) == KIND_ARRAY ? Length(list) : 0;
    for (int k = 0; k < count; ++k) breaks.push_back(Number(Element(list, k)));
    return OutsideSchool(school.start, school.end, breaks);
}

void HatchOutsideSchool(double w, double h) {
    const SchoolDay school = School();
    double width = w, shift = 0;
    if (SchoolRange()) {
        width = w / ((school.end - school.start) / kMinutesPerDay);
        shift = std::ceil(school.start / kMinutesPerDay * width) + kSchoolShift;
    }
    const std::vector<double> list = OutsideSchoolToday();
    for (size_t i = 0; i + 1 < list.size(); i += 2)
        HatchBand(width * list[i] / kMinutesPerDay - shift, width * (list[i + 1] - list[i]) / kMinutesPerDay, h);
}

void Repaint(CInstance* self) {
    const ZVRValue me = Me(self);
    ForEachInstance(kObjectDayEvent,
                    [](const ZVRValue& box) { SetInstanceVariable(box, "update", ZVRValue::Bool(true)); });
    const double w = Get(me, "w"_held), h = Get(me, "h"_held), days = std::max(1.0, Get(me, "days"_held));
    const double dayW = Get(me, "day_w"_held);
    const ZVRValue controller = FirstOf(kObjectDays);
    const double first = Get(controller, "view_start_date"_held), shown = Get(controller, "days"_held);

    Call(g_Func_surface_set_target, {Field(me, "surface")});
    Call(g_Func_draw_clear, {Global("primary"_held)});
    Call(g_Func_draw_set_colour, {Global("accent"_held)});
    Call(g_Func_draw_set_alpha, {Num(HatchAlpha())});
    for (int i = 0; i < int(days); ++i)
        if (DayOff(first + i)) HatchBand(w / days * i, w / days, h);
    if (shown == 1 && !DayOff(first)) HatchOutsideSchool(w, h);

    Call(g_Func_draw_set_alpha, {Num(1)});
    for (int i = 1; i < int(days); ++i) Call(g_Func_draw_line, {Num(dayW * i), Num(0), Num(dayW * i), Num(h)});
    const double d = GlobalNumber("today") - first;
    if (d >= 0 && d <= shown) {
        const double leg = 2 * GlobalNumber("event_height_max");
        Call(g_Func_draw_triangle,
             {Num(d * dayW), Num(0), Num(d * dayW + leg), Num(0), Num(d * dayW), Num(leg), ZVRValue::Bool(false)});
    }
    Call(g_Func_surface_reset_target, {});
}

void DrawCurrentTime(const ZVRValue& me) {
    const double x = Get(me, "x"_held), y = Get(me, "y"_held), w = Get(me, "w"_held), h = Get(me, "h"_held);
    const ZVRValue now = Call(g_Func_date_current_datetime, {});
    const double f = Number(Call(g_Func_date_get_hour, {now})) / 24 +
                     Number(Call(g_Func_date_get_minute, {now})) / kMinutesPerDay +
                     Number(Call(g_Func_date_get_second, {now})) / (kMinutesPerDay * 60);
    double xn = std::floor(x + w * f);
    if (SchoolRange()) {
        const SchoolDay school = School();
        xn = std::floor(x + w * (f - school.start / kMinutesPerDay) * kMinutesPerDay / (school.end - school.start));
    }
    if (!(x < xn && xn < x + w)) return;
    const double s = GlobalNumber("event_height_max");
    Call(g_Func_draw_line_width, {Num(xn), Num(y), Num(xn), Num(y + h), Num(kMarkerWidth)});
    Call(g_Func_draw_triangle, {Num(xn - s / 2), Num(y - s + 3), Num(xn + s / 2), Num(y - s + 3), Num(xn), Num(y + 1),
                                ZVRValue::Bool(false)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Draw_72) {
    (void)other, (void)argc, (void)args;
    const double rows = RowsHeight();
    const double height = std::min(std::max(rows, Own(self, "h_min"_held)), Own(self, "h_max"_held));
    if (height != Own(self, "h"_held)) {
        Set(self, "h", Num(height));
        RunScript(ktl_Script_sc_rm_calendar_days_arrange_objects, self);
    }
    const double h = Own(self, "h"_held);
    const double total = std::max(rows, h);
    Set(self, "surface_total_h"_held, Num(total));
    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    Put(bar, "h"_held, h);
    Set(self, "draw_y_offset"_held, Num(std::min(std::max(Own(self, "draw_y_offset"_held), h - total), 0.0)));
    if (CInstance* scroll = InstanceOf(bar)) Call(g_Func_event_user, {Num(0)}, scroll);
    KeepSurface(self);
    if (FlagField(self, "update"_held)) Repaint(self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Draw_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue me = Me(self);
    const double x = Own(self, "x"_held), y = Own(self, "y"_held), w = Own(self, "w"_held), h = Own(self, "h"_held);
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(x), Num(y)});
    SetDrawColour(Global("accent"_held));
    Call(g_Func_draw_line, {Num(x), Num(y + h), Num(x + w), Num(y + h)});
    const ZVRValue controller = FirstOf(kObjectDays);
    if (Get(controller, "days"_held) == 1) {
        const ZVRValue school = Field(controller, "toggle_school_id");
        const double labelW = TextWidth("font_button", "Zoom:");
        SetDrawFont(Global("font_button"_held));
        Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
        Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
        Call(g_Func_draw_set_colour, {Global("accent"_held)});
        Call(g_Func_draw_text, {Num(Get(school, "x"_held) - labelW - kZoomGap),
                                Num(Get(school, "y"_held) + Get(school, "h"_held) / 2), Text("Zoom:")});
        Call(g_Func_draw_set_valign, {Num(kAlignTop)});
        SetDrawFont(Global("font_main"_held));
        if (GlobalNumber("today") - Get(controller, "view_start_date"_held) == 0) DrawCurrentTime(me);
    }
    Set(self, "update"_held, ZVRValue::Bool(false));
    return result;
}

// The selected day's column framed 3 px wide down to the room's bottom.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Draw_73) {
    (void)other, (void)argc, (void)args;
    const ZVRValue me = Me(self);
    const double days = Get(me, "days"_held);
    if (!Truthy(Field(me, "show_day_selection")) || !(days > 1)) return result;
    const double idx = std::floor(Get(FirstOf(kObjectPersistent), "view_date"_held) -
                                  Get(FirstOf(kObjectDays), "view_start_date"_held));
    if (idx < 0 || idx >= days) return result;
    const double x = Get(me, "x"_held), y = Get(me, "y"_held), dayW = Get(me, "day_w"_held);
    const double bottom = Number(BuiltinVariable("room_height"_held));
    Call(g_Func_draw_set_colour, {Global("accent"_held)});
    for (int i = -kSelectionFrame; i <= kSelectionFrame; ++i)
        Call(g_Func_draw_rectangle, {Num(x + dayW * idx - i), Num(y - i), Num(x + dayW * (idx + 1) + i),
                                     Num(bottom + i), ZVRValue::Bool(true)});
    return result;
}
