// The dashboard's grades view: the panel's content (`sc_draw_dashboard_grades`)
// and its hover box (`sc_draw_dashboard_grades_end`). Per student of the
// grades data: the name, a large ring with the average over the graded
// courses (or, for a student with one counted course, one small ring
// titled with the course) and rows of small rings, one per counted course,
// each labelled with the course name cut to fit. Over a course ring the
// hover box names the course and how many of its counted assignments are
// graded.
//
// Invariants: `area_drawn` is rebuilt at every content call, one entry
// [centre x, centre y, radius, grades index] per course ring drawn, in
// drawing order, in the panel's surface coordinates; courses without a
// counted assignment (-2) are neither drawn nor averaged, courses with
// none graded (-1) are drawn but not averaged; a row holds at least one
// ring however narrow the panel; percentages are rounded to a tenth with
// ties to the even neighbour. The hover box keeps its size and stays
// inside the room. Fonts end as `font_main`, alignment left and top.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/dashboardpanels/GradesPaintInputs.h"
#include "app/text/TextChars.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;

namespace {

constexpr double kNoneGraded = -1, kNoneCounted = -2;
constexpr double kLargeRadiusRows = 2.5, kSmallRadiusRows = 2;
constexpr double kGap = 5, kPanelInset = 10, kLabelInset = 10;
constexpr double kSeparatorWidth = 3;
constexpr double kBoxCursorGap = 10, kBoxPad = 5, kBoxWidestRows = 25;

struct Layout {
    double w = 0, R = 0, r = 0, G = 0, E = 0, hm = 0;
    ZVRValue track;
};

struct Data {
    ZVRValue grades, usernames, names, courseNames, colours;
    int count = 0;
    double Grade(int k) const { return Number(Element(grades, k)); }
    std::string User(int k) const { return TextOf(Element(usernames, k)); }
};

// A percentage rounded to a tenth (ties to even): "76.2%", "90%".
std::string Percent(double value) {
    const double a = std::nearbyint(value * 10) / 10;
    char text[64];
    if (a == std::floor(a))
        std::snprintf(text, sizeof text, "%.0f%%", a);
    else
        std::snprintf(text, sizeof text, "%.1f%%", a);
    return text;
}

// Trimmed as the runtime's string_trim trims: every kind of white space,
// the no-break and the ideographic space among them.
std::string Trimmed(const std::string& text) { return TextOf(Call(g_Func_string_trim, {Text(text)})); }

double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }

// The text without its last character: a whole UTF-8 sequence goes, so a
// cut name never ends in the first bytes of a character.
std::string WithoutLastCharacter(const std::string& text) {
    size_t cut = text.size();
    while (cut > 0 && !tovarin::text::StartsCharacter(text[--cut])) {
    }
    return text.substr(0, cut);
}

// The course name, cut one character at a time until it fits, ending
// with "..." once cut.
std::string Label(const std::string& name, double room) {
    std::string label = name, cut = name;
    while (!cut.empty() && Width(label) > room) {
        cut = WithoutLastCharacter(cut);
        label = Trimmed(cut) + "...";
    }
    return label;
}

// The sidebar colour of the person (the last row with that folder wins; 0 when none).
ZVRValue PersonColour(const std::string& user) {
    ZVRValue colour = Num(0);
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (InstanceOf(record) && TextOf(InstanceVariable(record, "username")) == user)
            colour = InstanceVariable(record, "color");
    }
    return colour;
}

void Circle(CInstance* self, double x, double y, double radius, double share, const ZVRValue& colour, const Layout& L,
            const std::string& text) {
    RunScript(ktl_Script_sc_draw_progress_circle, self,
              {Num(x), Num(y), Num(radius), Array({Num(share), Num(1)}), Array({colour, L.track}), Text(text)});
}

void CentredText(double x, double y, const std::string& text) {
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)});
    Call(g_Func_draw_text, {Num(x), Num(y), Text(text)});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
}

double RowHeight(const Layout& L) { return L.r * 2 + kGap + L.E + kGap; }

