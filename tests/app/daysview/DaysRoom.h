// The days, month and year rooms entered as the program enters them, with
// the reads the controller and layout tests make: dates as day numbers, text widths in a named font, and the header
// controls' boxes.
#pragma once

#include <cstdio>
#include <string>

#include "app/core/LocalDate.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/daysview/DaysScene.h"
#include "tests/app/harness/Harness.h"

namespace daysroom {

using namespace daysscene;

constexpr int kSidebar = 6, kPersistent = 54, kViewPicker = 71, kYear = 75, kTaskList = 17, kCourseBlock = 26;

inline double GlobalNum(const char* name) { return Number(tovarin::rt::Global(name), -999); }
using tovarin::rt::Truthy;

// The day number of a calendar date, as the views keep their days.
inline double LocalDate(int y, int m, int d) { return tovarin::core::LocalDayNumber({y, m, d}); }

// Enters a calendar room with the shown days and the date navigated to.
inline void Enter(const HarnessFrames& frames, int room, int days, double viewDate) {
    Set(First(kPersistent), "days", N(days));
    Set(First(kPersistent), "view_date", N(viewDate));
    apptest::Builtin("room_goto", {N(room)});
    frames(2);
}

// The calendar rooms' event store, object 53.
constexpr int kEventStoreHolder = 53;

// The event store of the room just entered (made when there is none) holding
// no calendar event and no course dates.
inline void EmptyEventStore() {
    if (Count(kEventStoreHolder) == 0) {
        // The holder's Create loads the account and asks for the room its
        // view file names; the test stays in the room it entered.
        apptest::Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(kEventStoreHolder)});
        New_Room = kRoomChangeNone;
    }
    const ZVRValue holder = First(kEventStoreHolder);
    Set(holder, "calendar_event", Array({}));
    Set(holder, "earliest_course_date", N(-1));
    Set(holder, "latest_course_date", N(-1));
    Set(holder, "uninitiated", B(false));
}

inline double Width(const char* font, const std::string& text) {
    apptest::Builtin("draw_set_font", {tovarin::rt::Global(font)});
    const double w = Number(apptest::Builtin("string_width", {Text(text)}));
    apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
    return w;
}

// A date as "2026-09-07", read back with the date built-ins.
inline std::string DateText(double date) {
    const tovarin::core::LocalDate day = tovarin::core::LocalDateOf(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

inline ZVRValue Control(const ZVRValue& owner, const char* name) { return Get(owner, name); }

}  // namespace daysroom
