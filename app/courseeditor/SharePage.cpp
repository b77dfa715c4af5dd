// The course room's "Share with Students" page: one row per student of the
// teacher, in the sidebar's order, with the state of the student's copy of
// the open course ("Not shared", "Shared", "Shared but modified"), an
// "Add to student's account" button and an info icon that lists what a
// modified copy changed; and the polling of the rows' buttons.
//
// Invariants: `share_id` and `share_info_id` have one element per student
// and element i of each belongs to the same row; only a "Not shared" row's
// button is enabled and only a modified row's info icon; `max_share_width`
// is the widest state text in `font_main`; one press is handled per frame;
// a row becomes "Shared" only when the course was copied.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/courseeditor/EditorPages.h"

using namespace tovarin::rt;

namespace tovarin::courseeditor {

namespace {

constexpr double kWindowMargin = 20;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The state of one student's copy before it is named: the comparison's
// text (empty when the copy equals the course) or "Not shared".
ZVRValue CopyState(CInstance* self, CInstance* student, const std::string& file) {
    const ZVRValue courses = FieldOf(student, "courses"_held);
    for (int i = 0; i < Length(courses); ++i) {
        const ZVRValue entry = Element(courses, i);
        if (KIND_OF(&entry) != KIND_STRING || TextOf(entry) != file) continue;
        const std::string slash = TextOf(Global("slash"_held));
        const std::string teacher = TextOf(Element(Element(Global("accounts"_held), 0), 3));
        return RunScript(
            ktl_Script_sc_courses_are_identical, self,
            {Text(teacher + slash + file), Text(TextOf(FieldOf(student, "username"_held)) + slash + file)});
    }
    return Text(kNotShared);
}

double OrderOf(const ZVRValue& row) {
    CInstance* student = InstanceOf(Element(row, kShareStudent));
    return student ? NumberField(student, "order"_held) : 0;
}

void FillPanel(CInstance* self, CInstance* panel) {
    CInstance* window = DialogWindow();
    const double line = Number(Global("event_height_max"_held));
    Set(panel, "header_visible", Bool(false));
    Set(panel, "version", Text(kShareVersion));
    if (window) {
        Set(panel, "w", Num(NumberField(window, "w"_held) - kWindowMargin));
        Set(panel, "h", Num(NumberField(window, "h"_held) - kWindowMargin - 2 * line));
    }
    const ZVRValue panelId = Me(panel);
    std::vector<ZVRValue> students;
    ForEachInstance(kObjectStudent, [&](const ZVRValue& s) { students.push_back(s); });

    ZVRValue infos = Array({});
    for (size_t i = 0; i < students.size(); ++i) {
        const ZVRValue info = MakeWidget(self, kObjectInfo);
        SetElement(infos, int(i), info);
        SetInstanceVariable(info, "draw_to_surface", panelId);
    }
    const std::string file = OpenCourseFile();
    std::vector<ZVRValue> rows;
    for (const ZVRValue& student : students) {
        const ZVRValue button = MakeWidget(self, kObjectButton);
        rows.push_back(Array({student, button, CopyState(self, InstanceOf(student), file)}));
    }
    SetDrawFont(Global("font_main"_held), self);
    // Equal orders may come out either way, as the sidebar leaves them.
    std::sort(rows.begin(), rows.end(), [](const ZVRValue& a, const ZVRValue& b) { return OrderOf(a) < OrderOf(b); });

    double widest = 0;
    ZVRValue share = Array({});
    for (size_t i = 0; i < rows.size(); ++i) {
        ZVRValue row = rows[i];
        const ZVRValue info = Element(infos, int(i));
        const std::string before = TextOf(Element(row, kShareState));
        SetInstanceVariable(info, "description", Text(before));
        const std::string state = before == kNotShared ? kNotShared : before.empty() ? kShared : kSharedModified;
        SetElement(row, kShareState, Text(state));
        widest = std::max(widest, Number(Call(g_Func_string_width, {Text(state)}, self)));
        SetInstanceVariable(info, "disabled", Bool(state != kSharedModified));
        const ZVRValue own = Element(row, kShareButton);
        StyleAsStandard(self, own, "Add to student's account");
        SetInstanceVariable(own, "draw_to_surface", panelId);
        SetInstanceVariable(own, "h", Num(std::floor(Number(Global("height_mid"_held)))));
        SetInstanceVariable(own, "disabled", Bool(state != kNotShared));
        SetElement(share, int(i), row);
    }
    Set(panel, "share_id", share);
    Set(panel, "share_info_id", infos);
    Set(panel, "max_share_width", Num(widest));
}

bool IsSharePanel(CInstance* panel) { return TextOf(FieldOf(panel, "version"_held)) == kShareVersion; }

}  // namespace

void BuildSharePage(CInstance* self) {
    MakeWidget(self, kObjectScrollable);
    std::vector<ZVRValue> panels;
    ForEachInstance(kObjectScrollable, [&](const ZVRValue& p) { panels.push_back(p); });
    for (const ZVRValue& p : panels)
        if (CInstance* panel = InstanceOf(p)) FillPanel(self, panel);
}

void TearDownSharePage(CInstance* self) {
    std::vector<ZVRValue> panels;
    ForEachInstance(kObjectScrollable, [&](const ZVRValue& p) { panels.push_back(p); });
    for (const ZVRValue& p : panels) {
        CInstance* panel = InstanceOf(p);
        if (!panel) continue;
        const ZVRValue share = FieldOf(panel, "share_id"_held), infos = FieldOf(panel, "share_info_id"_held);
        for (int i = 0; i < Length(share); ++i) {
            const ZVRValue button = Element(Element(share, i), kShareButton);
            if (InstanceOf(button)) Call(g_Func_instance_destroy, {button}, self);
            const ZVRValue info = Element(infos, i);
            if (InstanceOf(info)) Call(g_Func_instance_destroy, {info}, self);
        }
        Call(g_Func_instance_destroy, {p}, self);
    }
}

void ServeShareRows(CInstance* self) {
    CInstance* panel = nullptr;
    ForEachInstance(kObjectScrollable, [&](const ZVRValue& p) {
        if (!panel && InstanceOf(p) && IsSharePanel(InstanceOf(p))) panel = InstanceOf(p);
    });
    if (!panel) return;
    ZVRValue share = FieldOf(panel, "share_id"_held);
    for (int i = 0; i < Length(share); ++i) {
        ZVRValue row = Element(share, i);
        CInstance* button = InstanceOf(Element(row, kShareButton));
        if (!button || !FlagField(button, "pressed"_held)) continue;
        Set(button, "pressed", Bool(false));
        const std::string file = OpenCourseFile();
        const ZVRValue student = Element(row, kShareStudent);
        // A course that could not be copied (no course file saved yet) is
        // not shown as shared: the row stays as it was, its button enabled.
        if (!Truthy(RunScript(ktl_Script_sc_push_course_to_student, self, {Text(file), student}))) return;
        SetElement(row, kShareState, Text(kShared));
        SetElement(share, i, row);
        Set(panel, "share_id", share);
        Set(button, "disabled", Bool(true));
        if (CInstance* s = InstanceOf(student)) {
            ZVRValue courses = FieldOf(s, "courses"_held);
            if (KIND_OF(&courses) != KIND_ARRAY) courses = Array({});
            SetElement(courses, Length(courses), Text(file));
            Set(s, "courses", courses);
        }
        const double width = Number(Call(g_Func_string_width, {Text(kShared)}, self));
        Set(panel, "max_share_width", Num(std::max(NumberField(panel, "max_share_width"_held), width)));
        Set(panel, "update", Bool(true));
        return;
    }
}

}  // namespace tovarin::courseeditor
