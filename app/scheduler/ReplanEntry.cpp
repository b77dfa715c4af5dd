// `sc_ai_change`: the one way the plan changes. It recomputes what its
// arguments ask for (free time, the distribution of every course), saves the
// courses when work moved, and rebuilds the open view's course-work objects.
#include "app/scheduler/ReplanEntry.h"
#include "app/core/DirectCalls.h"

#include <cmath>

#include "app/core/AppIndices.h"
#include "app/scheduler/KeptMonthChips.h"
#include "app/scheduler/OwedRows.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/ReplanValues.h"

using namespace tovarin::replan;
using tovarin::rt::RunScript;

namespace {

ReplanHooks& Hooks() {
    static ReplanHooks hooks;
    return hooks;
}

FormerCatchUp*& FormerSlot() {
    static FormerCatchUp* former = nullptr;
    return former;
}

// Lends the replaced catch-up list while it lives.
class LendFormer {
public:
    explicit LendFormer(FormerCatchUp* former) : m_before(FormerSlot()) { FormerSlot() = former; }
    ~LendFormer() { FormerSlot() = m_before; }
    LendFormer(const LendFormer&) = delete;
    LendFormer& operator=(const LendFormer&) = delete;

private:
    FormerCatchUp* m_before;
};

void Run(tovarin::rt::ScriptFn script, CInstance* self) {
    if (script) RunScript(script, self);
}

// The year view's pass over the new plan, and its redraw.
void RedoYear(const ReplanHooks& hooks, CInstance* self) {
    Run(hooks.yearLayout, self);
    tovarin::rt::ForEachInstance(kObjectYear, [](const ZVRValue& y) { Put(y, "update", Bool(true)); });
}

void ShowStrings(bool value) {
    tovarin::rt::ForEachInstance(kObjectDaysBottom, [&](const ZVRValue& b) { Put(b, "show_string", Bool(value)); });
}

void SchedulingError() {
    if (tovarin::rt::InstanceExists(Num(kObjectWindowStatement))) return;
    const ZVRValue statement =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)});
    Put(statement, "title", Text("Scheduling error"));
    Put(statement, "text", Text("One or more courses have no available free time in which to be scheduled"));
}

// Copies a distributed course's planned days into its rows. A row the
// distribution left without a day gets none (-1), so no stale day is saved
// or shown, and the user is told, as for a course whose rows the manual
// search could place only on the horizon's last day.
void CopyPlannedDays(const ZVRValue& course) {
    ZVRValue content = Get(course, names::kCourseContent);
    const ZVRValue dates = Get(course, names::kCourseAiDates);
    bool unplanned = false, wrote = false;
    for (int j = 0; j < Length(content); ++j) {
        tovarin::scheduler::FetchRowsAhead(content, j, 11);
        // A row the plan skipped while dating a later one reads 0.
        double day = j < Length(dates) ? At(dates, j) : NaN();
        if (std::isnan(day) || Le(day, 0)) {
            day = -1;
            unplanned = true;
        }
        // A row that already holds its day is left as it is.
        if (tovarin::scheduler::Holds(tovarin::scheduler::ElementIn(content, j), 11, day)) continue;
        ZVRValue row = Element(content, j);
        tovarin::rt::SetElement(row, 11, Num(day));
        tovarin::rt::SetElement(content, j, row);
        wrote = true;
    }
    // Storing the rows unchanged would still mark them as changed, and the
    // passes that keep a course's plan while its rows stay unchanged would
    // plan it again.
    if (wrote) Put(course, names::kCourseContent, content);
    if (unplanned || tovarin::rt::Truthy(Get(course, names::kSchedulingError))) SchedulingError();
}

}  // namespace

