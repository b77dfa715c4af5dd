// The days view's objects as the layout passes read them, built inside a
// harness run: the controller with its sort table and masks, both panels,
// calendar records at sidebar positions and event boxes.
#pragma once

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/core/scripts/SceneCalls.h"

namespace daysscene {

using namespace apptest::scene;

constexpr int kCalendar = 8, kCourse = 20, kDayEvent = 24, kDaysBottom = 27, kDaysTop = 28, kDays = 29, kMonthChip = 49,
              kMonth = 51;
constexpr double kS = 46000;  // the first shown day

inline ZVRValue Make(int object) {
    return apptest::Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(object)});
}

struct DaysView {
    ZVRValue days, top, bottom;
};

// The controller and its panels (the room's own when it has them), a sort
// table; `days` 1 or 7, the panel `width` wide.
inline DaysView MakeDaysView(int days, double width, bool wholeDay = false) {
    DaysView view;
    view.days = Count(kDays) > 0 ? First(kDays) : Make(kDays);
    Set(view.days, "days", N(days));
    Set(view.days, "view_start_date", N(kS));
    Set(view.days, "event_list", apptest::Builtin("ds_grid_create", {N(2), N(0)}));
    Set(view.days, "calendar_fill", Array({}));
    view.top = Count(kDaysTop) > 0 ? First(kDaysTop) : Make(kDaysTop);
    view.bottom = Count(kDaysBottom) > 0 ? First(kDaysBottom) : Make(kDaysBottom);
    Set(view.top, "w", N(width));
    Set(view.top, "minute_w", N(wholeDay ? width / (days * 1440) : width / (960 - 540)));
    tovarin::rt::SetGlobal("day_display_type", Text(wholeDay ? "24" : "school"));
    for (const ZVRValue& who : {view.days, view.top, view.bottom}) Set(who, "update", B(false));
    return view;
}

// A calendar record at a sidebar position, drawn with one or two rows.
inline ZVRValue Calendar(double order, bool oneRow = false) {
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "order", N(order));
    Set(calendar, "bars_only", B(oneRow));
    Set(calendar, "event_height", Get(calendar, oneRow ? "event_height_bar" : "event_height_original"));
    return calendar;
}

// An event box of the days view; days are offsets from the first shown day.
inline ZVRValue EventBox(const ZVRValue& calendar, double first, double last, const char* title, double start = 600,
                         double end = 660) {
    const ZVRValue box = Make(kDayEvent);
    Set(box, "start_date", N(kS + first));
    Set(box, "end_date", N(kS + last));
    Set(box, "start_time", N(start));
    Set(box, "end_time", N(end));
    Set(box, "title", Text(title));
    Set(box, "calendar", calendar);
    return box;
}

inline void RunPass() { apptest::Script(ktl_Script_sc_ob_day_process_drawing); }

// The numbers of an array (of numbers or of number arrays), flattened.
inline std::vector<double> Flat(const ZVRValue& value) {
    std::vector<double> out;
    if (KIND_OF(&value) != KIND_ARRAY) {
        out.push_back(Number(value, -999));
        return out;
    }
    for (int i = 0; i < Length(value); ++i)
        for (double v : Flat(Element(value, i))) out.push_back(v);
    return out;
}

}  // namespace daysscene
