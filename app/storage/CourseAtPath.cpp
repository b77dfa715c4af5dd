// A course file at a path given in full: the course open in the editor
// written once where the controller's `course_file` says (not queued for
// the web service), and a course record made from the file at a given path.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/CourseFileForm.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_course_for_dashboard) {
    (void)other, (void)argc, (void)args;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return result;
    const ZVRValue me = BuiltinVariable("id"_held, controller);
    const ZVRValue course = InstanceVariable(me, "course_id");
    CInstance* record = InstanceOf(course);
    if (!record || !InstanceExists(course)) return result;
    const std::string path = TextOf(InstanceVariable(me, "course_file"));
    if (!StaysInside(path)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("refused path " + path)});
        return result;
    }
    const ZVRValue map = CourseFileMap(record, BuiltinVariable("id"_held, record), true);
    const std::string text = EncodeJson(map);
    DestroyMap(map);
    // The path is for one save: the next save of the editor goes to the
    // account's own files again.
    if (WriteStoredFile(self, path, text, "failed course save event")) SetInstanceVariable(me, "course_file", Text(""));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_course_for_dashboard)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_course_for_dashboard) {
    (void)other;
    const std::string path = TextOf(Argument(argc, args, 0));
    if (!StaysInside(path)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("refused path " + path)});
        return result;
    }
    // A path that names no file makes no record.
    std::string line;
    if (!ReadStoredFile(path, &line)) return result;
    const std::string slash = Slash();
    std::string id = path;
    const size_t cut = id.find(slash);
    if (cut != std::string::npos) id.erase(0, cut + slash.size());
    const size_t end = id.find(".course");
    if (end != std::string::npos) id.erase(end);
    CourseReading how;
    how.label = path;
    how.uniqueId = id;
    how.legacyRows = false;
    how.storedTimes = true;
    ReadCourseFile(self, line, how);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_course_for_dashboard)
