// The course editor window's layout: the tab bar at the top right below the
// title strip and the controls of the open tab, each a formula of the
// window's rectangle, the line units and its label's measured width. The tab
// bar builds a tab's controls and runs the pass; the pass only places them.
//
// Invariants: controls are placed whether active or not, so a scheduling
// control activated again stands in place; a second run with nothing changed
// changes nothing; the course list keeps half the window's width and the
// publish, check box and delete stack follows the bottom edge; only the
// student list's scroll bar is told to recompute itself.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/dialog/DialogDrawing.h"
#include "app/dialog/DialogWindow.h"
#include "app/dialog/EditorHead.h"
#include "app/dialog/LayoutPass.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

constexpr int kEditorFitRows = 5, kScrollbarRecompute = 0;
constexpr double kMinFirstColumn = 50;
// The least widths, in lines, of the course list and of the name field when
// the window is too narrow for the usual halves.
constexpr double kLeastListLines = 8, kLeastNameLines = 6;
// The least share of the window the assignment types keep beside the preview.
constexpr double kLeastTypesShare = 0.4;
enum Tab : int { kTabEdit = 0, kTabGenerate = 1, kTabImport = 2, kTabShare = 3 };

struct Tabs {
    const LayoutFrame& f;
    CInstance* bar;
    std::string word;  // the account's word for a course
    CInstance* operator[](const char* field) const { return ControlOf(bar, field); }
    double Measure(const std::string& text) const { return Width(f.window, text); }
};

void MarkForRedraw(CInstance* control) { Put(control, "update", 1); }

// The width the Edit tab's right-hand column needs: its widest row of a
// measured label and its controls, and the bottom-right stack.
// The dates row is measured with the longer of its two labels, so that a
// change of the scheduling method moves only the date pickers.
double RightColumnNeeds(const Tabs& t) {
    const double e = t.f.line;
    const auto w = [&](const char* field) { return Get(t[field], "w"); };
    const auto wMin = [&](const char* field) { return Get(t[field], "w_min"); };
    const double rows[] = {
        t.Measure(t.word + " name: ") + kLeastNameLines * e,
        t.Measure("School days: ") + w("course_weekdays_id"),
        t.Measure("Days to get back on track: ") + w("back_on_track_id"),
        t.Measure("Scheduling method: ") + w("toggle_schedule_manual_id") + w("toggle_schedule_automatic_id"),
        std::max(t.Measure(t.word + " dates: "), t.Measure(t.word + " start: ")) + wMin("course_start_id") +
            t.Measure(" - ") + wMin("course_end_id") + 5 + w("course_shift_button_id"),
        t.Measure("Assignments per day: ") + w("course_assignments_per_day_id"),
        w("publish_button_id"),
        w("course_change_past_id"),
        w("course_delete_button_id"),
    };
    return *std::max_element(std::begin(rows), std::end(rows)) + 5;
}

