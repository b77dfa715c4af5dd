// A teacher's grade written into a student's copy of a course
// (`sc_push_grade_to_student`): the student's course file in the teacher's
// save area is read into a temporary course record, the grade of one row is
// replaced, the whole file is written again with a fresh sync stamp and
// "share" true, and its upload is queued under the student's account.
//
// Rows of older files (9 to 12 values) come back as 14 values; names and
// descriptions are unescaped on reading and written as they are. The first
// seven settings are read into the record; any settings after them
// (weekdays, the day's start and end time) are carried over unchanged.
//
// Invariants: nothing is written or queued unless the path is a plain
// folder name, the separator and a plain ".course" file name, the file
// reads and decodes as a course, the row index names one of its rows and
// the file opens for writing; each refusal is reported through
// `sc_corrupt`. The temporary record never outlives the call.
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr int kColumns = 14;
constexpr int kGradeField = 9, kTasksField = 10;
constexpr int kSettingsRead = 7;
constexpr double kNoFile = -1;
constexpr const char* kCourseEnding = ".course";
constexpr const char* kRecordLayer = "la_10";

bool PlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

ZVRValue Unescaped(const ZVRValue& value) {
    if (!IsText(value)) return value;
    return Text(tovarin::sync::SafeForServerReverse(TextOf(value)));
}

// A stored row as the record's 14 fields, by the stored row's length.
ZVRValue RowFromList(const ZVRValue& list) {
    const int n = ListSize(list);
    auto at = [&](int k) { return ListItem(list, k); };
    ZVRValue row = Array({});
    for (int k = 0; k < kColumns; ++k) SetElement(row, k, at(k));
    if (n == 9) {
        SetElement(row, 7, Num(0));
        SetElement(row, 8, at(7));
        SetElement(row, 9, at(8));
    }
    if (n >= 9 && n <= 10) SetElement(row, kTasksField, Global("blank_ds_list_string"_held));
    if (n >= 9 && n <= 12)
        for (int k = n <= 11 ? 11 : 12; k < kColumns; ++k) SetElement(row, k, Num(0));
    SetElement(row, 0, Unescaped(Element(row, 0)));
    SetElement(row, 1, Unescaped(Element(row, 1)));
    return row;
}

// A settings value as it goes back into the file: a nested list (as some
// files hold the weekdays) as the list text the course files keep.
ZVRValue CarriedSetting(const ZVRValue& main, int k) {
    if (!ItemIsList(main, k)) return ListItem(main, k);
    const ZVRValue nested = ListItem(main, k);
    return Call(g_Func_ds_list_write, {nested});
}

void Report(CInstance* self, const std::string& what) { RunScript(ktl_Script_sc_corrupt, self, {Text(what)}); }

struct Student {
    std::string folder, file, id;
};

// The folder and file of `folder` + slash + `file`; false for any other form.
bool SplitPath(const std::string& path, const std::string& slash, Student* out) {
    const size_t cut = path.find(slash);
    if (cut == std::string::npos) return false;
    out->folder = path.substr(0, cut);
    out->file = path.substr(cut + slash.size());
    if (!PlainName(out->folder) || !PlainName(out->file) || !EndsWith(out->file, kCourseEnding)) return false;
    out->id = out->file.substr(0, out->file.size() - std::string(kCourseEnding).size());
    return true;
}

// The record's rows from "content": its rows in key order, a missing or
// damaged key left out (as the course readers do, so row indices agree).
ZVRValue ReadRows(const ZVRValue& content) {
    ZVRValue rows = Array({});
    const int count = int(Number(Call(g_Func_ds_map_size, {content})));
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(i);
        if (MemberIsList(content, key)) SetElement(rows, Length(rows), RowFromList(Member(content, key)));
    }
    return rows;
}

// The first seven settings into the record; the values after them.
std::vector<ZVRValue> ReadSettings(const ZVRValue& map, const ZVRValue& record) {
    std::vector<ZVRValue> extra;
    if (!MemberIsMap(map, "settings") || !MemberIsList(Member(map, "settings"), "main")) return extra;
    const ZVRValue main = Member(Member(map, "settings"), "main");
    auto set = [&](const char* name, const ZVRValue& v) { SetInstanceVariable(record, name, v); };
    auto defined = [&](int k) { return !IsUndefined(ListItem(main, k)); };
    if (defined(0)) set("course_name", Unescaped(ListItem(main, 0)));
    if (defined(1)) set("course_description", Unescaped(ListItem(main, 1)));
    if (defined(2)) set("course_start", ListItem(main, 2));
    if (defined(3)) set("course_end", ListItem(main, 3));
    set("course_assignments_per_day", defined(4) ? ListItem(main, 4) : Num(1));
    set("schedule_type", defined(5) ? ListItem(main, 5) : Text("automatic"));
    if (defined(6)) set("days_to_get_back_on_track", ListItem(main, 6));
    for (int k = kSettingsRead; k < ListSize(main); ++k) extra.push_back(CarriedSetting(main, k));
    return extra;
}

