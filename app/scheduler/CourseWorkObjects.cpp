// `sc_ai_add_course_events`: one course's plan as the objects the open
// calendar view shows. The days view gets a block on each assignment's
// planned day and, before it, a partial block for each earlier day of its
// work; the month view gets a chip on the planned day (one
// the re-plan kept when it is the same). A drag in progress is
// handed on to the new object of the dragged assignment.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/scheduler/KeptMonthChips.h"
#include "app/scheduler/ReplanValues.h"
#include "runtime/core/values/Array.h"

using namespace tovarin::replan;
using tovarin::rt::Global;
using tovarin::rt::TextOf;

namespace {

ZVRValue Create(int object) { return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(object)}); }

std::string DurationText(CInstance* self, double minutes) {
    return TextOf(tovarin::rt::RunScript(ktl_Script_sc_time_duration_to_text, self, {Num(std::floor(minutes))}));
}

std::string WholeText(double v) { return TextOf(Call(g_Func_string, {Num(v)})); }

// Wraps the block's description and sizes it from its lines.
void LayOut(const ZVRValue& block, double height) {
    CInstance* target = tovarin::rt::InstanceOf(block);
    if (!target) return;
    tovarin::rt::RunScript(ktl_Script_sc_text_multiline, target,
                           {Get(block, "description"), Num(Real(Get(block, "w")) - 10), Bool(true)});
    const ZVRValue line = Get(block, "line");
    const int lines = Length(line);
    if (lines > 0 && !(lines == 1 && TextOf(Element(Element(line, 0), 0)).empty()))
        height += lines * Real(Global("event_height_max"_held)) + 5;
    Put(block, "h", Num(height));
    if (!Eq(Real(Get(block, "h_old")), height)) Put(block, "h_old", Num(height));
}

// Read from every course at each re-plan.
const tovarin::rt::FieldName kAiDates("course_ai_dates"), kContent("course_content"), kAiPercents("course_ai_percents"),
    kAiPercentsDay("course_ai_percents_day"), kAiPercentsTime("course_ai_percents_time"), kOrder("order"),
    kShow("show");

// Whether the global `course_drag` holds an empty array, read in place: it
// does between drags, and every course's chips ask.
bool NoDrag() {
    static const tovarin::rt::FieldName kCourseDrag("course_drag");
    bool builtin = false;
    if (!g_pGlobal || kCourseDrag.Slot(false, &builtin) < 0 || builtin) return false;
    const RValue* drag = tovarin::rt::OwnField(reinterpret_cast<CInstance*>(g_pGlobal), kCourseDrag);
    return drag && KIND_OF(drag) == KIND_ARRAY && (!drag->pRefArray || drag->pRefArray->m_length < 1);
}