void EditTab(const Tabs& t) {
    const LayoutFrame& f = t.f;
    const double e = f.line, m = f.mid, right = f.x + f.w;
    CInstance* list = t["course_editor_id"];
    CInstance* expand = t["expand_all_button_id"];
    CInstance* collapse = t["collapse_all_button_id"];
    // Half the window, unless the right-hand column then could not hold its
    // widest row: in a narrow window the list gives up the difference (down
    // to its least width).
    const double spare = f.w - 30 - RightColumnNeeds(t);
    Put(list, "w", std::floor(std::min(f.w / 2, std::max(kLeastListLines * e, spare))));
    const double column = f.x + 5 + Get(list, "w") + 20 + 5;  // the right-hand column
    // The list buttons share the tab bar's row only while they keep clear of
    // it; under it they stay over the list (one above the other when the
    // list is narrower than the two side by side), and the list moves down
    // below them.
    const double pair = Get(expand, "w") + 10 + Get(collapse, "w");
    const EditorHead head = RowHead(t.bar, f.x, f.y, m, pair);
    const bool stacked = head.drop > 0 && f.x + 5 + pair + 5 > column;
    const double drop = head.drop + (stacked ? Get(expand, "h") + 5 : 0);
    PutXY(list, f.x + 5, f.y + 2 * m + 10 + drop);
    Put(list, "h", f.h - (Get(list, "y") - f.y) - m - 15);
    Put(list, "item_width", Get(list, "w"));
    MarkForRedraw(list);
    PlaceScrollbar(list);
    ForEachInstance(kObjectCourseEditor, [](const ZVRValue& id) { UserEvent(InstanceOf(id), kEditorFitRows); });

    PutXY(expand, std::floor(f.x + 5), std::floor(head.y));
    if (stacked)
        PutXY(collapse, std::floor(f.x + 5), Get(expand, "y") + Get(expand, "h") + 5);
    else
        PutXY(collapse, f.x + 15 + Get(expand, "w"), Get(expand, "y"));
    PutXY(t["add_item_button_id"], Get(list, "x"), std::floor(Get(list, "y") + Get(list, "h") + 10));

    CInstance* name = t["course_name_id"];
    PutXY(name, column + t.Measure(t.word + " name: "), Get(t.bar, "y") + m + 5);
    Put(name, "w", right - Get(name, "x") - 5);
    CInstance* description = t["course_description_id"];
    // The description's label wraps to the column; its extra lines push the
    // field down.
    const double labelLines = WrappedHeight(f.window, DescriptionLabel(t.word), right - 5 - column);
    PutXY(description, std::floor(column), std::floor(Get(name, "y") + Get(name, "h") + std::max(e, labelLines) + 5));
    Put(description, "w", right - Get(description, "x") - 5);
    CInstance* weekdays = t["course_weekdays_id"];
    PutXY(weekdays, Get(description, "x") + t.Measure("School days: "),
          Get(description, "y") + Get(description, "h") + 5);
    CInstance* catchUp = t["back_on_track_id"];
    PutXY(catchUp, std::floor(column + t.Measure("Days to get back on track: ")),
          std::floor(Get(weekdays, "y") + 2 * e + 5));
    // The catch-up note beside the counter wraps to what is left of the row
    // (the tab bar lays the page out again when the counter changes).
    const double noteDepth =
        WrappedHeight(f.window, CatchUpNote(Get(catchUp, "number")), right - 5 - Get(catchUp, "x") - Get(catchUp, "w"));
    CInstance* manual = t["toggle_schedule_manual_id"];
    PutXY(manual, std::floor(column + t.Measure("Scheduling method: ")),
          Get(catchUp, "y") + std::max(m, noteDepth) + 5);
    CInstance* automatic = t["toggle_schedule_automatic_id"];
    PutXY(automatic, std::floor(Get(manual, "x") + Get(manual, "w")), std::floor(Get(manual, "y")));

    const bool byDates = TextOf(FieldOf(list, "schedule_type"_held)) == "automatic";
    CInstance* start = t["course_start_id"];
    PutXY(start, column + t.Measure(t.word + (byDates ? " dates: " : " start: ")),
          std::floor(Get(automatic, "y") + m + 5));
    CInstance* end = t["course_end_id"];
    PutXY(end, Get(start, "x") + Get(start, "w_min") + t.Measure(" - "), Get(start, "y"));
    PutXY(t["course_shift_button_id"], Get(end, "x") + Get(end, "w_min") + 5, std::floor(Get(end, "y") - (m - e) / 2));
    PutXY(t["course_assignments_per_day_id"], column + t.Measure("Assignments per day: "), Get(start, "y") + e + 5);

    // The bottom-right stack above the window's own buttons.
    // It moves down out of the column's last row when the foot buttons leave
    // it the room (a large text in a small window).
    CInstance* publish = t["publish_button_id"];
    CInstance* perDay = t["course_assignments_per_day_id"];
    const double usual = f.y + f.h - (e + 5) * 3 - e * 2 - 5 - e;
    const double columnEnd = Get(perDay, "y") + std::max(e, Get(perDay, "h")) + 5;
    const double footTop = f.y + f.h - Get(ControlOf(f.window, "button_1"), "h") - 5;
    const double stackDepth = 3 * m + 10;
    const double lowest = footTop - 5 - stackDepth;
    PutXY(publish, right - Get(publish, "w") - 5, std::max(usual, std::min(columnEnd, lowest)));
    // The check box paints its whole width (its text ends one height short of
    // it), so it is right-aligned like the buttons: moved right by its height
    // it would paint past the window's right edge.
    CInstance* past = t["course_change_past_id"];
    PutXY(past, right - Get(past, "w") - 5, Get(publish, "y") + m + 5);
    CInstance* remove = t["course_delete_button_id"];
    PutXY(remove, right - Get(remove, "w") - 5, Get(past, "y") + m + 5);
}