// The student's average ring (or the one course's ring) below y0; the
// height it and its rows take.
double CloseStudent(CInstance* self, const Data& d, const Layout& L, const std::string& user,
                    const std::vector<int>& group, size_t rows, double y0, ZVRValue& area) {
    double sum = 0;
    int n = 0;
    for (int k : group)
        if (d.Grade(k) != kNoneGraded) sum += d.Grade(k), ++n;
    double s = L.R;
    std::string title = "Average Grade";
    const double cx = std::floor(L.w / 2);
    if (group.size() == 1) {
        s = L.r;
        title = TextOf(Element(d.courseNames, group[0]));
        SetElement(area, Length(area), Array({Num(cx), Num(y0 + L.r), Num(L.r), Num(group[0])}));
    }
    const std::string text = n == 0 ? (s == L.R ? "No grades\nyet" : "No\ngrades\nyet") : Percent(sum / n);
    Circle(self, cx, y0 + s, s, n == 0 ? 0 : sum / n / 100, PersonColour(user), L, text);
    CentredText(cx, y0 + s * 2 + kGap, title);
    return s * 2 + kGap + L.E + kGap + double(rows) * RowHeight(L);
}

// The rows of course rings of one student; the number of rows.
size_t DrawCourseRows(CInstance* self, const Data& d, const Layout& L, const std::vector<int>& pending, double y0,
                      ZVRValue& area) {
    double yc = y0 + L.R * 2 + kGap + L.E + kGap + L.r;
    const size_t perRow = size_t(std::max(std::floor((L.w - kPanelInset) / (L.r * 2 + L.G)), 1.0));
    size_t rows = 0;
    for (size_t from = 0; from < pending.size(); from += perRow, ++rows, yc += RowHeight(L)) {
        const size_t k = std::min(perRow, pending.size() - from);
        const double step = (L.w - kPanelInset - double(k) * L.r * 2) / double(k + 1);
        double x = 0;
        for (size_t j = from; j < from + k; ++j) {
            const int e = pending[j];
            x += step;
            const double cx = std::floor(x + L.r);
            std::string text = Percent(d.Grade(e));
            if (text == "-1%") text = "No\ngrades\nyet";
            SetElement(area, Length(area), Array({Num(cx), Num(yc), Num(L.r), Num(e)}));
            Circle(self, cx, yc, L.r, d.Grade(e) / 100, Element(d.colours, e), L, text);
            CentredText(cx, yc + L.r + kGap, Label(TextOf(Element(d.courseNames, e)), L.r * 2 + step - kLabelInset));
            x += L.r * 2;
        }
    }
    return rows;
}

Layout LayoutOf(CInstance* self) {
    Layout L;
    L.w = Number(InstanceVariable(Me(self), "w"));
    L.hm = Number(Global("height_mid"_held));
    L.E = Number(Global("event_height_max"_held));
    L.R = L.hm * kLargeRadiusRows;
    L.r = L.hm * kSmallRadiusRows;
    L.G = L.E * 2;
    L.track =
        Call(g_Func_merge_colour, {Global("primary"_held), Global("accent"_held), Global("alpha_highlight"_held)});
    return L;
}

Data DataOf(CInstance* self) {
    const ZVRValue me = Me(self);
    Data d{InstanceVariable(me, "grades_array"), InstanceVariable(me, "grades_username"),
           InstanceVariable(me, "grades_name"), InstanceVariable(me, "grades_course_name"),
           InstanceVariable(me, "grades_color")};
    d.count = Length(d.usernames);
    return d;
}

// The globals the content and its rings read: sizes, colours and fonts.
const FieldName kPaintGlobals[] = {
    FieldName("height_mid"),      FieldName("event_height_max"), FieldName("primary"),          FieldName("accent"),
    FieldName("alpha_highlight"), FieldName("primary_inverse"),  FieldName("font_button_bold"), FieldName("font_main")};
// The panel's grades arrays the content reads, element by element.
const FieldName kPaintArrays[] = {FieldName("grades_array"), FieldName("grades_username"), FieldName("grades_name"),
                                  FieldName("grades_course_name"), FieldName("grades_color")};

}  // namespace

