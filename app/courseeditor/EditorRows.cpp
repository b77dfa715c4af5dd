// The course editor's rows: saving them into the course record (user event
// 0), inserting one (1), deleting the selected one (2) and building every
// row's widgets again from `list` (3).
//
// Invariants: after each of these events the six widget arrays hold one
// live widget per row of `list`, and no widget the editor made before is
// left behind, asleep or awake.
#include <algorithm>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

// Keeps the course editor's row data and its widgets in step, and moves what the widgets show into
// the course record. `list` and `dropdown` (one detail height per row) run parallel to the six
// widget arrays, so index i means the same row in all eight. Inserting grows all eight at one
// index; deleting shortens `list` and `dropdown`, then raises the build event, which destroys the
// old widgets by their ids and makes a new set. Saving fills the course's `course_content` and
// leaves the editor's own `list` as it was.
constexpr double kBelowRoom = 100;
constexpr double kTimeMin = 5, kTimeMax = 600, kTimeStep = 5;
// 0 is a legal mark, and MakeCounter pairs it with `zero_is_not_graded`; a time starts at 5
// instead.
constexpr double kMarkMin = 0, kMarkMax = 100;
constexpr double kCounterLines = 5;
constexpr double kNameInset = 20, kDescriptionInset = 40, kChecklistInset = 20;
constexpr double kNameTop = 10;

// The course settings the save writes, in this order.
constexpr const char* kSettings[] = {"course_start",
                                     "course_end",
                                     "course_name",
                                     "course_description",
                                     "course_weekdays",
                                     "course_start_time",
                                     "course_end_time",
                                     "days_to_get_back_on_track",
                                     "course_assignments_per_day",
                                     "schedule_type"};

// DestroyRowWidgets walks these names twice, once to destroy and once to empty. A row widget array
// left out here would keep its instances alive through a rebuild.
constexpr const char* kWidgetArrays[] = {"title_id",       "description_id", "weight_time_id",
                                         "weight_mark_id", "due_date_id",    "tasks_id"};

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The place comes later: the insert event sets a new title's y, and the Step's pass hands
// ActivateRow the y of each row in view.
ZVRValue Create(CInstance* self, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(object)}, self);
}

void Put(const ZVRValue& widget, const char* name, const ZVRValue& value) { SetInstanceVariable(widget, name, value); }

// The widgets of one row, each set as the row shows it.
ZVRValue MakeTitle(CInstance* self, const ZVRValue& row) {
    const ZVRValue w = Create(self, kObjectTextLine);
    Put(w, "text_actual", Element(row, kName));
    Put(w, "text_initial", Text("Add name"));
    Put(w, "color_accent", Global("accent"_held));
    Put(w, "draw_to_surface", Me(self));
    return w;
}
ZVRValue MakeDescription(CInstance* self, const ZVRValue& row) {
    const ZVRValue w = Create(self, kObjectTextMultiline);
    Put(w, "text", Element(row, kDescription));
    Put(w, "text_initial", Text("Add description"));
    Put(w, "color_accent", Global("accent"_held));
    Put(w, "draw_to_surface", Me(self));
    return w;
}
ZVRValue MakeCounter(CInstance* self, const ZVRValue& row, bool time) {
    const ZVRValue w = Create(self, kObjectCounter);
    // Five times the common line height: with `event_height_max` at 30 the counter is 150 wide.
    Put(w, "w", Num(Number(Global("event_height_max"_held)) * kCounterLines));
    Put(w, "number", Element(row, time ? kTime : kMark));
    Put(w, "number_min", Num(time ? kTimeMin : kMarkMin));
    Put(w, "number_max", Num(time ? kTimeMax : kMarkMax));
    if (time) Put(w, "increment", Num(kTimeStep));
    Put(w, "color_accent", Global("accent"_held));
    Put(w, "draw_to_surface", Me(self));
    if (!time) Put(w, "zero_is_not_graded", Bool(true));
    return w;
}
ZVRValue MakeDueDate(CInstance* self, const ZVRValue& row) {
    const ZVRValue w = Create(self, kObjectDatePicker);
    const ZVRValue due = Element(row, kDue);
    // A row without a date leaves the picker's `date` untouched, so kNoDate never gets there as if
    // it were a day. The reading side, PollRow and ReadBackRow, therefore looks at
    // `allow_no_date_value` before it uses `date`.
    if (Number(due, kNoDate) == kNoDate)
        Put(w, "allow_no_date_value", Bool(true));
    else
        Put(w, "date", due);
    Put(w, "allow_no_date", Bool(true));
    Put(w, "allow_no_date_text", Text("No due date"));
    Put(w, "color_accent", Global("accent"_held));
    Put(w, "draw_to_surface", Me(self));
    return w;
}
ZVRValue MakeChecklist(CInstance* self, const ZVRValue& names, const ZVRValue& progress, double width) {
    const ZVRValue w = Create(self, kObjectChecklist);
    // A width of 0 means "leave it": the rebuild passes 0 and raises kEventWidths once all rows
    // exist, while the insert event passes the real width.
    if (width > 0) Put(w, "w", Num(width));
    Put(w, "ds_list_string", names);
    Put(w, "ds_progress_string", progress);
    Put(w, "color", Global("accent"_held));
    Put(w, "draw_to_surface", Me(self));
    // event_user runs the event at once, so the two list strings, the colour and any width have to
    // be set before this call.
    Call(g_Func_event_user, {Num(kChecklistBuild)}, InstanceOf(w));
    return w;
}