void GenerateTab(const Tabs& t) {
    const LayoutFrame& f = t.f;
    const double e = f.line, m = f.mid;
    CInstance* types = t["assignment_generator_id"];
    // Under the tab bar (when the hint does not fit beside it) both lists
    // start lower, by the hint's extra depth.
    const EditorHead head = TextHead(f.window, t.bar, f.x, f.y, f.w, m, EditorHeadText(f.window, kTabGenerate, t.word));
    PutXY(types, f.x + 5, f.y + m + e + 10 + head.drop);
    // 60% of the window, unless the preview's column could not then hold its
    // buttons or its counter after its label: then the types give way (down
    // to 40% of the window).
    const std::string label = "# of assignments in " + TextOf(Call(g_Func_string_lower, {Text(t.word)})) + ": ";
    const double needs =
        std::max({Get(t["expand_all_button_id"], "w") + 5 + Get(t["collapse_all_button_id"], "w"),
                  t.Measure(label) + Get(t["assignment_count_id"], "w"), Get(t["assignment_generate_id"], "w")});
    Put(types, "w", std::max(f.w * kLeastTypesShare, std::min(f.w * 0.6, f.w - 30 - 25 - needs)));
    // With a large text the bar is deeper than the gap over the types: when
    // the types (with their scroll bar) reach under the bar, they start
    // below it.
    CInstance* typesBar = ControlOf(types, "scrollbar_id");
    const double typesRight = Get(types, "x") + Get(types, "w") + (typesBar ? Get(typesBar, "w") : 0);
    if (typesRight > Get(t.bar, "x")) Put(types, "y", std::max(Get(types, "y"), Get(t.bar, "y") + Get(t.bar, "h") + 5));
    Put(types, "h", f.h - (Get(types, "y") - f.y) - 5);
    MarkForRedraw(types);
    PlaceScrollbar(types);
    CInstance* preview = t["assignment_preview_id"];
    PutXY(preview, Get(types, "x") + Get(types, "w") + 20 + 5, f.y + m * 3 + 15 + head.drop);
    Put(preview, "w", f.w - (Get(preview, "x") - f.x) - 25);
    Put(preview, "h", f.h - (Get(preview, "y") - f.y) - 20 - e - m * 2);
    PlaceScrollbar(preview);

    const double px = Get(preview, "x"), below = Get(preview, "y") + Get(preview, "h") + 5;
    CInstance* count = t["assignment_count_id"];
    PutXY(count, std::floor(px + t.Measure(label)), std::floor(below));
    CInstance* expand = t["expand_all_button_id"];
    PutXY(expand, std::floor(px), std::floor(Get(preview, "y") - m - 5));
    PutXY(t["collapse_all_button_id"], std::floor(Get(expand, "x") + Get(expand, "w") + 5),
          std::floor(Get(expand, "y")));
    PutXY(t["assignment_generate_id"], std::floor(px), std::floor(Get(count, "y") + Get(count, "h") + 5));

    // The types' help icon is drawn on the types' surface; the tab bar keeps
    // its offset from the bar, which the bar's move above has shifted.
    if (CInstance* info = t["assignment_type_info_id"])
        PutXY(info, Get(t.bar, "x") + Get(t.bar, "assignment_type_info_id_offset_x"),
              Get(t.bar, "y") + Get(t.bar, "assignment_type_info_id_offset_y"));
}

// Every instance of an object gets the same place and size (the room holds
// one of each); the values are computed from the first.
void PlaceEvery(int object, double x, double y, double w, double h) {
    ForEachInstance(object, [&](const ZVRValue& id) {
        CInstance* control = InstanceOf(id);
        PutXY(control, x, y);
        Put(control, "w", w);
        Put(control, "h", h);
    });
}

