// Two course actions of the course room that the editor's pages call: a
// teacher's course copied into a student's account, and the publish
// button's text, which says whether the course is already in the library.
//
// Invariants: a push writes only inside the student's own folder (a name
// that would lead out of it writes nothing) and queues each file it wrote
// for the web service under the student's account; the teacher's files are
// only read.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr int kObjectViewPicker = 71;
constexpr int kObjectDialogWindow = 74;
constexpr double kRoomCourseEditor = 8;
constexpr double kPageEdit = 0;
constexpr double kWindowLayout = 3;
constexpr const char* kCourseEnding = ".course";
constexpr const char* kGeneratorEnding = ".ag";

// One file of the teacher's account copied into the student's folder and
// queued; false when there was nothing to copy or it could not be written.
bool CopyToStudent(CInstance* self, CInstance* student, const std::string& file) {
    const std::string slash = Slash();
    std::string text;
    const std::string from = TextOf(AccountField(0, 3)) + slash + file;
    const std::string username = TextOf(FieldOf(student, "username"));
    const std::string to = username + slash + file;
    if (username.empty() || !StaysInside(from) || !StaysInside(to) || !ReadStoredFile(from, &text)) return false;
    if (!WriteStoredFile(self, to, text, "failed course share event")) return false;
    RunScript(ktl_Script_sc_upload, self,
              {Text(username + "(" + TextOf(FieldOf(student, "password")) + ")" + slash + file)});
    return true;
}

}  // namespace

// Arguments: the course's file name (its id + ".course") and the student
// record; the course file and, when there is one, its generator file.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_push_course_to_student) {
    (void)other;
    const std::string file = TextOf(Argument(argc, args, 0));
    CInstance* student = InstanceOf(Argument(argc, args, 1));
    const std::string ending = kCourseEnding;
    if (!student || file.size() <= ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending))
        return Return(result, ZVRValue::Bool(false));
    const bool pushed = CopyToStudent(self, student, file);
    if (pushed) CopyToStudent(self, student, file.substr(0, file.size() - ending.size()) + kGeneratorEnding);
    return Return(result, ZVRValue::Bool(pushed));
}
TOVARIN_GLOBAL_SCRIPT(sc_push_course_to_student)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_publish_course_button_update) {
    (void)other, (void)argc, (void)args;
    if (Number(BuiltinVariable("room", self), -1) != kRoomCourseEditor) return result;
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (!tabs || Number(FieldOf(tabs, "selection"), -1) != kPageEdit) return result;
    const ZVRValue button = FieldOf(tabs, "publish_button_id");
    if (!InstanceOf(button) || !Truthy(Call(g_Func_instance_exists, {button}, self))) return result;
    CInstance* controller = FirstInstance(kObjectPersistent);
    const bool published = controller && FlagField(controller, "is_in_library");
    const std::string word = TextOf(Call(g_Func_string_lower, {Global("terminology_course")}, self));
    const std::string text = (published ? "Update published " : "Publish ") + word;
    SetInstanceVariable(button, "text", Text(text));
    Call(g_Func_draw_set_font, {Global("font_button")}, self);
    const double width = Number(Call(g_Func_string_width, {Text(text)}, self));
    Call(g_Func_draw_set_font, {Global("font_main")}, self);
    SetInstanceVariable(button, "w", Num(width + Number(Global("event_height_max"))));
    ForEachInstance(kObjectDialogWindow,
                    [&](const ZVRValue& window) { Call(g_Func_event_user, {Num(kWindowLayout)}, InstanceOf(window)); });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_publish_course_button_update)
