// The year room as the year tests build it: entering room 7 through its real
// start on a shown date, course and calendar records placed in the sidebar,
// store rows, and the slot of a local date in the view's arrays.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/scheduler/ReplanEntry.h"
#include "tests/app/core/scripts/SceneCalls.h"
#include "tests/app/harness/Harness.h"

namespace yearscene {

using namespace apptest::scene;
using tovarin::core::LocalDate;
using tovarin::core::LocalDayNumber;
using tovarin::rt::Truthy;

constexpr int kSidebar = 6, kCalendar = 8, kCourse = 20, kPersistentEvents = 53, kPersistent = 54, kPrint = 55,
              kWindow = 74, kStatement = 73, kYear = 75;

inline ZVRValue Make(int object, const char* layer = "la_10") {
    return apptest::Builtin("instance_create_layer", {N(0), N(0), Text(layer), N(object)});
}
inline double Day(int y, int m, int d) { return LocalDayNumber({y, m, d}); }
inline double Room() { return Number(tovarin::rt::BuiltinVariable("room"), -1); }

// Enters the year room showing the date, with an empty event store and no
// course; the holder's own start (which loads the account) is kept out.
inline void EnterYear(const HarnessFrames& frames, double viewDate) {
    if (Count(kPersistentEvents) == 0) Make(kPersistentEvents, "la_9");
    Set(First(kPersistentEvents), "calendar_event", Array({}));
    Set(First(kPersistentEvents), "uninitiated", B(false));
    Set(First(kPersistent), "view_date", N(viewDate));
    apptest::Builtin("room_goto", {N(kRoomYear)});
    frames(2);
}

// A course record over [start, end], shown unless said otherwise.
inline ZVRValue Course(double start, double end, bool shown = true) {
    const ZVRValue course = Make(kCourse);
    Set(course, "course_start", N(start));
    Set(course, "course_end", N(end));
    Set(course, "show", B(shown));
    return course;
}

inline ZVRValue Calendar(bool shown = true) {
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "show", B(shown));
    return calendar;
}

// The sidebar's rows show the records in this order.
inline void SidebarShows(const std::vector<ZVRValue>& records) {
    ZVRValue list = Array({});
    for (size_t i = 0; i < records.size(); ++i) tovarin::rt::SetElement(list, int(i), Array({N(0), N(0), records[i]}));
    Set(First(kSidebar), "list", list);
}

// A store row over [start, end] of the calendar.
inline ZVRValue Row(double start, double end, const ZVRValue& calendar) {
    return Array({N(start), N(end), N(600), N(660), Text("Event"), Text(""), calendar, N(0), B(true)});
}

// A signed-in account, so that the view file has a folder ("ann@x.org").
inline void SignIn() {
    tovarin::rt::SetGlobal("accounts",
                           Array({Array({B(false), Text("Ann"), B(false), Text("ann@x.org"), Text("pw"), B(false)})}));
}

// Counts the re-plans that reach the year room (each ends in the year's
// pass through the re-planning's hook), leaving the pass to run.
inline int g_replans = 0;
inline ZVRValue& CountYearReplan(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_replans;
    return ktl_Script_sc_ob_year_process_drawing(self, other, result, argc, args);
}
struct CountingReplans {
    CountingReplans() { g_replans = 0; }
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.yearLayout = CountYearReplan;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

inline void RunFill() { apptest::Script(ktl_Script_sc_ob_year_process_drawing); }

// The slot of a day in the view's arrays.
inline int Slot(double day) { return int(day - Num(First(kYear), "view_start_date")); }
inline double Fill1(double day) { return Number(Element(Get(First(kYear), "calendar_fill_1"), Slot(day)), -999); }
inline double Fill2(double day) { return Number(Element(Get(First(kYear), "calendar_fill_2"), Slot(day)), -999); }
// The lane entries of a day, as numbers (-1 free).
inline std::vector<double> Lanes(double day) {
    const ZVRValue lanes = Element(Get(First(kYear), "calendar_fill"), Slot(day));
    std::vector<double> out;
    for (int j = 0; j < Length(lanes); ++j) out.push_back(Number(Element(lanes, j), -999));
    return out;
}

}  // namespace yearscene
