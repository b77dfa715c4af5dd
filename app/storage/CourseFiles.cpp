// The course files: one file per course record in the account's folder,
// named by its unique id, holding its sharing flag, its rows and its
// settings. Every save rewrites and queues each course; every account load
// makes one record per listed file. Rows of older layouts are read into the
// full fourteen columns, so every reader of a row finds all of them.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/CourseFileForm.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace tovarin::storage {

namespace {

constexpr int kColumns = 14;

ZVRValue Var(const ZVRValue& course, const char* name) { return InstanceVariable(course, name); }

// The `ds_list_write` text of the seven day-off flags.
ZVRValue WeekdaysText(const ZVRValue& weekdays) {
    const ZVRValue scratch = NewList();
    for (int i = 0; i < Length(weekdays); ++i) ListAdd(scratch, Element(weekdays, i));
    const ZVRValue text = Call(g_Func_ds_list_write, {scratch});
    Call(g_Func_ds_list_destroy, {scratch});
    return text;
}

// A stored name or description as text: a number in its place (a file
// edited by hand) reads as its text form; a missing one stays missing.
ZVRValue Unescaped(const ZVRValue& value) {
    if (IsUndefined(value)) return value;
    const std::string text = IsText(value) ? TextOf(value) : TextOf(Call(g_Func_string, {value}));
    return Text(tovarin::sync::SafeForServerReverse(text));
}

// Row j of the file as the record holds it.
ZVRValue ReadRow(const ZVRValue& list, bool legacy) {
    const int n = ListSize(list);
    ZVRValue row = Array({});
    auto at = [&](int k) { return ListItem(list, k); };
    const ZVRValue blank = Global("blank_ds_list_string"_held);
    if (legacy && (n == 9 || n == 10 || n == 11)) {
        if (n == 9) {
            for (int k = 0; k <= 6; ++k) SetElement(row, k, at(k));
            SetElement(row, 7, Num(0));
            SetElement(row, 8, at(7));
            SetElement(row, 9, at(8));
        } else {
            for (int k = 0; k <= 9; ++k) SetElement(row, k, at(k));
        }
        SetElement(row, 10, n == 11 ? at(10) : blank);
        for (int k = 11; k < kColumns; ++k) SetElement(row, k, Num(0));
    } else {
        for (int k = 0; k < kColumns; ++k) SetElement(row, k, at(k));
    }
    SetElement(row, 0, Unescaped(Element(row, 0)));
    SetElement(row, 1, Unescaped(Element(row, 1)));
    return row;
}

ZVRValue DefaultWeekdays() {
    const ZVRValue defaults = Global("weekday_off_default"_held);
    ZVRValue copy = Array({});
    for (int k = 0; k < 7; ++k) SetElement(copy, k, Element(defaults, k));
    return copy;
}

// Position 7 of "main": the flags' `ds_list_write` text, or (as some files
// hold) the flags themselves. Flags the text does not give keep the
// account's defaults, and the damage is reported.
ZVRValue ReadWeekdays(CInstance* self, const ZVRValue& main, const std::string& label) {
    ZVRValue weekdays = DefaultWeekdays();
    const ZVRValue stored = ListItem(main, 7);
    if (ItemIsList(main, 7)) {
        RunScript(ktl_Script_sc_show_message, self, {Text("It is an array sometimes!")});
        for (int k = 0; k < 7 && k < ListSize(stored); ++k) SetElement(weekdays, k, ListItem(stored, k));
        return weekdays;
    }
    int read = 0;
    if (IsText(stored)) {
        const ZVRValue scratch = NewList();
        Call(g_Func_ds_list_read, {scratch, stored});
        read = ListSize(scratch);
        for (int k = 0; k < 7 && k < read; ++k) SetElement(weekdays, k, ListItem(scratch, k));
        Call(g_Func_ds_list_destroy, {scratch});
    }
    if (read < 7) RunScript(ktl_Script_sc_corrupt, self, {Text("course settings " + label + " load weekdays")});
    return weekdays;
}

// A setting of the wrong kind (a damaged or hand-edited file: a text for a
// date, a missing name) keeps the record's initial value, so the planner and
// the views never meet a date or a count that is no number.
void ReadSettings(CInstance* self, const ZVRValue& course, const ZVRValue& main, const CourseReading& how) {
    const int n = ListSize(main);
    auto set = [&](const char* name, const ZVRValue& v) { SetInstanceVariable(course, name, v); };
    const ZVRValue name = ListItem(main, 0), description = ListItem(main, 1);
    if (!IsUndefined(name)) set("course_name", Unescaped(name));
    if (!IsUndefined(description)) set("course_description", Unescaped(description));
    double v = 0;
    if (NumberOf(ListItem(main, 2), &v)) set("course_start", Num(v));
    if (NumberOf(ListItem(main, 3), &v)) set("course_end", Num(v));
    if (NumberOf(ListItem(main, 4), &v)) set("course_assignments_per_day", Num(v == -1 ? 1 : v));
    const ZVRValue type = ListItem(main, 5);
    if (Number(type, 0) == -1 && !IsText(type))
        set("schedule_type", Text("automatic"));
    else if (IsText(type))
        set("schedule_type", type);
    const ZVRValue back = ListItem(main, 6);
    set("days_to_get_back_on_track",
        KIND_OF(&back) == KIND_NUMBER || KIND_OF(&back) == KIND_INT32 || KIND_OF(&back) == KIND_INT64
            ? back
            : Global("days_to_get_back_on_track_default"_held));
    ZVRValue start = Global("school_start_time_default"_held), end = Global("school_end_time_default"_held);
    if (n == 7) {
        set("course_weekdays", DefaultWeekdays());
    } else {
        set("course_weekdays", ReadWeekdays(self, main, how.label));
        if (how.storedTimes) {
            if (NumberOf(ListItem(main, 8), &v)) start = Num(v);
            if (NumberOf(ListItem(main, 9), &v)) end = Num(v);
        }
    }
    set("course_start_time", start);
    set("course_end_time", end);
}

}  // namespace

