// The dashboard's progress data (`sc_dashboard_progress_data`), run on the
// "progress" panel: for every person shown in the sidebar whose folder is
// indexed, one entry per course file telling how much of the course's
// estimated work is done, up to which day it is done without a gap, the
// furthest day done at all, the course's span and its colour.
//
// Invariants: every call replaces `progress_array`, `progress_start`,
// `progress_end` and `progress_color` with new arrays of equal length, the
// entry at index k of each describing the same course; a person's entries
// are consecutive and people come in sidebar order. The maps and lists
// decoded from files never outlive the call. A course file without
// "settings" ends the pass, keeping the entries made so far; a file that is
// no JSON object contributes nothing. An item that is no list or carries no
// number as its estimated time or planned day is passed over, so a damaged
// item can neither stop the pass nor shift the arrays.
#include <algorithm>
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

constexpr int kRecordElement = 2;
constexpr int kNameValue = 0, kStartValue = 2;
constexpr int kTimeValue = 2, kProgressValue = 5, kPlannedDayValue = 11;

void Append(ZVRValue& array, const ZVRValue& value) { SetElement(array, Length(array), value); }

struct Arrays {
    ZVRValue rows = Array({});
    ZVRValue start = Array({});
    ZVRValue end = Array({});
    ZVRValue colour = Array({});
};

// What one course adds up to while its items are walked in stored order.
struct Course {
    double total = 0, done = 0;
    double furthest = 0, doneThrough = 0;
    double lastDay = 0;
    std::vector<double> completionDays;
    bool gapMet = false;

    void Add(double time, double day, bool complete) {
        lastDay = std::max(lastDay, day);
        total += time;
        if (complete) {
            if (!gapMet) {
                doneThrough = std::max(doneThrough, day + 1);
                completionDays.push_back(day + 1);
            }
            furthest = std::max(furthest, day + 1);
            done += time;
        } else if (!gapMet) {
            // The first gap: only what was done before its day counts.
            gapMet = true;
            doneThrough = 0;
            for (double d : completionDays)
                if (d < day + 1) doneThrough = std::max(doneThrough, d);
        }
    }
};

// An item is complete when every flag of its progress list is true; an
// empty (or missing) list counts as complete.
bool Complete(const ZVRValue& item) {
    const ZVRValue list = NewList();
    const ZVRValue text = ListItem(item, kProgressValue);
    if (IsText(text)) Call(g_Func_ds_list_read, {list, text});
    bool complete = true;
    for (int k = 0; k < ListSize(list) && complete; ++k) complete = Truthy(ListItem(list, k));
    Call(g_Func_ds_list_destroy, {list});
    return complete;
}

enum class Read { kAdded, kSkipped, kEnded };

Read ReadCourse(Arrays& out, const ZVRValue& knownColors, int person, const ZVRValue& personColour,
                const std::string& path) {
    std::string line;
    if (!ReadStoredFile(path, &line)) return Read::kSkipped;
    // A text that is no JSON object is skipped, not read as a file without "settings".
    const ZVRValue map = DecodeJsonObject(line);
    if (Number(map, kNoMap) == kNoMap) return Read::kSkipped;
    if (IsUndefined(Member(map, "settings"))) {
        DestroyMap(map);
        return Read::kEnded;
    }
    // Settings that are no map, or lack their "main" list, read as an
    // empty list: the course still gets its aligned entry.
    const ZVRValue settings = Member(map, "settings");
    const bool hasMain = MemberIsMap(map, "settings") && MemberIsList(settings, "main");
    const ZVRValue main = hasMain ? Member(settings, "main") : NewList();
    Course course;
    const ZVRValue start = ListItem(main, kStartValue);
    Append(out.start, start);
    course.lastDay = Number(start);
    Append(out.colour, KnownPathColour(knownColors, path, personColour));
    const std::string name = tovarin::sync::SafeForServerReverse(TextOf(ListItem(main, kNameValue)));
    if (!hasMain) Call(g_Func_ds_list_destroy, {main});

    if (MemberIsMap(map, "content")) {
        const ZVRValue content = Member(map, "content");
        const int count = int(Number(Call(g_Func_ds_map_size, {content})));
        for (int n = 0; n < count; ++n) {
            const std::string key = std::to_string(n);
            if (!MemberIsList(content, key)) continue;
            const ZVRValue item = Member(content, key);
            double time = 0, day = 0;
            if (!NumberOf(ListItem(item, kTimeValue), &time) || !NumberOf(ListItem(item, kPlannedDayValue), &day))
                continue;
            course.Add(time, day, Complete(item));
        }
    }
    Append(out.end, Num(course.lastDay + 1));
    DestroyMap(map);
    if (course.total == 0)
        Append(out.rows, Array({Text(name), Num(person), Num(0), Num(0), Num(0)}));
    else
        Append(out.rows, Array({Text(name), Num(person), Num(course.done / course.total), Num(course.doneThrough),
                                Num(course.furthest)}));
    return Read::kAdded;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dashboard_progress_data) {
    (void)other, (void)argc, (void)args;
    Arrays out;
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    const ZVRValue knownColors = dashboard ? InstanceVariable(Me(dashboard), "known_colors") : Array({});
    const std::string slash = Slash();
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    bool ended = false;
    for (int i = 0; !ended; ++i) {
        // The list is read again before every row, as the sidebar may change it.
        const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
        if (i >= int(Number(RunScript(ktl_Script_sc_array_length, self, {list})))) break;
        const ZVRValue record = Element(Element(list, i), kRecordElement);
        if (!InstanceOf(record) || !Truthy(InstanceVariable(record, "show"))) continue;
        const ZVRValue username = InstanceVariable(record, "username");
        if (!Truthy(RunScript(ktl_Script_sc_directory_exists, self, {username}))) continue;
        const ZVRValue colour = InstanceVariable(record, "color");
        for (const std::string& path : CourseFiles(self, TextOf(username) + slash)) {
            if (ReadCourse(out, knownColors, i, colour, path) == Read::kEnded) {
                ended = true;
                break;
            }
        }
    }
    Set(self, "progress_array", out.rows);
    Set(self, "progress_start", out.start);
    Set(self, "progress_end", out.end);
    Set(self, "progress_color", out.colour);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dashboard_progress_data)
