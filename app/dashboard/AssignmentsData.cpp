// The dashboard's marking data, run on the "assignments" panel:
// `sc_dashboard_assignments_data` gathers one row for every assignment of
// every course file of every student shown in the sidebar, with room for a
// grade field and a "Completed" box per row (made when the row is first
// drawn in view, MarkingWidgets.h); `sc_dashboard_assignments_button_titles`
// picks the rows the current filter shows and captions the five filter
// buttons with their counts.
//
// Invariants: every gathering call rebuilds the rows and their companions
// from the files; `assignments_array`, `assignments_ds_map`,
// `assignments_color`, `assignments_grade_id_array` and
// `assignments_completed_id_array`, `assignments_course_file` and
// `assignments_username` have one entry per row, indexed by the row's
// element 0; a row is overdue only when not done and planned (a day above
// 0) before today; the row copy in element 11 and the two widgets of a row
// belong to the panel and are freed by the next call (widgets are woken
// first, since a deactivated instance cannot be destroyed). Decoded course
// documents never outlive the call. Rows come in sidebar order of the
// students, then in index order of the files, then in content-key order.
// A course file without "settings" ends the gathering, keeping the rows so
// far. The filtered list is only rebuilt by the titles script, so a mark
// given meanwhile leaves the rows on screen where they are; the captions
// are counted again at once (CaptionFilterButtons), so that they tell the
// marks as they stand.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/dashboard/DashboardFiles.h"
#include "app/dashboard/MarkingWidgets.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using namespace tovarin::dashboard;

namespace {

constexpr double kNoGrade = -1;
inline constexpr const char* kCourseEnding = ".course";

// Values of a stored assignment row.
enum StoredValue { kName = 0, kWeight = 4, kProgress = 5, kGrade = 9, kPlannedDay = 11 };
// Elements of a gathered row.
enum RowElement { kRowDone = 6, kRowOverdue = 7, kRowGrade = 9, kRowList = 11 };

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

void Append(ZVRValue& array, const ZVRValue& value) { SetElement(array, Length(array), value); }

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool IsTrue(const ZVRValue& value) {
    double n = 0;
    return NumberOf(value, &n) && n == 1;
}

// Cuts each of the pieces from both ends of the text, again and again while
// one of them is there (an empty piece cuts nothing).
std::string TrimPieces(std::string text, const std::vector<std::string>& pieces) {
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string& p : pieces) {
            if (p.empty()) continue;
            if (text.compare(0, p.size(), p) == 0 && text.size() >= p.size()) {
                text.erase(0, p.size());
                cut = true;
            }
            if (EndsWith(text, p) && !text.empty()) {
                text.erase(text.size() - p.size());
                cut = true;
            }
        }
    }
    return text;
}

// Done when every progress flag is true; no flags counts as done.
bool AllDone(const ZVRValue& written) {
    const ZVRValue list = NewList();
    if (IsText(written)) Call(g_Func_ds_list_read, {list, written});
    bool done = true;
    for (int k = 0; k < ListSize(list); ++k) done = done && IsTrue(ListItem(list, k));
    Call(g_Func_ds_list_destroy, {list});
    return done;
}

// A weight of 0 keeps an assignment out of the marks.
bool CountsForMarks(const ZVRValue& stored) {
    double weight = 0;
    return !(NumberOf(ListItem(stored, kWeight), &weight) && weight == 0);
}

struct Student {
    int index = 0;
    ZVRValue color;
    std::string username;
    std::string folder;  // username and the separator
};

struct Gathering {
    CInstance* self;
    ZVRValue knownColors;
    double today = 0;
    ZVRValue rows = Array({});
    ZVRValue written = Array({});
    ZVRValue colours = Array({});
    ZVRValue fields = Array({});
    ZVRValue boxes = Array({});
    ZVRValue files = Array({});
    ZVRValue usernames = Array({});
    bool ended = false;
};