void ImportTab(const Tabs& t) {
    const LayoutFrame& f = t.f;
    const double e = f.line, m = f.mid;
    const EditorHead head = TextHead(f.window, t.bar, f.x, f.y, f.w, m, EditorHeadText(f.window, kTabImport, t.word));
    const double tableY = std::floor(f.y + m + e * 3 + 5 + 5 + head.drop);
    PlaceEvery(kObjectDataViewer, f.x + 5, tableY, std::floor(f.w - e * 22), std::floor(f.h - (tableY - f.y) - 5));
    CInstance* table = FirstInstance(kObjectDataViewer);
    const double tx = Get(table, "x"), ty = Get(table, "y"), tw = Get(table, "w"), th = Get(table, "h");
    if (table) {
        CInstance* search = ControlOf(table, "search_id");
        PutXY(search, tx, std::floor(ty - e * 2 - 1));
        Put(search, "w", tw);
        CInstance* bar = ControlOf(table, "scrollbar_id");
        PutXY(bar, tx + tw, std::floor(ty));
        Put(bar, "h", std::floor(th));
        ZVRValue columns = FieldOf(table, "columns_width"_held);
        if (Truthy(Call(g_Func_is_array, {columns}))) {
            // The first column takes what the other two leave, at least 50.
            const double rest = tw - Number(Element(columns, 1)) - Number(Element(columns, 2));
            SetElement(columns, 0, Num(std::max(kMinFirstColumn, rest)));
            SetField(table, "columns_width", columns);
        }
    }

    const double column = tx + tw + 20 + 5;
    CInstance* expand = t["expand_all_button_id"];
    PutXY(expand, std::floor(column), std::floor(f.y + m + Get(t.bar, "h") + 10 + head.drop));
    PutXY(t["collapse_all_button_id"], std::floor(Get(expand, "x") + Get(expand, "w") + 5),
          std::floor(Get(expand, "y")));
    const double previewY = Get(expand, "y") + Get(expand, "h") + 5;
    PlaceEvery(kObjectCoursePreview, column, previewY, f.w - (column - f.x) - 25, f.h - (previewY - f.y) - m * 2 - 15);
    CInstance* preview = FirstInstance(kObjectCoursePreview);
    PlaceScrollbar(preview);
    const double px = Get(preview, "x"), below = std::floor(Get(preview, "y") + Get(preview, "h") + 5);
    CInstance* import = t["import_button_id"];
    PutXY(import, std::floor(px), below);
    PutXY(t["delete_button_id"], Get(import, "x") + Get(import, "w") + 5, below);
}

void ShareTab(const Tabs& t) {
    const LayoutFrame& f = t.f;
    const EditorHead head =
        TextHead(f.window, t.bar, f.x, f.y, f.w, f.mid, EditorHeadText(f.window, kTabShare, t.word));
    ForEachInstance(kObjectScrollable, [&](const ZVRValue& id) {
        CInstance* students = InstanceOf(id);
        if (!students) return;
        PutXY(students, f.x + 5, std::floor(f.y + f.mid + f.line * 3 + 5 + 5 + head.drop));
        Put(students, "w", std::floor(f.w - f.line - 10));
        Put(students, "h", std::floor(f.h - (Get(students, "y") - f.y) - 10 - f.mid));
        UserEvent(PlaceScrollbar(students), kScrollbarRecompute);
        MarkForRedraw(students);
    });
}

}  // namespace

void LayOutCourseEditor(const LayoutFrame& f) {
    ForEachInstance(kObjectViewPicker, [&](const ZVRValue& id) {
        CInstance* bar = InstanceOf(id);
        if (!bar) return;
        PutXY(bar, f.x + f.w - Get(bar, "w") - Get(bar, "gap") - 5, f.y + f.mid + 5);
        const Tabs t{f, bar, TextOf(Global("terminology_course"_held))};
        switch (int(Number(FieldOf(bar, "selection"_held), -1))) {
            case kTabEdit:
                EditTab(t);
                break;
            case kTabGenerate:
                GenerateTab(t);
                break;
            case kTabImport:
                ImportTab(t);
                break;
            case kTabShare:
                ShareTab(t);
                break;
            default:
                break;
        }
    });
}

}  // namespace tovarin::dialog
