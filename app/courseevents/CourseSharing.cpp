// Two course actions of the course room that the editor's pages call: the
// course open in the editor handed to a student as a fresh copy, and the
// publish button's text, which says whether the course is already in the
// library.
//
// A pushed copy is the editor's working copy on the persistent controller,
// written as a course file into the student's folder: every row with all
// its tasks unticked (one false per task of the row's task list) and not
// completed (-1), the ten settings, "share" true and a fresh sync stamp.
// Each row keeps all fourteen values, as every course file does, but the
// teacher's planned day and minutes (the last three values) are written as
// a row that was never planned (0, 0, 0): they are the teacher's own plan,
// and a student who has not planned the course yet has no planned days (the
// student's planning fills them in; the teacher's dashboard would otherwise
// find the student's work overdue by the teacher's dates). The comparison
// of a student's copy with the course leaves these three values out too,
// so a course shared a moment ago is "Shared", not "Shared but modified".
// The teacher's generator file for the course goes along when there is
// one. Both are queued for the web service under the student's account,
// the generator file first.
//
// Invariants: a push writes only inside the student's own folder: a
// student name or file name that is not a plain name (empty, holding "/",
// "\" or "..", or starting with ".") is reported and nothing is written
// or queued; a course file that cannot be opened is reported and nothing
// is written, closed or queued; the teacher's files are only read.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr double kPageEdit = 0;
constexpr double kWindowLayout = 3;
constexpr const char* kCourseEnding = ".course";
constexpr const char* kGeneratorEnding = ".ag";
constexpr double kNotCompleted = -1;
constexpr double kNoFile = -1;
// Row fields: those copied as they are around the two the push resets, up
// to the task list; the planned day and minutes after it go as not planned.
constexpr int kFirstKept = 4, kProgress = 5, kCompleted = 6, kTasks = 10, kLastSent = kTasks;
constexpr int kPlanValues = 3;
constexpr double kNotPlanned = 0;

// A name that stays one name inside a folder: not empty, no separator,
// no "..", not hidden.
bool PlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Entries of a list text (ds_list_write); 0 for a text the reader does
// not take.
int ListTextSize(const ZVRValue& text) {
    const ZVRValue scratch = NewList();
    Call(g_Func_ds_list_read, {scratch, text});
    const int size = ListSize(scratch);
    Call(g_Func_ds_list_destroy, {scratch});
    return size;
}

// The row's progress with nothing ticked: one false per task of its task
// list, or per entry of its progress list when the task list is unreadable.
ZVRValue ClearedProgress(const ZVRValue& row) {
    int tasks = ListTextSize(Element(row, kTasks));
    if (tasks == 0) tasks = ListTextSize(Element(row, kProgress));
    const ZVRValue flags = NewList();
    for (int k = 0; k < tasks; ++k) ListAdd(flags, ZVRValue::Bool(false));
    const ZVRValue text = Call(g_Func_ds_list_write, {flags});
    Call(g_Func_ds_list_destroy, {flags});
    return text;
}

// The weekdays as a course file keeps them: the list text of the flags.
ZVRValue WeekdaysText(const ZVRValue& weekdays) {
    if (KIND_OF(&weekdays) != KIND_ARRAY) return weekdays;
    const ZVRValue flags = NewList();
    for (int k = 0; k < Length(weekdays); ++k) ListAdd(flags, Element(weekdays, k));
    const ZVRValue text = Call(g_Func_ds_list_write, {flags});
    Call(g_Func_ds_list_destroy, {flags});
    return text;
}