void AppendRow(Gathering& g, const Student& s, const std::string& path, const std::string& courseName, int m,
               const ZVRValue& stored, const ZVRValue& colour) {
    const bool done = AllDone(ListItem(stored, kProgress));
    const ZVRValue planned = ListItem(stored, kPlannedDay);
    double day = 0;
    const bool overdue = !done && IsPlannedDay(planned, &day) && day < g.today;
    const ZVRValue copy = NewList();
    Call(g_Func_ds_list_copy, {copy, stored});
    const bool counts = CountsForMarks(stored);
    Append(g.rows, Array({Num(Length(g.rows)), Num(s.index), Text(TrimPieces(path, {s.folder, kCourseEnding})),
                          Text(courseName), Num(m), ListItem(stored, kName), Bool(done), Bool(overdue), Bool(counts),
                          ListItem(stored, kGrade), planned, copy}));
    Append(g.written, Call(g_Func_ds_list_write, {stored}));
    Append(g.colours, colour);
    // The row's grade field and box are made when it is first drawn in view.
    Append(g.fields, Num(kNoInstance));
    Append(g.boxes, Num(kNoInstance));
    Append(g.files, Text(path));
    Append(g.usernames, Text(s.username));
}

// The decoder wraps text that is no JSON object as a map holding only
// "default" (it never answers -1): such a file is no course.
bool IsObject(const ZVRValue& map) {
    return !(Number(Call(g_Func_ds_map_size, {map})) == 1 && !IsUndefined(Member(map, "default")));
}

void ReadCourse(Gathering& g, const Student& s, const std::string& path) {
    std::string line;
    if (!ReadStoredFile(path, &line)) return;
    const ZVRValue map = DecodeJson(line);
    if (Number(map, kNoMap) == kNoMap) return;
    if (!IsObject(map)) {
        DestroyMap(map);
        return;
    }
    // A document without settings ends the gathering; freeing it keeps
    // the decoded maps from outliving the call.
    if (!MemberIsMap(map, "settings")) {
        DestroyMap(map);
        g.ended = true;
        return;
    }
    const ZVRValue settings = Member(map, "settings");
    std::string name;
    if (MemberIsList(settings, "main"))
        name = tovarin::sync::SafeForServerReverse(TextOf(ListItem(Member(settings, "main"), 0)));
    const ZVRValue colour = KnownPathColour(g.knownColors, path, s.color);
    if (MemberIsMap(map, "content")) {
        const ZVRValue content = Member(map, "content");
        const int count = int(Number(Call(g_Func_ds_map_size, {content})));
        for (int m = 0; m < count; ++m) {
            const std::string key = std::to_string(m);
            if (!MemberIsList(content, key)) continue;
            AppendRow(g, s, path, name, m, Member(content, key), colour);
        }
    }
    DestroyMap(map);
}

// Wakes each row's field and box and destroys them, row by row: a
// deactivated instance would survive, and going row by row takes each pair
// from the front of the room's instance list (field after field would
// search past every box left behind).
void DestroyWidgets(CInstance* self) {
    const ZVRValue fields = InstanceVariable(Me(self), "assignments_grade_id_array");
    const ZVRValue boxes = InstanceVariable(Me(self), "assignments_completed_id_array");
    for (int i = 0; i < std::max(Length(fields), Length(boxes)); ++i) {
        for (const ZVRValue& id : {Element(fields, i), Element(boxes, i)}) {
            double n = 0;
            if (KIND_OF(&id) != KIND_REF && !(NumberOf(id, &n) && n >= 0)) continue;
            Call(g_Func_instance_activate_object, {id}, self);
            Destroy(self, id);
        }
    }
}

bool IsUngraded(const ZVRValue& row) {
    double grade = 0;
    return NumberOf(Element(row, kRowGrade), &grade) && grade == kNoGrade;
}

// Whether a row passes a filter; an unknown filter passes nothing.
bool Passes(const std::string& filter, const ZVRValue& row) {
    const bool done = Truthy(Element(row, kRowDone));
    if (filter == "all") return true;
    if (filter == "not_marked") return IsUngraded(row);
    if (filter == "marked") return !IsUngraded(row);
    if (filter == "overdue") return !done && Truthy(Element(row, kRowOverdue));
    if (filter == "needs_marking") return done && IsUngraded(row);
    return false;
}

