// The dashboard's marking list (`sc_draw_dashboard_assignments`), the
// content script of the "assignments" panel: the rows the filter chose, a
// centred heading per student (a separator line above every heading but
// the first), a band in the course's colour at each change of course, and
// one lighter band per assignment with its name on the left and its due day
// or mark on the right; each visible row's grade field and "Completed" box
// are placed at the row's right end, and the row under the pointer is
// darkened and left in `tooltip_array` for the day tooltip. Only what can
// reach the surface is drawn: the other rows are walked for their heights
// and the pointer test alone, so a class of thousands of rows draws the
// few in view, and a row's widgets are made when its band is first drawn
// (MarkingWidgets.h).
//
// Invariants: `tooltip_array` is -1 or the hover record of the one row
// under the pointer, rebuilt at every call; after a call exactly the
// widgets of bands inside the surface are active (the others, filtered out
// or scrolled away, are deactivated so they neither draw nor take input);
// the lists read for the hover record are freed before the call returns; a
// script error inside the drawing is reported through `sc_error_soft` and
// the call returns the y reached, leaving the font `font_main` and the
// alignment left as everywhere else.
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/dashboard/MarkingWidgets.h"
#include "app/sync/SyncStamp.h"
#include "app/ui/SoftErrorGuard.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"

using namespace tovarin::rt;

namespace {

constexpr double kNoRecord = -1;
constexpr double kCourseWork = 0;
constexpr double kGap = 5;
constexpr double kSeparatorWidth = 3;
constexpr double kFieldDrop = 2;  // the field sits this far above its band's middle line
constexpr double kFieldRound = 2.5;

// Elements of a drawn row and values of its stored assignment row.
enum RowElement {
    kRowIndex = 0,
    kRowStudent = 1,
    kRowCourse = 2,
    kRowCourseName = 3,
    kRowName = 5,
    kRowPlanned = 10,
    kRowList = 11
};
enum StoredValue { kStoredProgress = 5, kStoredTasks = 10 };

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }
void Append(ZVRValue& array, const ZVRValue& value) { SetElement(array, Length(array), value); }
bool Alive(const ZVRValue& id) { return InstanceExists(id); }
double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }
void Colour(const ZVRValue& c) { Call(g_Func_draw_set_colour, {c}); }
void Fill(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)});
}

// A new list read from its written form (empty when there is none).
ZVRValue ReadList(const ZVRValue& written) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    if (KIND_OF(&written) == KIND_STRING) Call(g_Func_ds_list_read, {list, written});
    return list;
}
ZVRValue ListValue(const ZVRValue& list, int i) { return Call(g_Func_ds_list_find_value, {list, Num(i)}); }
int ListSize(const ZVRValue& list) { return int(Number(Call(g_Func_ds_list_size, {list}))); }
bool IsTrue(const ZVRValue& value) {
    double n = 0;
    return NumberOf(value, &n) && n == 1;
}

struct Panel {
    CInstance* self;
    double x, y, w, h, E, mid;
    ZVRValue rows, colours, fields, boxes, sidebar;
    double mouseX, mouseY;
    bool madeWidgets = false;
};

// Whether anything drawn between the surface ys top and bottom can reach
// the surface: one band height of slack covers text that hangs below its
// line and lines drawn wider than one pixel.
bool InView(const Panel& p, double top, double bottom) { return bottom >= -p.E && top <= p.h + p.E; }

// The course-work record the day tooltip draws for a hovered row: course,
// colour, the stored row, and its tasks with their done flags ("Completed"
// for a row without tasks).
ZVRValue HoverRecord(CInstance* self, const ZVRValue& row, const ZVRValue& colour) {
    const ZVRValue stored = Element(row, kRowList);
    ZVRValue record =
        Array({Num(kNoRecord), Num(kNoRecord), Element(row, kRowCourseName), colour, Num(kCourseWork), stored});
    const ZVRValue tasks = ReadList(ListValue(stored, kStoredTasks));
    const ZVRValue progress = ReadList(ListValue(stored, kStoredProgress));
    ZVRValue names = Array({}), done = Array({});
    if (ListSize(tasks) == 0) {
        Append(names, Text("Completed"));
        Append(done, Bool(IsTrue(ListValue(progress, 0))));
    }
    for (int j = 0; j < ListSize(tasks); ++j) {
        Append(names, Text(tovarin::sync::SafeForServerReverse(TextOf(ListValue(tasks, j)))));
        Append(done, Bool(IsTrue(ListValue(progress, j))));
    }
    Call(g_Func_ds_list_destroy, {tasks});
    Call(g_Func_ds_list_destroy, {progress});
    (void)self;
    Append(record, names);
    Append(record, done);
    return record;
}