// Copies the array with `value` placed before the old entry at `index`: [a, b, c] with index 1
// becomes [a, v, b, c]. The loop runs one step past the old end, so index n appends; an index
// outside 0..n would insert nothing.
void Insert(CInstance* self, const char* array, int index, const ZVRValue& value) {
    const ZVRValue old = FieldOf(self, array);
    const int n = Length(old);
    ZVRValue a = Array({});
    for (int i = 0, k = 0; i <= n; ++i) {
        if (i == index) SetElement(a, k++, value);
        if (i < n) SetElement(a, k++, Element(old, i));
    }
    Set(self, array, a);
}

// Every widget the editor made, woken and destroyed; a checklist takes its
// task items with it. The editor's own id arrays name what goes: a sweep of
// every field, counter and picker standing left of the editor's right edge
// would miss the sleeping rows' widgets and take fields that others own
// there (the shift window's amount field can stand over the list).
void DestroyRowWidgets(CInstance* self) {
    // The count comes from `title_id`, not from `list`, because a delete has already shortened
    // `list` when this runs: with 3 rows and one deleted, `list` holds 2 but 3 sets of widgets
    // must go.
    const int rows = Length(FieldOf(self, "title_id"_held));
    for (int i = 0; i < rows; ++i) {
        for (const char* array : kWidgetArrays) {
            const ZVRValue id = Element(FieldOf(self, array), i);
            if (!InstanceOf(id)) continue;
            // The task items are woken ahead of their checklist, so that they are awake when it
            // takes them with it.
            if (std::string(array) == "tasks_id") {
                const ZVRValue items = FieldOf(InstanceOf(id), "ds_list_ids");
                for (int j = 0; j < Length(items); ++j)
                    if (InstanceOf(Element(items, j))) Call(g_Func_instance_activate_object, {Element(items, j)}, self);
            }
            // A sleeping instance is out of reach of most instance functions, hence the wake
            // before the destroy.
            Call(g_Func_instance_activate_object, {id}, self);
            Call(g_Func_instance_destroy, {id}, self);
        }
    }
    // Emptied so that no dead id stays behind; a second call then finds no rows and does nothing.
    for (const char* array : kWidgetArrays) Set(self, array, Array({}));
}

}  // namespace