ZVRValue CourseFileMap(CInstance* self, const ZVRValue& course, bool fullRows) {
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {map, Text("sync_time"), NewList({RunScript(ktl_Script_sc_time_now_utc, self)})});
    Call(g_Func_ds_map_add_list, {map, Text("share"), NewList({Var(course, "share")})});
    const ZVRValue content = Call(g_Func_ds_map_create, {});
    const ZVRValue rows = Var(course, "course_content");
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        const int n = Length(row);
        const int columns = fullRows || n >= kColumns ? kColumns : n >= 12 ? 12 : 11;
        const ZVRValue list = NewList();
        for (int k = 0; k < columns; ++k) ListAdd(list, Element(row, k));
        Call(g_Func_ds_map_add_list, {content, Call(g_Func_ds_map_size, {content}), list});
    }
    Call(g_Func_ds_map_add_map, {map, Text("content"), content});
    const ZVRValue settings = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list,
         {settings, Text("main"),
          NewList({Var(course, "course_name"), Var(course, "course_description"), Var(course, "course_start"),
                   Var(course, "course_end"), Var(course, "course_assignments_per_day"), Var(course, "schedule_type"),
                   Var(course, "days_to_get_back_on_track"), WeekdaysText(Var(course, "course_weekdays")),
                   Var(course, "course_start_time"), Var(course, "course_end_time")})});
    Call(g_Func_ds_map_add_map, {map, Text("settings"), settings});
    return map;
}

namespace {

// The decoded file's sharing flag, rows and settings into the record.
void FillCourse(CInstance* self, const ZVRValue& course, const ZVRValue& map, const CourseReading& how) {
    if (MemberIsList(map, "share")) {
        const ZVRValue share = ListItem(Member(map, "share"), 0);
        if (!IsUndefined(share)) SetInstanceVariable(course, "share", share);
    }
    if (!MemberIsMap(map, "content")) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("course " + how.label + " load main")});
    } else {
        SetInstanceVariable(course, "unique_id", Text(how.uniqueId));
        const ZVRValue content = Member(map, "content");
        const int count = int(Number(Call(g_Func_ds_map_size, {content})));
        // A row that is missing or damaged is reported and left out; the
        // rows after it close up, so every row of the record is a row.
        ZVRValue rows = Array({});
        for (int j = 0; j < count; ++j) {
            const std::string key = std::to_string(j);
            if (!MemberIsList(content, key)) {
                RunScript(ktl_Script_sc_corrupt, self, {Text("course " + how.label + " load event")});
                continue;
            }
            SetElement(rows, Length(rows), ReadRow(Member(content, key), how.legacyRows));
        }
        SetInstanceVariable(course, "course_content", rows);
    }
    if (!MemberIsMap(map, "settings") || !MemberIsList(Member(map, "settings"), "main"))
        RunScript(ktl_Script_sc_corrupt, self, {Text("course settings " + how.label + " load main")});
    else
        ReadSettings(self, course, Member(Member(map, "settings"), "main"), how);
}

}  // namespace

bool ReadCourseFile(CInstance* self, const std::string& text, const CourseReading& how) {
    const ZVRValue map = DecodeJson(text);
    if (Number(map, -1) == -1) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed course load event")});
        return false;
    }
    const ZVRValue course =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectCourse)}, self);
    FillCourse(self, course, map, how);
    DestroyMap(map);
    return true;
}

bool RereadCourseFile(CInstance* self, const ZVRValue& course, const std::string& text, const CourseReading& how) {
    const ZVRValue map = DecodeJson(text);
    if (Number(map, -1) == -1) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed course reload event")});
        return false;
    }
    // A file without rows would empty a record that has them: it is kept.
    const bool whole = MemberIsMap(map, "content");
    if (!whole)
        RunScript(ktl_Script_sc_corrupt, self, {Text("course " + how.label + " reload main")});
    else
        FillCourse(self, course, map, how);
    DestroyMap(map);
    return whole;
}

}  // namespace tovarin::storage

using namespace tovarin::storage;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_courses) {
    (void)other, (void)argc, (void)args;
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
        const std::string file = TextOf(InstanceVariable(course, "unique_id")) + ".course";
        std::string path;
        if (!AccountFilePath(self, file, &path)) return;
        const ZVRValue map = CourseFileMap(self, course, false);
        const std::string text = EncodeJson(map);
        DestroyMap(map);
        if (WriteStoredFile(self, path, text, "failed course save event")) UploadAccountFile(self, file);
    });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_courses)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_courses) {
    (void)other;
    const ZVRValue ids = Argument(argc, args, 0);
    if (Number(ids, -1) < 0 || !Truthy(Call(g_Func_ds_exists, {ids, ZVRValue{2.0}}))) return result;
    const int count = ListSize(ids);
    for (int i = 0; i < count; ++i) {
        const std::string id = TextOf(ListItem(ids, i));
        std::string path, line;
        if (!AccountFilePath(self, id + ".course", &path) || !ReadStoredFile(path, &line)) continue;
        CourseReading how;
        how.label = id;
        how.uniqueId = id;
        ReadCourseFile(self, line, how);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_courses)