// The dragged assignment's new object takes the drag over.
void HandOverDrag(const ZVRValue& object, const ZVRValue& course, int row) {
    if (NoDrag()) return;
    const ZVRValue drag = Global("course_drag"_held);
    if (Length(drag) < 1) return;
    if (Eq(Real(Element(drag, 0)), Real(course)) && Eq(Real(Element(drag, 1)), row)) {
        Put(object, "change", Bool(true));
        tovarin::rt::SetGlobal("course_drag", tovarin::rt::Array({}));
    }
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_add_course_events) {
    (void)other, (void)argc, (void)args;
    const ZVRValue course = Me(self);
    // The course's own variables through held names, while its id still
    // names it as an instance's id (the by-id read would then reach this
    // same instance; a smaller number names an object's instances).
    constexpr double kFirstInstanceId = 100000;
    CInstance* const me =
        self && tovarin::rt::IdOf(self) >= kFirstInstanceId && tovarin::rt::InstanceOf(course) == self ? self : nullptr;
    const auto own = [&](const tovarin::rt::FieldName& name) {
        return me ? tovarin::rt::FieldOf(me, name) : Get(course, name.Text());
    };
    const ZVRValue dates = own(kAiDates);
    const ZVRValue content = own(kContent);
    const ZVRValue percents = own(kAiPercents);
    const ZVRValue percentDays = own(kAiPercentsDay);
    const ZVRValue percentTimes = own(kAiPercentsTime);
    const double order = Real(own(kOrder));
    const bool shown = tovarin::rt::Truthy(own(kShow));
    const double room = CurrentRoom();
    const ZVRValue days = First(kObjectDays);
    const double dayFirst = Real(Get(days, "view_start_date"));
    const double dayCount = Real(Get(days, "days"));
    const double monthFirst = Real(Get(First(kObjectMonth), "view_start_date"));
    const bool dueDatesOnly = tovarin::rt::Truthy(Global("only_due_dates_in_day_view"_held));
    const double heightMid = Real(Global("height_mid"_held));
    const double lineHeight = Real(Global("event_height_max"_held));

    // Reading a row of an unset array reports an error, which a row skipped
    // unread would not.
    bool readable = true;
    for (const ZVRValue* array : {&content, &percents, &percentDays, &percentTimes})
        readable = readable && KIND_OF(array) != KIND_UNSET;
    double previousDay = -1, stacking = -1;
    for (int i = 0; i < Length(dates); ++i) {
        if (!shown) continue;
        const double due = At(dates, i);
        // The month view shows the chips of its six weeks only: a row due
        // outside them is not read any further.
        if (Eq(room, kRoomMonth) && !(Le(monthFirst, due) && Lt(due, monthFirst + 42)) && readable &&
            KIND_OF(&tovarin::scheduler::ElementIn(content, i)) != KIND_UNSET)
            continue;
        // The row read in place; the days view, which runs scripts while it
        // uses the row, takes a copy of it first.
        const ZVRValue& rowIn = tovarin::scheduler::ElementIn(content, i);
        const ZVRValue title = tovarin::scheduler::ElementIn(rowIn, 0);
        const double estimate = At(rowIn, 2);
        // Only the days view shows a row's daily shares; elsewhere they are
        // read only when one of the arrays is unset, for the report that read gives.
        const bool shares = Eq(room, kRoomDays) || !readable;
        const ZVRValue fractions = shares ? Element(percents, i) : ZVRValue{},
                       pieceDays = shares ? Element(percentDays, i) : ZVRValue{},
                       pieceTimes = shares ? Element(percentTimes, i) : ZVRValue{};
        if (Eq(room, kRoomDays)) {
            const ZVRValue row = rowIn;
            if (!dueDatesOnly) {
                double lastShown = -1;
                const int pieces = Length(pieceDays);
                for (int j = 0; j < pieces; ++j) {
                    const double day = At(pieceDays, j);
                    if (j + 1 < pieces && Eq(At(pieceDays, j + 1), day)) continue;
                    if (Eq(day, due) || Eq(day, lastShown)) continue;
                    const double fraction = At(fractions, j);
                    if (!(Ge(fraction * 100, 1) && Le(fraction * 100, 100))) continue;
                    if (!(Le(dayFirst, day) && Lt(day, dayFirst + dayCount))) continue;
                    const ZVRValue block = Create(kObjectDayCourseEventPartial);
                    const double minutes = At(pieceTimes, j);
                    Put(block, "start_date", Num(day));
                    Put(block, "time_weight", Num(fraction * estimate));
                    Put(block, "percent", Num(fraction));
                    Put(block, "first", Bool(Eq(day, At(pieceDays, 0))));
                    Put(block, "title", title);
                    Put(block, "time_to_spend", Num(minutes));
                    Put(block, "description",
                        Text("Complete up to " + WholeText(std::floor(fraction * 100)) + "% of " + TextOf(title) +
                             "\n~" + DurationText(self, minutes)));
                    Put(block, "ds_progress_string", Element(row, 5));
                    Put(block, "course", course);
                    Put(block, "course_item", Num(i));
                    Put(block, "item_occurence", Num(j));
                    LayOut(block, heightMid + 10);
                    lastShown = day;
                }
            }
            if (!(Le(dayFirst, due) && Lt(due, dayFirst + dayCount))) continue;
            if (Eq(previousDay, -1)) previousDay = due;
            if (!Eq(due, previousDay)) {
                previousDay = due;
                stacking = 0;
            } else {
                stacking += 1;
            }
            const ZVRValue block = Create(kObjectDayCourseEvent);
            const double minutes = At(pieceTimes, Length(pieceTimes) - 1);
            const std::string description = TextOf(Element(row, 1));
            std::string duration = DurationText(self, minutes);
            if (duration.empty()) duration = "less than a minute";
            Put(block, "start_date", Num(due));
            Put(block, "time_weight", Num(At(fractions, 0) * estimate));
            Put(block, "title", title);
            Put(block, "time_to_spend", Num(minutes));
            Put(block, "description", Text(description + (description.empty() ? "" : "\n") + "~" + duration));
            Put(block, "course", course);
            Put(block, "course_item", Num(i));
            Put(block, "item_occurence", Num(0));
            Put(block, "draw_order", Num(stacking - 100 * order));
            const ZVRValue tasks = Get(block, "tasks_id");
            double height = heightMid + 10;
            if (CInstance* list = tovarin::rt::InstanceOf(tasks)) {
                Put(tasks, "ds_list_string", Element(row, 10));
                Put(tasks, "ds_progress_string", Element(row, 5));
                Put(tasks, "w", Num(Real(Get(block, "w")) - 10));
                Call(g_Func_event_user, {Num(2)}, list);
                Call(g_Func_event_user, {Num(1)}, list);
                height += Real(Get(tasks, "h"));
            }
            if (!Eq(At(row, 9), -1)) height += lineHeight;
            LayOut(block, height);
            HandOverDrag(block, course, i);
        } else if (Eq(room, kRoomMonth)) {
            if (!(Le(monthFirst, due) && Lt(due, monthFirst + 42))) continue;
            const TakenChip chip = TakeMonthChip(course, i, due, title);
            // Written straight into the chip: a month holds dozens of them.
            // A renewed chip has them already.
            if (!chip.renewed) {
                CInstance* made = tovarin::rt::InstanceOf(chip.id);
                tovarin::rt::SetField(made, "start_date", Num(due));
                tovarin::rt::SetField(made, "title", title);
                tovarin::rt::SetField(made, "course", course);
                tovarin::rt::SetField(made, "course_item", Num(i));
            }
            HandOverDrag(chip.id, course, i);
        }
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_add_course_events)