// The due-day text that fits the width: with the full month, with the
// short month, then the short month and day alone (taken even unfitting).
std::string DueText(double planned, double today, double available) {
    const std::string prefix = planned < today ? "was due " : "due on ";
    const tovarin::core::LocalDate date = tovarin::core::LocalDateOf(planned);
    const int month = date.month;
    const std::string day = std::to_string(date.day);
    const std::string full = TextOf(Element(Global("month"_held), month - 1));
    const std::string brief = TextOf(Element(Global("month_3"_held), month - 1));
    for (const std::string& text : {prefix + full + " " + day, prefix + brief + " " + day})
        if (Width(text) <= available) return text;
    return brief + " " + day;
}

// The right-hand text of a row: its due day while unmarked, else "Done"
// (no marks) or the mark's letter. An unplanned row has no due day.
std::string StatusText(CInstance* self, const ZVRValue& row, const ZVRValue& field, double available) {
    const ZVRValue mark = InstanceVariable(field, "text_actual");
    if (TextOf(mark).empty()) {
        double planned = 0;
        if (!tovarin::dashboard::IsPlannedDay(Element(row, kRowPlanned), &planned)) return "";
        return DueText(planned, Number(Global("today"_held)), available);
    }
    if (Truthy(InstanceVariable(field, "disabled"))) return "Done";
    return TextOf(RunScript(ktl_Script_sc_grade_letter, self, {Call(g_Func_real, {mark})}));
}

// The sidebar's rows, looked up once a drawing: a search for the sidebar
// walks every instance waiting to wake or sleep, and a drawing puts
// thousands of widgets to sleep.
ZVRValue SidebarRows() {
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    return sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
}

std::string StudentField(const ZVRValue& sidebarRows, int student, const char* name) {
    const ZVRValue record = Element(Element(sidebarRows, student), 2);
    return InstanceOf(record) ? TextOf(InstanceVariable(record, name)) : "";
}

// Puts the grade field and its box at the right end of the band at y.
void PlaceWidgets(const Panel& p, const ZVRValue& field, const ZVRValue& box, double y) {
    const double fieldX = p.x + p.w - Number(InstanceVariable(field, "w")) - kGap - Number(InstanceVariable(box, "w"));
    const double fieldY = p.y + std::floor(y + kFieldRound) - kFieldDrop;
    SetInstanceVariable(field, "x", Num(fieldX));
    SetInstanceVariable(field, "y", Num(fieldY));
    SetInstanceVariable(box, "x", Num(fieldX + Number(InstanceVariable(field, "w")) + kGap));
    SetInstanceVariable(box, "y", Num(fieldY));
}

struct Walk {
    double y = 0;
    std::string student, course;
    std::vector<bool> shown;
};

// Walks one row: its heading and course band when they change, then its
// band. Only what can reach the surface is drawn and only the rows in view
// get (and place) their widgets, but every row moves the walk on and is
// tested against the pointer, so the content height and the hover record
// are those of the whole list.
void DrawRow(Panel& p, Walk& walk, int i, const ZVRValue& row) {
    const int r = int(Number(Element(row, kRowIndex)));
    const double E = p.E;
    const int student = int(Number(Element(row, kRowStudent)));
    const std::string username = StudentField(p.sidebar, student, "username");
    if (username != walk.student) {
        if (i > 0) {
            const double lineY = std::floor(walk.y + p.mid / 2);
            if (InView(p, lineY, lineY)) {
                Colour(Global("accent"_held));
                Call(g_Func_draw_line_width,
                     {Num(2 * p.mid), Num(lineY), Num(p.w - 2 * p.mid), Num(lineY), Num(kSeparatorWidth)});
            }
            walk.y += p.mid;
        }
        walk.student = username;
        if (InView(p, walk.y, walk.y + E)) {
            Colour(Global("primary_inverse"_held));
            SetDrawFont(Global("font_button_bold"_held));
            Call(g_Func_draw_set_halign, {Num(kAlignCentre)});
            Call(g_Func_draw_text,
                 {Num(std::floor(p.w / 2)), Num(walk.y), Text(StudentField(p.sidebar, student, "name"))});
            SetDrawFont(Global("font_main"_held));
            Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
        }
        walk.y += E + kGap;
    }
    const ZVRValue colour = Element(p.colours, r);
    const std::string course = TextOf(Element(row, kRowCourse));
    if (course != walk.course) {
        walk.course = course;
        if (InView(p, walk.y, walk.y + E)) {
            Colour(colour);
            Fill(0, walk.y, p.w, walk.y + E);
            Colour(RunScript(ktl_Script_sc_text_color, p.self, {colour}));
            Call(g_Func_draw_text, {Num(kGap), Num(walk.y), Element(row, kRowCourseName)});
        }
        walk.y += E + kGap;
    }
    const bool hovered =
        p.mouseX >= p.x && p.mouseX <= p.x + p.w && p.mouseY >= p.y + walk.y && p.mouseY <= p.y + walk.y + E;
    if (!InView(p, walk.y, walk.y + E)) {
        if (hovered) Set(p.self, "tooltip_array", HoverRecord(p.self, Element(p.rows, r), colour));
        walk.y += E + kGap;
        return;
    }
    // A band drawn needs its widgets' settings (its status text stands left
    // of them), also one just outside the surface.
    if (r >= 0 && r < int(walk.shown.size()) && !Alive(Element(p.fields, r))) {
        const ZVRValue before = Element(p.fields, r);
        tovarin::dashboard::EnsureRowWidgets(p.self, p.fields, p.boxes, r);
        p.madeWidgets |= Number(Element(p.fields, r), -1) != Number(before, -1);
    }
    if (walk.y > -E && walk.y < p.h && r >= 0 && r < int(walk.shown.size())) {
        walk.shown[r] = true;
        PlaceWidgets(p, Element(p.fields, r), Element(p.boxes, r), walk.y);
    }
    const ZVRValue field = Element(p.fields, r), box = Element(p.boxes, r);

    const ZVRValue base = Call(g_Func_merge_colour, {Global("primary"_held), colour, Global("alpha_highlight"_held)});
    ZVRValue band = base;
    if (hovered) {
        band = RunScript(ktl_Script_sc_color_selected_darker, p.self, {base});
        Set(p.self, "tooltip_array", HoverRecord(p.self, Element(p.rows, r), colour));
    }
    if (Alive(box)) {
        SetInstanceVariable(box, "background", band);
        SetInstanceVariable(box, "update", Bool(true));
    }
    Colour(band);
    Fill(0, walk.y, p.w, walk.y + E);
    const ZVRValue textColour = RunScript(ktl_Script_sc_text_color, p.self, {band});
    Colour(textColour);
    const ZVRValue name = Element(row, kRowName);
    Call(g_Func_draw_text, {Num(kGap + E), Num(walk.y), name});

    const bool disabled = Truthy(InstanceVariable(field, "disabled"));
    const double right = Number(InstanceVariable(disabled ? box : field, "x"));
    const double available = (right - p.x) - (kGap + E) - Number(Call(g_Func_string_width, {name})) - Width(" ");
    const std::string status = StatusText(p.self, row, field, available);
    const ZVRValue clipped = RunScript(ktl_Script_sc_text_clip, p.self, {Text(status), Num(available)});
    Call(g_Func_draw_set_halign, {Num(kAlignRight)});
    Call(g_Func_draw_text, {Num(right - p.x - kGap), Num(walk.y), clipped});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    walk.y += E + kGap;
}

