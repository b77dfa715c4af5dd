// The dashboard's grades data (`sc_dashboard_grades_data`), run on the
// "grades" panel: for every person shown in the sidebar whose folder is
// indexed, one entry per course file: the plain mean of the graded counted
// assignments (-1 when some count but none is graded, -2 when none
// counts), [graded, counted], the person's folder and name, the course's
// name and colour.
//
// Invariants: the six arrays are replaced whole at every call and always
// have the same length, entry k of each describing the same course; a
// person's entries are consecutive, in sidebar order, and within a person
// in the order the file index yields the files. A file that does not
// decode adds nothing; a course file without "settings" ends the pass,
// keeping the entries so far; one whose settings hold no "main" list keeps
// its entry with an empty course name. The maps decoded from files never
// outlive the call. The mark weight only decides whether an assignment
// counts: it never weights a grade.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/dashboard/DashboardFiles.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using namespace tovarin::dashboard;

namespace {

constexpr int kWeightValue = 4, kGradeValue = 9;
constexpr double kNoneGraded = -1, kNoneCounted = -2;

void Append(ZVRValue& array, const ZVRValue& value) { SetElement(array, Length(array), value); }

struct Arrays {
    ZVRValue grades = Array({}), usernames = Array({}), names = Array({}), courseNames = Array({}), colours = Array({}),
             counts = Array({});
};

struct Person {
    std::string username;
    ZVRValue name, colour;
};

// What one course's rows add up to.
struct Tally {
    double sum = 0;
    int graded = 0, counted = 0;
};

Tally TallyContent(const ZVRValue& content) {
    Tally t;
    const int members = int(Number(Call(g_Func_ds_map_size, {content})));
    for (int r = 0; r < members; ++r) {
        const std::string key = std::to_string(r);
        if (!MemberIsList(content, key)) continue;
        const ZVRValue row = Member(content, key);
        double weight = 0, grade = 0;
        if (!NumberOf(ListItem(row, kWeightValue), &weight) || weight == 0) continue;
        ++t.counted;
        if (NumberOf(ListItem(row, kGradeValue), &grade) && grade >= 0) {
            t.sum += grade;
            ++t.graded;
        }
    }
    return t;
}

// Adds the course file's entry; false when the file has no "settings",
// which ends the pass.
bool ReadCourse(Arrays& out, const Person& person, const std::string& path, const ZVRValue& knownColors) {
    std::string line;
    if (!ReadStoredFile(path, &line)) return true;
    // A text that is no JSON object is skipped, not read as a file without "settings".
    const ZVRValue map = DecodeJsonObject(line);
    if (Number(map, kNoMap) == kNoMap) return true;
    if (!MemberIsMap(map, "settings")) {
        DestroyMap(map);
        return false;
    }
    // The file is the student's: a "main" of another shape gives no name,
    // as a number there would name some unrelated list.
    const ZVRValue settings = Member(map, "settings");
    const std::string name =
        MemberIsList(settings, "main") ? TextOf(ListItem(Member(settings, "main"), 0)) : std::string();
    Append(out.colours, KnownPathColour(knownColors, path, person.colour));
    Append(out.usernames, Text(person.username));
    Append(out.names, person.name);
    Append(out.courseNames, Text(tovarin::sync::SafeForServerReverse(name)));
    const Tally t = MemberIsMap(map, "content") ? TallyContent(Member(map, "content")) : Tally{};
    Append(out.counts, Array({Num(t.graded), Num(t.counted)}));
    DestroyMap(map);
    const double average = t.graded > 0 ? t.sum / t.graded : (t.counted > 0 ? kNoneGraded : kNoneCounted);
    Append(out.grades, Num(average));
    return true;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dashboard_grades_data) {
    (void)other, (void)argc, (void)args;
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    const ZVRValue knownColors = dashboard ? InstanceVariable(Me(dashboard), "known_colors") : Array({});
    const std::string slash = Slash();
    Arrays out;
    bool going = true;
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    for (int i = 0; going && i < int(Number(RunScript(ktl_Script_sc_array_length, self, {list}))); ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (!InstanceOf(record) || !Truthy(InstanceVariable(record, "show"))) continue;
        const ZVRValue username = InstanceVariable(record, "username");
        if (!Truthy(RunScript(ktl_Script_sc_directory_exists, self, {username}))) continue;
        const Person person{TextOf(username), InstanceVariable(record, "name"), InstanceVariable(record, "color")};
        for (const std::string& path : CourseFiles(self, person.username + slash))
            if (!(going = ReadCourse(out, person, path, knownColors))) break;
    }
    Set(self, "grades_array", out.grades);
    Set(self, "grades_username", out.usernames);
    Set(self, "grades_name", out.names);
    Set(self, "grades_course_name", out.courseNames);
    Set(self, "grades_color", out.colours);
    Set(self, "grades_count", out.counts);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dashboard_grades_data)