// User event 0: the settings and every row, read from the widgets, into the
// course record; then every course file is saved.
ZVRValue& ktl_Object_ob_course_editor_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue list = FieldOf(self, "list"_held);
    const ZVRValue below = Num(Number(BuiltinVariable("room_width"_held, self)) + kBelowRoom);
    // Rows that are collapsed or out of view sleep, so each one is activated before the loop below
    // raises events on its widgets and reads them.
    for (int i = 0; i < Length(list); ++i) RunScript(ktl_Script_sc_course_editor_activate, self, {Num(i), below});
    CInstance* controller = Controller();
    CInstance* course = controller ? InstanceOf(FieldOf(controller, "course_id"_held)) : nullptr;
    // Without an open course the settings and rows are skipped, but the save script and the
    // `uninitiated` flag further down still run.
    if (course && Exists(Me(course))) {
        for (const char* name : kSettings) Set(course, name, FieldOf(self, name));
        const double start = NumberField(self, "course_start"_held), end = NumberField(self, "course_end"_held);
        CInstance* tabs = FirstInstance(kObjectViewPicker);
        const ZVRValue past = tabs ? FieldOf(tabs, "course_change_past_id"_held) : Num(kNoInstance);
        // When the tab bar, or the widget it names, does not exist, this is false and finished
        // rows keep a completion date.
        const bool allow = Exists(past) && Truthy(InstanceVariable(past, "value"));
        ZVRValue content = Array({});
        for (int i = 0; i < Length(list); ++i) {
            // Has to come before ReadBackRow, which takes the tasks from the checklist's two
            // string fields.
            Call(g_Func_event_user, {Num(kChecklistWriteBack)}, InstanceOf(Element(FieldOf(self, "tasks_id"_held), i)));
            bool allDone = false;
            ZVRValue row = ReadBackRow(self, i, start, end, &allDone);
            if (allDone && !allow) {
                // A row finished for the first time gets its planned day as completion date:
                // planned 120 with none recorded gives 120. A row already completed on 115 stays
                // at 115, so saving again does not move it.
                if (Number(Element(row, kCompletedDate)) == kNoDate)
                    SetElement(row, kCompletedDate, Element(CompleteRow(Element(list, i)), kPlannedDate));
            } else {
                // An open task, or permission to change the past, clears the completion date, even
                // one recorded earlier.
                SetElement(row, kCompletedDate, Num(kNoDate));
            }
            SetElement(content, i, row);
        }
        Set(course, "course_content", content);
    }
    RunScript(ktl_Script_sc_save_courses, self);
    if (CInstance* events = FirstInstance(kObjectPersistentEvents)) Set(events, "uninitiated", Bool(true));
    return result;
}

// User event 1: a new row after the selected one (at the top when none),
// open, its name selected and focused, scrolled into view.
ZVRValue& ktl_Object_ob_course_editor_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // With nothing selected (-1) the index is 0; with row 2 of 3 selected it is 3, the end. The
    // clamp catches a stale selection: 7 with 3 rows also gives 3.
    const int index =
        std::clamp(int(NumberField(self, "selected"_held, -1)) + 1, 0, Length(FieldOf(self, "list"_held)));
    const ZVRValue row = NewRow(index);
    Insert(self, "list", index, row);
    // A full detail height rather than 0, which is what makes the new row open.
    Insert(self, "dropdown", index, FieldOf(self, "dropdown_height"_held));
    const double itemWidth = NumberField(self, "item_width"_held);

    const ZVRValue title = MakeTitle(self, row);
    Insert(self, "title_id", index, title);
    Put(title, "w", Num(itemWidth - kNameInset));
    const ZVRValue description = MakeDescription(self, row);
    Insert(self, "description_id", index, description);
    Put(description, "w", Num(itemWidth - kDescriptionInset));
    Insert(self, "weight_time_id", index, MakeCounter(self, row, true));
    Insert(self, "weight_mark_id", index, MakeCounter(self, row, false));
    Insert(self, "due_date_id", index, MakeDueDate(self, row));
    Insert(self, "tasks_id", index,
           MakeChecklist(self, Element(row, kTasks), Element(row, kProgress), itemWidth - kChecklistInset));

    Set(self, "active_index", Num(index));
    Set(self, "active_instance", title);
    Put(title, "cursor_position_1", Num(0));
    // The selection runs from 0 to the length of the name, so typing replaces the whole of
    // "Assignment 4".
    Put(title, "cursor_position_2", Call(g_Func_string_length, {InstanceVariable(title, "text_actual")}, self));
    FocusField(InstanceOf(title));
    Put(title, "update", Bool(true));

    const double y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
    const double itemHeight = NumberField(self, "item_height"_held);
    const ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    double offset = NumberField(self, "draw_y_offset"_held);
    // Adds up the rows above, each its header plus its detail height. With a scroll of -50,
    // headers of 40 and two rows above with details 0 and 200, the new row starts at -50 + 40 +
    // 240 = 230.
    for (int j = 0; j < index; ++j) offset += itemHeight + Number(Element(dropdown, j));
    Put(title, "y", Num(y + offset + itemHeight + kNameTop));
    Set(self, "alarm_1_from_adding", Bool(true));
    Set(self, "selected", Num(index));

    // `a` is the top of the new row's detail area and `a - itemHeight` the top of its header, both
    // as placed before scrolling.
    const double a = Number(InstanceVariable(title, "y")) - kNameTop;
    const double detail = Number(Element(dropdown, index));
    double scroll = NumberField(self, "draw_y_offset"_held);
    // The header's top has priority over the detail's bottom. With the editor at y 100 and the
    // header at 60, the scroll grows by 40. Otherwise, with the editor's bottom at 700 and the
    // detail ending at 760, it shrinks by 60. A row that fits leaves it unchanged.
    if (a - itemHeight < y)
        scroll -= std::min(0.0, a - itemHeight - y);
    else if (a + detail > y + h)
        scroll += std::min(0.0, y + h - (a + detail));
    Set(self, "draw_y_offset", Num(scroll));
    Set(self, "update", Bool(true));
    return result;
}