std::string FileText(CInstance* self, const ZVRValue& record, const std::vector<ZVRValue>& extra) {
    auto field = [&](const char* name) { return InstanceVariable(record, name); };
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {map, Text("sync_time"), NewList({RunScript(ktl_Script_sc_time_now_utc, self)})});
    Call(g_Func_ds_map_add_list, {map, Text("share"), NewList({field("share")})});
    const ZVRValue content = Call(g_Func_ds_map_create, {});
    const ZVRValue rows = field("course_content");
    for (int j = 0; j < Length(rows); ++j) {
        const ZVRValue row = Element(rows, j);
        const ZVRValue list = NewList();
        for (int k = 0; k < kColumns; ++k) ListAdd(list, Element(row, k));
        Call(g_Func_ds_map_add_list, {content, Call(g_Func_ds_map_size, {content}), list});
    }
    Call(g_Func_ds_map_add_map, {map, Text("content"), content});
    const ZVRValue main =
        NewList({field("course_name"), field("course_description"), field("course_start"), field("course_end"),
                 field("course_assignments_per_day"), field("schedule_type"), field("days_to_get_back_on_track")});
    for (const ZVRValue& v : extra) ListAdd(main, v);
    const ZVRValue settings = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {settings, Text("main"), main});
    Call(g_Func_ds_map_add_map, {map, Text("settings"), settings});
    const std::string text = EncodeJson(map);
    DestroyMap(map);
    return text;
}

// The password of the first student record with the user name, or "".
std::string PasswordOf(const ZVRValue& username) {
    std::string password;
    bool found = false;
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        const ZVRValue name = InstanceVariable(student, "username");
        if (found || !IsText(name) || !IsText(username) || TextOf(name) != TextOf(username)) return;
        found = true;
        password = TextOf(InstanceVariable(student, "password"));
    });
    return password;
}

// The student's file rewritten with the grade; false (reported) when the
// file is not a course or the row is not one of its rows.
bool Rewrite(CInstance* self, const std::string& path, const ZVRValue& map, const ZVRValue& record, double index,
             const ZVRValue& grade) {
    if (!MemberIsMap(map, "content")) {
        Report(self, "failed grade push " + path);
        return false;
    }
    ZVRValue rows = ReadRows(Member(map, "content"));
    if (index < 0 || index != std::floor(index) || index >= Length(rows)) {
        Report(self, "failed grade push row " + path);
        return false;
    }
    ZVRValue row = Element(rows, int(index));
    SetElement(row, kGradeField, grade);
    SetElement(rows, int(index), row);
    SetInstanceVariable(record, "course_content", rows);
    const std::vector<ZVRValue> extra = ReadSettings(map, record);

    const ZVRValue handle = RunScript(ktl_Script_sc_file_text_open_write, self, {Text(path)});
    if (Number(handle, kNoFile) == kNoFile) {
        Report(self, "failed grade push event");
        return false;
    }
    Call(g_Func_file_text_write_string, {handle, Text(FileText(self, record, extra))});
    Call(g_Func_file_text_close, {handle});
    return true;
}

}  // namespace

// Arguments: the student's course file (folder + slash + id + ".course"),
// the row index, the grade (-1 for none) and the student's user name.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_push_grade_to_student) {
    (void)other;
    const std::string path = TextOf(Argument(argc, args, 0));
    const std::string slash = Slash();
    Student student;
    std::string line;
    if (!SplitPath(path, slash, &student)) {
        Report(self, "refused path " + path);
        return result;
    }
    if (!ReadStoredFile(path, &line)) {
        Report(self, "failed grade push " + path);
        return result;
    }
    const ZVRValue map = DecodeJson(line);
    if (Number(map, -1) == -1) {
        Report(self, "failed grade push " + path);
        return result;
    }
    const ZVRValue record =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kRecordLayer), Num(kObjectCourse)}, self);
    SetInstanceVariable(record, "unique_id", Text(student.id));
    const bool written = Rewrite(self, path, map, record, Number(Argument(argc, args, 1), -1), Argument(argc, args, 2));
    DestroyMap(map);
    if (written) {
        const std::string password = PasswordOf(Argument(argc, args, 3));
        RunScript(ktl_Script_sc_upload, self,
                  {Text(student.folder + "(" + password + ")" + slash + student.id + kCourseEnding)});
    }
    Call(g_Func_instance_destroy, {record}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_push_grade_to_student)
