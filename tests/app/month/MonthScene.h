// The month room as the month tests build it: entering room 6 through its
// real start, calendar records, store rows and spans, and reads of arrays.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/core/scripts/SceneCalls.h"
#include "tests/app/harness/Harness.h"

namespace monthscene {

using namespace apptest::scene;

constexpr int kCalendar = 8, kCalendarDetails = 7, kCourseDetails = 18, kGestures = 40, kCopy = 47, kSpan = 48,
              kDayWindow = 50, kMonth = 51, kPersistentEvents = 53, kPersistent = 54;

inline ZVRValue Make(int object, const char* layer = "la_10") {
    return apptest::Builtin("instance_create_layer", {N(0), N(0), Text(layer), N(object)});
}
inline void UserEvent(const ZVRValue& who, int event) {
    tovarin::rt::ForEachWith(who, [&](CInstance* i) { tovarin::rt::Call(g_Func_event_user, {N(event)}, i); });
}

// Enters the month room with an empty event store and no planned course.
inline void EnterMonth(const HarnessFrames& frames) {
    apptest::Builtin("room_goto", {N(kRoomMonth)});
    frames(2);
    if (Count(kPersistentEvents) == 0) {
        // The holder's Create loads the account and asks for the room its
        // view file names; the test stays in the month room.
        Make(kPersistentEvents, "la_9");
        New_Room = kRoomChangeNone;
    }
    Set(First(kPersistentEvents), "calendar_event", Array({}));
    Set(First(kPersistentEvents), "earliest_course_date", N(-1));
    Set(First(kPersistentEvents), "latest_course_date", N(-1));
    Set(First(kPersistentEvents), "uninitiated", B(false));
}

// A calendar record, shown unless said otherwise.
inline ZVRValue Calendar(const char* id, bool shown = true, bool google = false) {
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "show", B(shown));
    Set(calendar, "unique_id", Text(id));
    Set(calendar, "google", B(google));
    return calendar;
}

// A store row: start, end, times, title, description, calendar, recover, save.
inline ZVRValue Row(double start, double end, const ZVRValue& calendar, const char* title = "Event", bool save = true) {
    return Array({N(start), N(end), N(600), N(660), Text(title), Text(""), calendar, N(0), B(save)});
}

// The event store's holder (made when the run has none yet) given the rows.
inline void SetStore(const ZVRValue& rows) { Set(First(kPersistentEvents), "calendar_event", rows); }

// The grid spans (not the copies) by their store row.
inline ZVRValue SpanOfRow(int row) {
    for (int i = 0; i < Count(kSpan); ++i) {
        const ZVRValue span = Find(kSpan, i);
        if (Number(tovarin::rt::BuiltinVariable("object_index", tovarin::rt::InstanceOf(span))) == kSpan &&
            Num(span, "calendar_event_index") == row)
            return span;
    }
    return N(-4);
}

struct Counts {
    int replans = 0, layouts = 0;
};
inline Counts g_counts;

inline ZVRValue& CountReplan(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_counts.replans;
    return ktl_Script_sc_ai_free_time(self, other, result, argc, args);
}
inline ZVRValue& CountLayout(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_counts.layouts;
    return ktl_Script_sc_ob_month_process_drawing(self, other, result, argc, args);
}

// Counts the free-time pass (a full re-plan) and the month layout of
// `sc_ai_change`, leaving both to the real routines.
struct CountingScope {
    CountingScope() { g_counts = {}; }
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.freeTime = CountReplan;
        hooks.monthLayout = CountLayout;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

}  // namespace monthscene

namespace monthscene {

// The pointer where `mouse_x`/`mouse_y` read the room point, one frame on.
inline void Pointer(double x, double y) {
    Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}, {\"steps\": 1}]");
}

// Runs an event routine of an instance.
inline void RunEvent(tovarin::rt::ScriptFn routine, const ZVRValue& who) {
    tovarin::rt::ForEachWith(who, [&](CInstance* i) { tovarin::rt::RunScript(routine, i); });
}

// Value k of segment i of a span's table.
inline double Seg(const ZVRValue& span, int i, int k) {
    return Number(Element(Element(Get(span, "draw_array"), i), k), -999);
}

// The day window opened over a cell, as the month view's click opens it.
inline ZVRValue OpenWindow(int cell) {
    const ZVRValue month = First(kMonth), window = First(kDayWindow);
    const double cw = Num(month, "w") / 7, ch = Num(month, "h") / 6;
    const double top = Num(month, "y") + ch * (cell / 7);
    const double band = Number(Global("height_mid"));
    Set(month, "show_more", N(cell));
    Set(window, "visible", B(true));
    Set(window, "x", N(Num(month, "x") + cw * (cell % 7) - 5));
    Set(window, "y", N(top - band + 7));
    Set(window, "y_start", N(top - band + 7));
    Set(window, "w", N(cw + 10));
    Set(window, "h", N(ch + 40));
    Set(window, "title", Text("12"));
    Set(window, "color", Global("primary_inverse"));
    return window;
}

}  // namespace monthscene