// User event 2: the selected row goes, the others keep their order; the
// widgets are built again.
ZVRValue& ktl_Object_ob_course_editor_Other_12(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue list = FieldOf(self, "list"_held), dropdown = FieldOf(self, "dropdown"_held);
    const int selected = int(NumberField(self, "selected"_held, -1));
    ZVRValue rows = Array({}), heights = Array({});
    int kept = 0;
    for (int i = 0; i < Length(list); ++i) {
        // `rows` and `heights` skip the same entry, which keeps them parallel: heights [0, 120, 0]
        // with row 1 selected become [0, 0]. With no selection nothing is dropped, yet the widgets
        // are still rebuilt.
        if (i == selected) continue;
        SetElement(rows, kept, CompleteRow(Element(list, i)));
        SetElement(heights, kept, Element(dropdown, i));
        ++kept;
    }
    Set(self, "list", rows);
    Set(self, "dropdown", heights);
    // Raised after both arrays are stored, since the build reads `list` from the instance.
    Call(g_Func_event_user, {Num(kEventBuild)}, self);
    return result;
}

// User event 3: one set of widgets per row of `list`, made afresh.
ZVRValue& ktl_Object_ob_course_editor_Other_13(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The old widgets go first, while the id arrays still name them; storing the new ids
    // beforehand would orphan the old instances.
    DestroyRowWidgets(self);
    ZVRValue list = FieldOf(self, "list"_held);
    const int rows = Length(list);
    for (int i = 0; i < rows; ++i) {
        // Rows shorter than the current layout are filled up here, so the makers below can read
        // any slot.
        const ZVRValue complete = CompleteRow(Element(list, i));
        SetElement(list, i, complete);
    }
    Set(self, "list", list);
    ZVRValue titles = Array({}), descriptions = Array({}), times = Array({}), marks = Array({}), dues = Array({}),
             tasks = Array({});
    for (int i = 0; i < rows; ++i) SetElement(titles, i, MakeTitle(self, Element(list, i)));
    for (int i = 0; i < rows; ++i) SetElement(descriptions, i, MakeDescription(self, Element(list, i)));
    for (int i = 0; i < rows; ++i) {
        SetElement(times, i, MakeCounter(self, Element(list, i), true));
        SetElement(marks, i, MakeCounter(self, Element(list, i), false));
    }
    for (int i = 0; i < rows; ++i) SetElement(dues, i, MakeDueDate(self, Element(list, i)));
    for (int i = 0; i < rows; ++i) {
        const ZVRValue row = Element(list, i);
        // A list with no entries is shown as one blank, unfinished task. Names and progress are
        // swapped together so that they keep the same length.
        const bool blank = TextOf(Element(row, kTasks)) == TextOf(Global("blank_ds_list_string"_held));
        SetElement(tasks, i,
                   MakeChecklist(self, blank ? Global("one_blank_entry_ds_list_string"_held) : Element(row, kTasks),
                                 blank ? Global("one_false_entry_ds_list_string"_held) : Element(row, kProgress), 0));
    }
    Set(self, "title_id", titles);
    Set(self, "description_id", descriptions);
    Set(self, "weight_time_id", times);
    Set(self, "weight_mark_id", marks);
    Set(self, "due_date_id", dues);
    Set(self, "tasks_id", tasks);
    // The widths event comes after the six arrays are stored, so that it can find the new widgets
    // through them.
    Call(g_Func_event_user, {Num(kEventWidths)}, self);
    SetAlarm(self, 0, 1);
    return result;
}