struct Caption {
    const char* filter;
    const char* title;
};
constexpr Caption kCaptions[] = {{"all", "All"},
                                 {"not_marked", "Not marked"},
                                 {"marked", "Marked"},
                                 {"overdue", "Overdue"},
                                 {"needs_marking", "Needs Marking"}};

}  // namespace

namespace tovarin::dashboard {

bool IsPlannedDay(const ZVRValue& planned, double* day) { return NumberOf(planned, day) && *day > 0; }

void CaptionFilterButtons(CInstance* dashboard, const ZVRValue& rows) {
    const ZVRValue buttons = InstanceVariable(Me(dashboard), "filter_buttons_array");
    for (int b = 0; b < Length(buttons); ++b) {
        const ZVRValue button = Element(buttons, b);
        if (!Exists(button)) continue;
        const std::string version = TextOf(InstanceVariable(button, "version"));
        for (const Caption& c : kCaptions) {
            if (version != c.filter) continue;
            int n = 0;
            for (int r = 0; r < Length(rows); ++r) n += Passes(c.filter, Element(rows, r)) ? 1 : 0;
            SetInstanceVariable(button, "text", Text(std::string(c.title) + " (" + std::to_string(n) + ")"));
        }
    }
}

}  // namespace tovarin::dashboard

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dashboard_assignments_data) {
    (void)other, (void)argc, (void)args;
    const ZVRValue old = InstanceVariable(Me(self), "assignments_array");
    for (int r = 0; r < Length(old); ++r) {
        const ZVRValue list = Element(Element(old, r), kRowList);
        if (!IsUndefined(list)) Call(g_Func_ds_list_destroy, {list});
    }
    Set(self, "assignments_array", Array({}));
    DestroyWidgets(self);
    Set(self, "assignments_grade_id_array", Array({}));
    Set(self, "assignments_completed_id_array", Array({}));

    CInstance* dashboard = Screen();
    Gathering g{self, dashboard ? InstanceVariable(Me(dashboard), "known_colors") : Array({}),
                Number(Global("today"_held))};
    const std::string slash = Slash();
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    const int count = int(Number(RunScript(ktl_Script_sc_array_length, self, {list})));
    for (int i = 0; i < count && !g.ended; ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (!InstanceOf(record) || !Truthy(InstanceVariable(record, "show"))) continue;
        const ZVRValue username = InstanceVariable(record, "username");
        if (!Truthy(RunScript(ktl_Script_sc_directory_exists, self, {username}))) continue;
        const Student s{i, InstanceVariable(record, "color"), TextOf(username), TextOf(username) + slash};
        for (const std::string& path : CourseFiles(self, s.folder)) {
            ReadCourse(g, s, path);
            if (g.ended) break;
        }
    }
    Set(self, "assignments_array", g.rows);
    Set(self, "assignments_ds_map", g.written);
    Set(self, "assignments_color", g.colours);
    Set(self, "assignments_grade_id_array", g.fields);
    Set(self, "assignments_completed_id_array", g.boxes);
    Set(self, "assignments_course_file", g.files);
    Set(self, "assignments_username", g.usernames);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dashboard_assignments_data)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dashboard_assignments_button_titles) {
    (void)self, (void)other, (void)argc, (void)args;
    CInstance* dashboard = Screen();
    if (!dashboard) return result;
    const ZVRValue panelId = InstanceVariable(Me(dashboard), "surface_scrollable_id");
    CInstance* panel = Exists(panelId) ? InstanceOf(panelId) : nullptr;
    if (!panel) return result;
    const ZVRValue rows = InstanceVariable(panelId, "assignments_array");
    const std::string filter = TextOf(InstanceVariable(Me(dashboard), "filter"));
    ZVRValue filtered = Array({});
    for (int r = 0; r < Length(rows); ++r)
        if (Passes(filter, Element(rows, r))) Append(filtered, Element(rows, r));
    Set(panel, "assignments_array_filtered", filtered);

    CaptionFilterButtons(dashboard, rows);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dashboard_assignments_button_titles)