// The course file's text for the student, made from the working copy.
std::string StudentCourseText(CInstance* controller) {
    auto field = [&](const char* name) { return FieldOf(controller, name); };
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list,
         {map, Text("sync_time"), NewList({RunScript(ktl_Script_sc_time_now_utc, controller)})});
    Call(g_Func_ds_map_add_list, {map, Text("share"), NewList({ZVRValue::Bool(true)})});
    const ZVRValue content = Call(g_Func_ds_map_create, {});
    const ZVRValue rows = field("course_content");
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        const ZVRValue list = NewList();
        for (int k = 0; k <= kFirstKept; ++k) ListAdd(list, Element(row, k));
        ListAdd(list, ClearedProgress(row));
        ListAdd(list, Num(kNotCompleted));
        for (int k = kCompleted + 1; k <= kLastSent; ++k) ListAdd(list, Element(row, k));
        for (int k = 0; k < kPlanValues; ++k) ListAdd(list, Num(kNotPlanned));
        Call(g_Func_ds_map_add_list, {content, Call(g_Func_ds_map_size, {content}), list});
    }
    Call(g_Func_ds_map_add_map, {map, Text("content"), content});
    const ZVRValue settings = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list,
         {settings, Text("main"),
          NewList({field("course_name"), field("course_description"), field("course_start"), field("course_end"),
                   field("course_assignments_per_day"), field("schedule_type"), field("days_to_get_back_on_track"),
                   WeekdaysText(field("course_weekdays")), field("course_start_time"), field("course_end_time")})});
    Call(g_Func_ds_map_add_map, {map, Text("settings"), settings});
    const std::string text = EncodeJson(map);
    DestroyMap(map);
    return text;
}

void Report(CInstance* self, const std::string& what) { RunScript(ktl_Script_sc_corrupt, self, {Text(what)}); }

}  // namespace

// Arguments: the course's file name (its id + ".course") and the student
// record. The result is true when the course file was written and queued.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_push_course_to_student) {
    (void)other;
    const std::string file = TextOf(Argument(argc, args, 0));
    CInstance* student = InstanceOf(Argument(argc, args, 1));
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!student || !controller) return Return(result, ZVRValue::Bool(false));
    const std::string username = TextOf(FieldOf(student, "username"_held));
    if (!PlainName(username) || !PlainName(file) || !EndsWith(file, kCourseEnding)) {
        Report(self, "refused course share " + username + " " + file);
        return Return(result, ZVRValue::Bool(false));
    }
    const std::string slash = Slash();
    const std::string account = username + "(" + TextOf(FieldOf(student, "password"_held)) + ")/";

    const std::string text = StudentCourseText(controller);
    const ZVRValue handle = RunScript(ktl_Script_sc_file_text_open_write, controller, {Text(username + slash + file)});
    if (Number(handle, kNoFile) == kNoFile) {
        Report(self, "failed course share event");
        return Return(result, ZVRValue::Bool(false));
    }
    Call(g_Func_file_text_write_string, {handle, Text(text)});
    Call(g_Func_file_text_close, {handle});

    const std::string generator = file.substr(0, file.size() - std::string(kCourseEnding).size()) + kGeneratorEnding;
    const ZVRValue teacher = AccountField(0, 3);
    const std::string teacherCopy = TextOf(teacher) + slash + generator;
    if (IsText(teacher) && PlainName(TextOf(teacher)) &&
        Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(teacherCopy)}))) {
        RunScript(ktl_Script_sc_file_copy, controller, {Text(teacherCopy), Text(username + slash + generator)});
        RunScript(ktl_Script_sc_upload, controller, {Text(account + generator)});
    }
    RunScript(ktl_Script_sc_upload, controller, {Text(account + file)});
    return Return(result, ZVRValue::Bool(true));
}
TOVARIN_GLOBAL_SCRIPT(sc_push_course_to_student)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_publish_course_button_update) {
    (void)other, (void)argc, (void)args;
    if (Number(BuiltinVariable("room"_held, self), -1) != kRoomCourseEditor) return result;
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (!tabs || Number(FieldOf(tabs, "selection"_held), -1) != kPageEdit) return result;
    const ZVRValue button = FieldOf(tabs, "publish_button_id"_held);
    if (!InstanceOf(button) || !InstanceExists(button, self)) return result;
    CInstance* controller = FirstInstance(kObjectPersistent);
    const bool published = controller && FlagField(controller, "is_in_library"_held);
    const std::string word = TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, self));
    const std::string text = (published ? "Update published " : "Publish ") + word;
    SetInstanceVariable(button, "text", Text(text));
    SetDrawFont(Global("font_button"_held), self);
    const double width = Number(Call(g_Func_string_width, {Text(text)}, self));
    SetDrawFont(Global("font_main"_held), self);
    SetInstanceVariable(button, "w", Num(width + Number(Global("event_height_max"_held))));
    ForEachInstance(kObjectDialogWindow,
                    [&](const ZVRValue& window) { Call(g_Func_event_user, {Num(kWindowLayout)}, InstanceOf(window)); });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_publish_course_button_update)
