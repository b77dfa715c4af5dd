// The course editor's shared helpers: new and completed rows, and rows read
// back from their widgets (see CourseEditor.h).
#include <algorithm>
#include <limits>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;

namespace tovarin::courseeditor {

// Defines what a complete row is and turns widgets back into one. NewRow holds the default for
// every slot, CompleteRow fills older or shorter rows from it, and ReadBackRow starts from such a
// completed row, lays the widgets' present values over it and has ReadChecklistTasks tidy the task
// lists. An instance id counts as existing here when it is a number, not negative, and the runtime
// finds the instance.
bool Exists(const ZVRValue& id) {
    double n = kNoInstance;
    return NumberOf(id, &n) && n >= 0 && InstanceExists(id);
}

// The values are positional: CompleteRow copies them by slot number and the slot constants index
// the same array, so a value moved here lands in another field. The name counts from 1, so index 0
// gives "Assignment 1".
ZVRValue NewRow(int index) {
    const ZVRValue name = Text("Assignment " + TextOf(Call(g_Func_string, {Num(index + 1)})));
    return Array({name, Text(""), Global("default_time_weight"_held), Num(kNoDate), Global("default_mark_weight"_held),
                  Global("one_false_entry_ds_list_string"_held), Num(kNoDate), Num(0), Text(""), Num(-1),
                  Global("one_blank_entry_ds_list_string"_held), Num(0), Num(0), Num(0)});
}

// A row of 11 entries keeps those and takes the rest from the defaults; anything but an array
// becomes all defaults, named "Assignment 1" wherever it stands. Entries past kRowSlots are
// dropped. The result is a new array, so setting its slots leaves the source row alone.
ZVRValue CompleteRow(const ZVRValue& row) {
    const ZVRValue fresh = NewRow(0);
    const int have = KIND_OF(&row) == KIND_ARRAY ? Length(row) : 0;
    ZVRValue copy = Array({});
    for (int s = 0; s < kRowSlots; ++s) SetElement(copy, s, s < have ? Element(row, s) : Element(fresh, s));
    return copy;
}

CInstance* Controller() { return FirstInstance(kObjectPersistent); }

void FocusField(CInstance* field) {
    if (!field) return;
    // The keyboard string is emptied along with the focus, so that text typed earlier does not
    // count as input to this field.
    SetField(field, "active", ZVRValue::Bool(true));
    tovarin::text::SetKeyboardString(Text(""));
}

namespace {

bool IsTrue(const ZVRValue& v) {
    double n = 0;
    return NumberOf(v, &n) && n == 1;
}

}  // namespace

// Drops tasks with an empty name together with their flags, so names and progress stay paired.
// Names "Read", "", "Quiz" with flags 1, 0 give "Read", "Quiz" with 1 and false, the last flag
// being missing. `allDone` is only ever lowered here.
ReadTasks ReadChecklistTasks(CInstance* editor, const ZVRValue& names, const ZVRValue& progress) {
    const ZVRValue n = Call(g_Func_ds_list_create, {}, editor), o = Call(g_Func_ds_list_create, {}, editor);
    const ZVRValue p = Call(g_Func_ds_list_create, {}, editor), q = Call(g_Func_ds_list_create, {}, editor);
    Call(g_Func_ds_list_read, {n, names}, editor);
    Call(g_Func_ds_list_read, {o, progress}, editor);
    const int count = int(Number(Call(g_Func_ds_list_size, {n}, editor)));
    const int flags = int(Number(Call(g_Func_ds_list_size, {o}, editor)));
    // A flag missing from a shorter progress list reads as not done, so the
    // two lists stay the same length.
    auto flag = [&](int j) {
        return j < flags ? Call(g_Func_ds_list_find_value, {o, Num(j)}, editor) : ZVRValue::Bool(false);
    };
    ReadTasks read;
    bool allBlank = true;
    for (int j = 0; j < count; ++j) {
        const ZVRValue name = Call(g_Func_ds_list_find_value, {n, Num(j)}, editor);
        if (KIND_OF(&name) == KIND_STRING && TextOf(name).empty()) continue;
        Call(g_Func_ds_list_add, {p, name}, editor);
        Call(g_Func_ds_list_add, {q, flag(j)}, editor);
        if (!IsTrue(flag(j))) read.allDone = false;
        allBlank = false;
    }
    // One entry is kept even when every name is empty or the list has none, so a saved row always
    // has a task line to show.
    if (allBlank) {
        const ZVRValue first = count > 0 ? Call(g_Func_ds_list_find_value, {n, Num(0)}, editor) : Text("");
        Call(g_Func_ds_list_add, {p, first}, editor);
        Call(g_Func_ds_list_add, {q, flag(0)}, editor);
        if (!IsTrue(flag(0))) read.allDone = false;
    }
    read.progress = Call(g_Func_ds_list_write, {q}, editor);
    read.names = Call(g_Func_ds_list_write, {p}, editor);
    // These lists are not freed by the runtime on its own, and they must outlive the two writes
    // above.
    for (const ZVRValue& list : {n, o, p, q}) Call(g_Func_ds_list_destroy, {list}, editor);
    return read;
}

// Builds row i anew without changing `list`. The checklist's strings must be up to date
// beforehand, which the save sees to by raising kChecklistWriteBack first.
ZVRValue ReadBackRow(CInstance* editor, int i, double start, double end, bool* allDone) {
    auto widget = [&](const char* array) { return InstanceOf(Element(FieldOf(editor, array), i)); };
    CInstance* title = widget("title_id");
    CInstance* description = widget("description_id");
    CInstance* time = widget("weight_time_id");
    CInstance* mark = widget("weight_mark_id");
    CInstance* due = widget("due_date_id");
    CInstance* tasks = widget("tasks_id");
    const ZVRValue old = CompleteRow(Element(FieldOf(editor, "list"_held), i));
    // A row without its widgets (none built yet) keeps its working values.
    auto shown = [&](CInstance* widget, const char* field, int slot) {
        return widget ? FieldOf(widget, field) : Element(old, slot);
    };
    ZVRValue row = Array({});
    SetElement(row, kName, shown(title, "text_actual", kName));
    SetElement(row, kDescription, shown(description, "text", kDescription));
    SetElement(row, kTime, shown(time, "number", kTime));
    const bool noDate =
        due ? FlagField(due, "allow_no_date_value"_held) : Number(Element(old, kDue), kNoDate) == kNoDate;
    const double date = due ? NumberField(due, "date"_held) : Number(Element(old, kDue));
    // A manual course's end is what planning made of it (its last planned
    // day, or the planning range's estimate while the course is still
    // empty), not a limit anyone set: it never cuts a picked due date, just
    // as the due-date picker's own limits leave it open.
    const bool manual = TextOf(FieldOf(editor, "schedule_type"_held)) == "manual";
    const double last = manual ? std::numeric_limits<double>::infinity() : end;
    // Holds the date within the course: with 100 to 200, a date of 90 becomes 100 and 250 becomes
    // 200, while a manual course keeps 250. kNoDate bypasses the limits, which would turn it into
    // a real day.
    SetElement(row, kDue, noDate ? Num(kNoDate) : Num(std::min(last, std::max(start, date))));
    SetElement(row, kMark, shown(mark, "number", kMark));
    // No widget shows these slots, so they are carried over from the old row; left out, they would
    // be lost on saving.
    for (int s : {kCompletedDate, kCompletedTime, kCarried, kGrade, kPlannedDate, kPlannedStart, kPlannedEnd})
        SetElement(row, s, Element(old, s));
    const ReadTasks read = ReadChecklistTasks(editor, shown(tasks, "ds_list_string", kTasks),
                                              shown(tasks, "ds_progress_string", kProgress));
    SetElement(row, kProgress, read.progress);
    SetElement(row, kTasks, read.names);
    if (allDone) *allDone = read.allDone;
    return row;
}

}  // namespace tovarin::courseeditor