void tovarin::dashboard::GradesPaintInputs(CInstance* self, std::vector<ZVRValue>* out) {
    for (const FieldName& name : kPaintGlobals) out->push_back(Global(name));
    out->push_back(FieldOf(self, "w"_held));
    for (const FieldName& name : kPaintArrays) {
        const ZVRValue array = FieldOf(self, name);
        out->push_back(array);
        out->push_back(Num(Length(array)));
        for (int k = 0; k < Length(array); ++k) out->push_back(Element(array, k));
    }
    // The rings take each student's colour from the sidebar's records.
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    out->push_back(ZVRValue::Bool(sidebar != nullptr));
    if (!sidebar) return;
    const ZVRValue list = InstanceVariable(Me(sidebar), "list");
    out->push_back(list);
    out->push_back(Num(Length(list)));
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        const bool live = InstanceOf(record) != nullptr;
        out->push_back(ZVRValue::Bool(live));
        if (!live) continue;
        out->push_back(InstanceVariable(record, "username"));
        out->push_back(InstanceVariable(record, "color"));
    }
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_grades) {
    (void)other;
    double Y = Number(Argument(argc, args, 1));
    const Layout L = LayoutOf(self);
    const Data d = DataOf(self);
    ZVRValue area = Array({});
    std::string previous;
    std::vector<int> group;
    size_t rows = 0;
    double y0 = 0;
    for (int i = 0; i <= d.count; ++i) {
        const std::string user = i < d.count ? d.User(i) : "";
        if (user == previous) continue;
        if (!group.empty()) {
            Y += CloseStudent(self, d, L, previous, group, rows, y0, area);
            rows = 0;
        }
        if (i == d.count) break;
        group.clear();
        previous = user;
        if (i > 0) {
            const double line = std::floor(Y + L.hm / 2);
            Call(g_Func_draw_set_colour, {Global("accent"_held)});
            Call(g_Func_draw_line_width,
                 {Num(L.hm * 2), Num(line), Num(L.w - L.hm * 2), Num(line), Num(kSeparatorWidth)});
            Y += L.hm;
        }
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
        SetDrawFont(Global("font_button_bold"_held));
        CentredText(std::floor(L.w / 2), Y, TextOf(Element(d.names, i)));
        SetDrawFont(Global("font_main"_held));
        Y += L.E + kGap;
        y0 = Y;
        std::vector<int> pending;
        for (int j = i; j < d.count && d.User(j) == user; ++j)
            if (d.Grade(j) != kNoneCounted) group.push_back(j), pending.push_back(j);
        if (group.size() != 1) rows = DrawCourseRows(self, d, L, pending, y0, area);
    }
    Set(self, "area_drawn", area);
    result = Num(Y);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_grades)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_grades_end) {
    (void)other, (void)argc, (void)args;
    if (InstanceExists(Num(kObjectSidebarSettings))) return result;
    if (!tovarin::ui::PointerOnWidget(self)) return result;
    const double roomW = Number(BuiltinVariable("room_width"_held, self));
    const double roomH = Number(BuiltinVariable("room_height"_held, self));
    if (Truthy(Global("calendar_course_selector_show"_held)) &&
        roomW < Number(Global("calendar_course_selector_show_room_width"_held)))
        return result;

    const ZVRValue me = Me(self);
    const double px = Number(InstanceVariable(me, "x")), py = Number(InstanceVariable(me, "y"));
    const ZVRValue mx = BuiltinVariable("mouse_x"_held, self), my = BuiltinVariable("mouse_y"_held, self);
    const ZVRValue area = InstanceVariable(me, "area_drawn");
    int k = -1;
    for (int a = 0; a < Length(area) && k < 0; ++a) {
        const ZVRValue entry = Element(area, a);
        if (Truthy(Call(g_Func_point_in_circle, {mx, my, Num(px + Number(Element(entry, 0))),
                                                 Num(py + Number(Element(entry, 1))), Element(entry, 2)})))
            k = int(Number(Element(entry, 3)));
    }
    if (k < 0) return result;

    const ZVRValue count = Element(InstanceVariable(me, "grades_count"), k);
    const std::string text = TextOf(Element(InstanceVariable(me, "grades_course_name"), k)) + "\n" +
                             TextOf(Call(g_Func_string, {Element(count, 0)})) + " out of " +
                             TextOf(Call(g_Func_string, {Element(count, 1)})) + " graded";
    const double E = Number(Global("event_height_max"_held));
    const double bw = std::min(Width(text) + kBoxPad * 2, E * kBoxWidestRows);
    const double bh = Number(Call(g_Func_string_height_ext, {Text(text), Num(-1), Num(bw)}));
    const double bx = std::min(Number(mx) + kBoxCursorGap, roomW - bw);
    const double by = std::min(Number(my) + kBoxCursorGap, roomH - bh);
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Call(g_Func_draw_rectangle, {Num(bx), Num(by), Num(bx + bw), Num(by + bh), ZVRValue::Bool(false)});
    Call(g_Func_draw_set_colour, {Element(InstanceVariable(me, "grades_color"), k)});
    Call(g_Func_draw_rectangle, {Num(bx), Num(by), Num(bx + bw), Num(by + bh), ZVRValue::Bool(true)});
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    Call(g_Func_draw_text_ext, {Num(bx + kBoxPad), Num(by), Text(text), Num(-1), Num(bw)});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_grades_end)
