// Course files placed by a download while the account is open, read again
// into their records once a calendar view is shown (PlacedCourses.h).
#include "app/sync/PlacedCourses.h"

#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/CourseFileForm.h"

using namespace tovarin::rt;

namespace {

constexpr const char* kPlaced = "courses_placed";  // local paths, in the order placed
constexpr std::string_view kCourseEnding = ".course";
constexpr int kSignInFallbackAlarm = 1;

ZVRValue Placed(CInstance* controller) {
    const ZVRValue list = InstanceVariable(Me(controller), kPlaced);
    return KIND_OF(&list) == KIND_ARRAY ? list : Array({});
}

// A calendar view draws the plan that a record read again changes; the
// dashboard shows the files, and saves the records at the game's end.
bool ShowsAccountView(CInstance* controller) {
    const double room = Number(BuiltinVariable("room"_held, controller), -1);
    return room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard;
}

// The record of a course id, or undefined.
ZVRValue CourseRecord(const std::string& id) {
    ZVRValue found;
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
        if (KIND_OF(&found) == KIND_UNDEFINED && TextOf(InstanceVariable(course, "unique_id")) == id) found = course;
    });
    return found;
}

}  // namespace

namespace tovarin::sync {

void NoteCoursePlaced(CInstance* controller, const std::string& path) {
    if (!controller) return;
    ZVRValue list = Placed(controller);
    for (int i = 0; i < Length(list); ++i)
        if (TextOf(Element(list, i)) == path) return;
    SetElement(list, Length(list), Text(path));
    Set(controller, kPlaced, list);
}

void ForgetPlacedCourses(CInstance* controller) {
    if (controller) Set(controller, kPlaced, Array({}));
}

bool TakeInPlacedCourses(CInstance* controller) {
    if (!controller) return false;
    // Asked every step, on every screen: with nothing noted (the variable not
    // yet set, as on the login screen) no empty array is made to say so, since
    // one made each step is garbage the collector would have to find each step.
    const ZVRValue list = InstanceVariable(Me(controller), kPlaced);
    if (KIND_OF(&list) != KIND_ARRAY || Length(list) == 0) return false;
    // A sign-in still downloading loads every file when it ends.
    if (Alarm(controller, kSignInFallbackAlarm) > 0) return false;
    if (!FirstInstance(kObjectPersistentEvents)) {
        ForgetPlacedCourses(controller);  // no account open: nothing holds a record
        return false;
    }
    if (!ShowsAccountView(controller)) return false;  // a dialog may hold a course of its own
    ForgetPlacedCourses(controller);
    const std::string own = TextOf(tovarin::storage::AccountField(0, 3)) + tovarin::storage::Slash();
    bool read = false;
    for (int i = 0; i < Length(list); ++i) {
        const std::string path = TextOf(Element(list, i));
        if (path.size() <= own.size() + kCourseEnding.size() || path.compare(0, own.size(), own) != 0) continue;
        const std::string file = path.substr(own.size());
        if (file.find_first_of("/\\") != std::string::npos) continue;
        if (file.compare(file.size() - kCourseEnding.size(), kCourseEnding.size(), kCourseEnding) != 0) continue;
        const std::string id = file.substr(0, file.size() - kCourseEnding.size());
        const ZVRValue course = CourseRecord(id);
        std::string line;
        if (KIND_OF(&course) == KIND_UNDEFINED || !tovarin::storage::ReadStoredFile(path, &line)) continue;
        tovarin::storage::CourseReading how;
        how.label = id;
        how.uniqueId = id;
        read |= tovarin::storage::RereadCourseFile(controller, course, line, how);
    }
    // The plan follows the rows (and is saved with them), as after an edit.
    if (read) RunScript(ktl_Script_sc_ai_change, controller, {ZVRValue::Bool(false), ZVRValue::Bool(true)});
    return read;
}

}  // namespace tovarin::sync