namespace tovarin::replan {

void SetReplanHooks(const ReplanHooks& hooks) { Hooks() = hooks; }
const ReplanHooks& GetReplanHooks() { return Hooks(); }
FormerCatchUp* LentFormerCatchUp() { return FormerSlot(); }

}  // namespace tovarin::replan

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_change) {
    (void)other;
    const bool freeTime = tovarin::rt::Truthy(tovarin::rt::Argument(argc, args, 0));
    const bool redistribute = tovarin::rt::Truthy(tovarin::rt::Argument(argc, args, 1));
    const ReplanHooks& hooks = Hooks();
    const ZVRValue controller = First(kObjectPersistent);
    tovarin::rt::SetAlarm(tovarin::rt::InstanceOf(controller), 6, 10);

    if (freeTime)
        Run(hooks.freeTime, self);
    else if (redistribute)
        Run(hooks.timeLeft, self);

    Call(g_Func_instance_destroy, {Num(kObjectDayCourseEvent)}, self);
    // The month chips the new plan makes again in place are kept.
    tovarin::replan::KeepMonthChips();
    // The replaced list stays held here (and so alive) until the re-plan ends.
    FormerCatchUp former;
    if (redistribute) {
        former.list = Get(controller, names::kListOfTasksToGetBackOnTrack);
        Put(controller, names::kListOfTasksToGetBackOnTrack, tovarin::rt::Array({}));
    }

    const ZVRValue events = First(kObjectPersistentEvents);
    const double earliest = Real(Get(events, names::kEarliestCourseDate));
    const double latest = Real(Get(events, names::kLatestCourseDate));
    const double room = CurrentRoom();
    if (!tovarin::rt::InstanceOf(events) || Eq(earliest, -1) || Eq(latest, -1)) {
        tovarin::replan::DropKeptMonthChips();
        ShowStrings(false);
        // The month grid, the days view and the year view still need their
        // pass for the calendar events (the year's counts follow its year).
        if (Eq(room, kRoomMonth)) Run(hooks.monthLayout, self);
        if (Eq(room, kRoomDays)) Run(hooks.daysLayout, self);
        if (Eq(room, kRoomYear)) RedoYear(hooks, self);
        return result;
    }

    if (redistribute) {
        const LendFormer lend(&former);
        const ZVRValue selector = First(kObjectSidebar);
        for (int r = 0; r < Length(Get(selector, names::kList)); ++r) {
            const ZVRValue course = Element(Element(Get(selector, names::kList), r), 2);
            CInstance* target = tovarin::rt::InstanceOf(course);
            if (!target || ObjectOf(course) != kObjectCourse) continue;
            const bool automatic = tovarin::rt::TextOf(Get(course, names::kScheduleType)) == "automatic";
            // The rows of the plan the distribution owes are settled once
            // the catch-up pass has written its own.
            const tovarin::scheduler::OwedRows owed(target);
            Run(automatic ? hooks.automatic : hooks.manual, target);
            CopyPlannedDays(course);
            RunScript(ktl_Script_sc_ai_get_back_on_track, target);
        }
        RunScript(ktl_Script_sc_ai_set_times, self);
        Run(hooks.saveCourses, self);
    }

    std::vector<CInstance*> courses;
    tovarin::rt::ForEachInstance(kObjectCourse, [&](const ZVRValue& c) {
        if (CInstance* target = tovarin::rt::InstanceOf(c)) courses.push_back(target);
    });
    for (CInstance* course : courses) RunScript(ktl_Script_sc_ai_add_course_events, course);
    tovarin::replan::DropKeptMonthChips();

    if (Eq(room, kRoomDays)) {
        Run(hooks.daysLayout, self);
    } else if (Eq(room, kRoomMonth)) {
        Run(hooks.monthLayout, self);
    } else if (Eq(room, kRoomYear)) {
        RedoYear(hooks, self);
    }

    // The days view's strip tells of the free time only when work is planned on its first day.
    const double firstDay = Real(Get(First(kObjectDays), "view_start_date"));
    tovarin::rt::ForEachInstance(kObjectDaysBottom, [&](const ZVRValue& strip) {
        Put(strip, "show_string", Bool(false));
        for (CInstance* course : courses) {
            const ZVRValue content = Get(tovarin::rt::BuiltinVariable("id", course), "course_content");
            for (int j = 0; j < Length(content); ++j)
                if (Eq(At(Element(content, j), 11), firstDay)) {
                    Put(strip, "show_string", Bool(true));
                    return;
                }
        }
    });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_change)
