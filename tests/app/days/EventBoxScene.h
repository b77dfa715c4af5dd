// The days room with calendar event boxes made as the program makes them:
// store rows of the data holder turned into boxes by the strip's rebuild,
// under a fixed clock in UTC. Besides: pieces set by hand, the gestures'
// user events sent to every box with the pointer placed and the press
// point set, and counts of the scripts the boxes run when an event changes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/days/EventBoxScripts.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/daysview/DaysRoom.h"

namespace boxscene {

using namespace daysroom;

constexpr int kHolder = 53, kPanel = 7, kGestures = 40;
// 2026-01-01 12:00 UTC, a Thursday; its week starts on Monday 29 December.
constexpr const char* kThursdayNoon = R"({"tz": "UTC0", "clock": 1767268800000000})";

inline ZVRValue Holder() { return First(kHolder); }
inline ZVRValue Strip() { return First(kDaysTop); }

// A shown calendar of the colour, its pieces `height` high (0: as made).
inline ZVRValue ShownCalendar(double colour, double height = 0, bool barsOnly = false) {
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "show", B(true));
    Set(calendar, "color", N(colour));
    Set(calendar, "bars_only", B(barsOnly));
    Set(calendar, "unique_id", Text("mine"));
    Set(calendar, "google", B(false));
    if (height > 0) Set(calendar, "event_height", N(height));
    return calendar;
}

// A store row; dates are whole days.
inline ZVRValue Row(double first, double last, double start, double end, const ZVRValue& calendar,
                    const char* title = "event") {
    return Array({N(first), N(last), N(start), N(end), Text(title), Text(""), calendar, B(false), B(true)});
}

// The calendar rooms' event store emptied and the gesture object, in the
// room just entered.
inline void EmptyHolder() {
    EmptyEventStore();
    if (Count(kGestures) == 0) Make(kGestures);
}

// Enters the days room (1 or 7 days) on today, with an empty store, no
// planned course and a panel that shows nothing; returns the first shown day.
inline double EnterDays(const HarnessFrames& frames, int days) {
    Enter(frames, kRoomDays, days, GlobalNum("today"));
    EmptyHolder();
    frames(1);
    return Num(First(kDays), "view_start_date");
}

// The store replaced and the boxes built from it by the strip, then laid
// out and painted.
inline void Boxes(const HarnessFrames& frames, const ZVRValue& rows) {
    while (Count(kDayEvent) > 0) apptest::Builtin("instance_destroy", {First(kDayEvent)});
    Set(Holder(), "calendar_event", rows);
    tovarin::rt::RunScript(ktl_Object_ob_days_top_Other_10, tovarin::rt::InstanceOf(Strip()));
    frames(2);
}

// A piece of `draw_array`: left x, top y (strip content), width, continues
// before, continues after, and the layout's row and day columns.
inline ZVRValue Piece(double x, double y, double w, bool before = false, bool after = false) {
    return Array({N(x), N(y), N(w), B(before), B(after), N(0), N(0), N(0)});
}

// One of the gestures' user events (11 click, 13 drag start, 14 move,
// 15 drop) sent to every box with the pointer at (mx, my); a drag start
// also sets the press point.
inline void Send(int event, double mx, double my) {
    char actions[256];
    std::snprintf(actions, sizeof actions,
                  R"([{"user_event": {"object": "ob_day_calendar_event", "all": true, "event": %d,)"
                  R"( "mouse_x": %.3f, "mouse_y": %.3f}}])",
                  event, mx, my);
    Harness_Act(actions);
}
inline void Press(double px, double py) {
    Set(First(kGestures), "start_pos_x", N(px));
    Set(First(kGestures), "start_pos_y", N(py));
}
// The pointer placed without any event of the boxes running.
inline void Point(double mx, double my) { Send(0, mx, my); }

// The box built from store row `index`.
inline ZVRValue BoxOfRow(int index) {
    for (int i = 0; i < Count(kDayEvent); ++i)
        if (Num(Find(kDayEvent, i), "calendar_event_index") == index) return Find(kDayEvent, i);
    return N(-4);
}

inline ZVRValue StoreRow(int index) { return tovarin::rt::Element(Get(Holder(), "calendar_event"), index); }
inline double RowValue(int index, int column) { return Number(tovarin::rt::Element(StoreRow(index), column)); }

// Counts of the scripts the boxes run (each still runs the real one), and
// the store row 0 as the calendars' save saw it.
struct Counts {
    int updates = 0, replans = 0, layouts = 0, saves = 0;
    std::vector<double> savedRow;
};
inline Counts g_counts;

template <tovarin::rt::ScriptFn real, int Counts::*field>
ZVRValue& Counted(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++(g_counts.*field);
    return real(self, other, result, argc, args);
}

inline ZVRValue& CountedSave(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_counts.saves;
    g_counts.savedRow.clear();
    for (int c = 0; c < 4; ++c) g_counts.savedRow.push_back(RowValue(0, c));
    return ktl_Script_sc_save_calendars(self, other, result, argc, args);
}

// Holds the counting scripts for a scope.
struct CountScripts {
    CountScripts() {
        g_counts = {};
        tovarin::days::EventBoxScripts scripts;
        scripts.update = Counted<ktl_Script_sc_update_event, &Counts::updates>;
        scripts.replan = Counted<ktl_Script_sc_ai_change, &Counts::replans>;
        scripts.layout = Counted<ktl_Script_sc_ob_day_process_drawing, &Counts::layouts>;
        scripts.save = CountedSave;
        tovarin::days::SetEventBoxScripts(scripts);
    }
    ~CountScripts() { tovarin::days::SetEventBoxScripts({}); }
    CountScripts(const CountScripts&) = delete;
    CountScripts& operator=(const CountScripts&) = delete;
};

}  // namespace boxscene
