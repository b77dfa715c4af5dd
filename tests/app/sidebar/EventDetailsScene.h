// The event details panel's surroundings inside a harness run: the days or
// month room entered, the event store holder, the two built-in calendars
// and event boxes carrying the fields the panel reads, the panel opened as a
// box's click opens it, and the pointer placed for the events that read it.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "app/core/ScreenHooks.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/daysview/DaysRoom.h"

namespace detailsscene {

using namespace daysroom;
using tovarin::rt::SetGlobal;

constexpr int kPanel = 7, kEventsHolder = 53, kMonthItem = 48, kMonthDayWindow = 50, kTextLine = 64, kMultiline = 66,
              kTimePicker = 67, kCheckbox = 10, kGestures = 40;
constexpr double kNone = -4;

inline ZVRValue Panel() { return First(kPanel); }
inline ZVRValue Holder() { return First(kEventsHolder); }
inline ZVRValue Impactful() { return tovarin::rt::Global("impactful_id"); }
inline ZVRValue Neutral() { return tovarin::rt::Global("neutral_id"); }
inline ZVRValue Child(const char* name) { return Get(Panel(), name); }
inline bool Alive(const ZVRValue& who) { return Truthy(apptest::Builtin("instance_exists", {who})); }

// The pointer at (x, y) as the next frames read it.
inline void Pointer(double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + R"(]}, {"steps": 1}])");
}

// Runs user event n of the instance now (with the pointer where it is).
inline void UserEvent(const ZVRValue& who, int n) {
    if (CInstance* instance = tovarin::rt::InstanceOf(who)) tovarin::rt::Call(g_Func_event_user, {N(n)}, instance);
}

// The room entered with the shown week from kS (or from the date navigated
// to), an empty store and the panel closed.
inline void EnterRoom(const HarnessFrames& frames, int room, int days = 7, bool fromKS = true) {
    Enter(frames, room, days, LocalDate(2026, 9, 10));
    if (room == kRoomDays && fromKS) Set(First(kDays), "view_start_date", N(kS));
    EmptyEventStore();
}

// A view object of the open room with its store row; the box's only drawn
// piece at (px, py) relative to the strip, pw wide.
struct EventSpec {
    double start = 780, end = 840;  // 13:00-14:00
    const char* title = "Lab";
    const char* description = "";
    ZVRValue calendar;
    bool readonly = false;
    double px = 100, py = 10, pw = 120;
    int object = kDayEvent;
};

inline ZVRValue MakeEvent(const EventSpec& spec) {
    const ZVRValue box = Make(spec.object);
    ZVRValue store = Get(Holder(), "calendar_event");
    const int index = Length(store);
    Set(box, "start_date", N(kS + 2));
    Set(box, "end_date", N(kS + 2));
    Set(box, "start_time", N(spec.start));
    Set(box, "end_time", N(spec.end));
    Set(box, "title", Text(spec.title));
    Set(box, "description", Text(spec.description));
    Set(box, "calendar", spec.calendar);
    Set(box, "recover", B(false));
    Set(box, "save", B(true));
    Set(box, "calendar_event_index", N(index));
    Set(box, "readonly", B(spec.readonly));
    Set(box, "link_id", N(kNone));
    Set(box, "indent", N(spec.object == kMonthItem ? 10 : 0));
    Set(box, "draw_array",
        Array(
            {Array({N(spec.px), N(spec.py), N(spec.pw), N(0), B(false)}), Array({N(-1), N(0), N(0), N(0), B(false)})}));
    tovarin::rt::RunScript(ktl_Script_sc_update_event, tovarin::rt::InstanceOf(box));
    return box;
}

// Opens the panel on the box as its click does, with the pointer at (x, y),
// and runs the frame in which Alarm 0 places it.
inline void Open(const HarnessFrames& frames, const ZVRValue& box, double x, double y) {
    Pointer(x, y);
    Set(Panel(), "active_event", box);
    Set(Panel(), "draw_array", N(0));
    UserEvent(Panel(), 2);
    frames(1);
}

inline ZVRValue Row(int index) { return Element(Get(Holder(), "calendar_event"), index); }
inline int Rows() { return Length(Get(Holder(), "calendar_event")); }

// Who is signed in: a student (in his own account unless a teacher works in
// it) with permissions 5 ("No School" events) and 6 (notes), or a teacher.
struct Who {
    bool student = false, five = true, six = true, teacherInside = false;
};
inline void SignIn(const Who& who) {
    SetGlobal("accounts",
              Array({Array({B(false), Text("Ann"), B(who.student), Text("ann@x.org"), Text("pw"), B(false)})}));
    SetGlobal("loaded_student_from_teacher", B(who.teacherInside));
    ZVRValue permissions = Array({});
    for (int i = 0; i < 10; ++i) tovarin::rt::SetElement(permissions, i, B(true));
    tovarin::rt::SetElement(permissions, 5, B(who.five));
    tovarin::rt::SetElement(permissions, 6, B(who.six));
    SetGlobal("permissions", permissions);
}

// Counts of the days view's layout passes and of the re-plans that compute
// the free time anew (every sc_ai_change in the days room runs the first,
// one with its first argument true also the second), while alive.
struct Counted {
    int layouts = 0, replans = 0;
};
inline Counted& Counts() {
    static Counted counts;
    return counts;
}
inline ZVRValue& CountedLayout(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++Counts().layouts;
    return ktl_Script_sc_ob_day_process_drawing(self, other, result, argc, args);
}
inline ZVRValue& CountedFreeTime(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++Counts().replans;
    return ktl_Script_sc_ai_free_time(self, other, result, argc, args);
}
struct CountChanges {
    CountChanges() { Counts() = {}; }
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks = tovarin::core::StartReplanHooks();
        hooks.daysLayout = CountedLayout;
        hooks.freeTime = CountedFreeTime;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

}  // namespace detailsscene