// Wakes the widgets of the bands drawn inside the surface and puts the
// others to sleep.
void SetActivity(const Panel& p, const std::vector<bool>& shown) {
    for (size_t r = 0; r < shown.size(); ++r) {
        const ZVRValue field = Element(p.fields, int(r)), box = Element(p.boxes, int(r));
        if (KIND_OF(&field) != KIND_REF && Number(field, -1) < 0) continue;  // never made
        const bool active = Alive(field);
        if (shown[r] && !active) {
            Call(g_Func_instance_activate_object, {field});
            Call(g_Func_instance_activate_object, {box});
        } else if (!shown[r] && active) {
            Call(g_Func_instance_deactivate_object, {field});
            Call(g_Func_instance_deactivate_object, {box});
        }
    }
}

}  // namespace

// Arguments: the panel (unused) and the surface y the content starts at.
// Result: the y below the last band.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_assignments) {
    (void)other;
    Walk walk;
    walk.y = Number(Argument(argc, args, 1)) + kGap;
    tovarin::ui::GuardSoftly(
        self,
        [&] {
            Set(self, "tooltip_array", Num(kNoRecord));
            const ZVRValue me = Me(self);
            Panel p{self,
                    Number(InstanceVariable(me, "x")),
                    Number(InstanceVariable(me, "y")),
                    Number(InstanceVariable(me, "w")),
                    Number(InstanceVariable(me, "h")),
                    Number(Global("event_height_max"_held)),
                    Number(Global("height_mid"_held)),
                    InstanceVariable(me, "assignments_array"),
                    InstanceVariable(me, "assignments_color"),
                    InstanceVariable(me, "assignments_grade_id_array"),
                    InstanceVariable(me, "assignments_completed_id_array"),
                    SidebarRows(),
                    Number(BuiltinVariable("mouse_x"_held, self)),
                    Number(BuiltinVariable("mouse_y"_held, self))};
            walk.shown.assign(size_t(Length(p.fields)), false);
            const ZVRValue drawn = InstanceVariable(me, "assignments_array_filtered");
            for (int i = 0; i < Length(drawn); ++i) DrawRow(p, walk, i, Element(drawn, i));
            if (p.madeWidgets) {
                Set(self, "assignments_grade_id_array", p.fields);
                Set(self, "assignments_completed_id_array", p.boxes);
            }
            SetActivity(p, walk.shown);
        },
        // The drawing stopped part-way: the text settings go back to the panel's.
        [] {
            SetDrawFont(Global("font_main"_held));
            Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
        });
    return Return(result, Num(walk.y));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_assignments)
