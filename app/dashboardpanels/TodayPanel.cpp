// The dashboard's day view (`sc_draw_dashboard_today`), the content script
// of the "today" panel: one timeline per person with items on the shown
// day, in the order of `today_array`. Each timeline has the person's name
// above it, the time outside school hours and breaks (or the whole band on
// a day off) hatched, an hour scale beneath, the day's blocks stacked on
// lines first-fit so that none overlap, arrow heads where an event runs on
// past the visible range, a pale share over done course work and a mark at
// the current time.
//
// Invariants: `area_drawn` and `tooltip_array` are rebuilt at every call
// (one area row per today row, in order; `tooltip_array` the row under the
// mouse or -1); every temporary surface is freed before the call returns;
// a group's visible range is never shorter than one minute, so no scale
// divides by zero.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/dashboardpanels/TodayPaintInputs.h"

using namespace tovarin::rt;

namespace {

constexpr int kCourseWork = 0;
constexpr int kPlannedValues = 14;
constexpr int kPlannedStart = 12, kPlannedEnd = 13;
constexpr int kLastMinute = 1439;
constexpr double kDayEnd = 1440;
constexpr double kMinutesPerHour = 60;
constexpr double kHatchStep = 10;
constexpr double kSpanShrink = 0.1;
constexpr double kLineGap = 5;
constexpr double kTextInset = 11;
constexpr double kNoTextWidth = 22;
constexpr double kHatchAlphaFactor = 5;
constexpr double kSeparatorWidth = 3;
constexpr double kMarkWidth = 2;

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

double ListNumber(const ZVRValue& list, int i) { return Number(Call(g_Func_ds_list_find_value, {list, Num(i)})); }
int ListLength(const ZVRValue& list) { return int(Number(Call(g_Func_ds_list_size, {list}))); }

struct Layout {
    double E, e, M, W, H, day;
};

struct Block {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, start = 0, end = 0, rangeStart = 0, rangeEnd = 0;
    int row = 0;
};

// What the passes read of one today row.
struct Item {
    int person = 0;
    ZVRValue colour;
    int kind = 0;
    ZVRValue record;
    bool planned = false;  // course work with its planned minutes
    double startDate = 0, endDate = 0, startMinute = 0, endMinute = 0;
    ZVRValue row;
};

Item ReadItem(const ZVRValue& row) {
    Item it;
    it.row = row;
    it.person = int(Number(Element(row, 0)));
    it.colour = Element(row, 3);
    it.kind = int(Number(Element(row, 4)));
    it.record = Element(row, 5);
    if (it.kind == kCourseWork) {
        it.planned = ListLength(it.record) >= kPlannedValues;
        if (it.planned) {
            it.startMinute = ListNumber(it.record, kPlannedStart);
            it.endMinute = ListNumber(it.record, kPlannedEnd);
        }
    } else {
        it.startDate = ListNumber(it.record, 0);
        it.endDate = ListNumber(it.record, 1);
        it.startMinute = ListNumber(it.record, 2);
        it.endMinute = ListNumber(it.record, 3);
    }
    return it;
}

ZVRValue SettingsOf(const ZVRValue& settings, int person) {
    for (int r = 0; r < Length(settings); ++r)
        if (int(Number(Element(Element(settings, r), 0), -1)) == person) return Element(settings, r);
    return Array({});
}

// A person's school hours, [3] and [4] of their settings row; a row
// without them (a preferences file whose time list is short or holds no
// numbers) has the defaults, for the range and the hatch alike.
constexpr int kSchoolStartElement = 3, kSchoolEndElement = 4;
double SchoolStart(const ZVRValue& set) {
    return Number(Element(set, kSchoolStartElement), Number(Global("school_start_time_default"_held)));
}
double SchoolEnd(const ZVRValue& set) {
    return Number(Element(set, kSchoolEndElement), Number(Global("school_end_time_default"_held)));
}

// The range of a group: school hours widened by its items.
void WidenRange(const std::vector<Item>& items, size_t from, size_t to, double day, double* start, double* end) {
    for (size_t i = from; i < to; ++i) {
        const Item& it = items[i];
        if (it.kind == kCourseWork) {
            if (!it.planned) continue;
            *start = std::min(*start, it.startMinute);
            *end = std::max(*end, it.endMinute);
            continue;
        }
        const bool startsToday = it.startDate == day, endsToday = it.endDate == day;
        if (startsToday && it.startMinute > 0) *start = std::min(*start, it.startMinute);
        if (!startsToday && endsToday) *start = std::min(*start, std::max(0.0, it.endMinute - kMinutesPerHour));
        if (endsToday && it.endMinute < kLastMinute) *end = std::max(*end, it.endMinute);
        if (!endsToday && startsToday) *end = std::max(*end, std::min(double(kLastMinute), it.startMinute + 60));
    }
    if (*end - *start < 1) *end = *start + 1;
}

// Whether a block from `start` to `end` at line y meets a placed one, as
// the runtime's rectangle test decides it: each span is taken from its
// lower to its higher end (a placed block of no length, shrunk at both
// ends, still covers its own minute), edges touching count, in single
// precision.
bool Meets(const Block& placed, double start, double end, double y, double E) {
    const float a1 = float(placed.start + kSpanShrink), a2 = float(placed.end - kSpanShrink);
    const float b1 = float(start), b2 = float(end);
    const float ay1 = float(placed.y1), ay2 = float(placed.y2), by1 = float(y), by2 = float(y + E);
    return std::min(a1, a2) <= std::max(b1, b2) && std::min(b1, b2) <= std::max(a1, a2) &&
           std::min(ay1, ay2) <= std::max(by1, by2) && std::min(by1, by2) <= std::max(ay1, ay2);
}

std::vector<Block> Place(const std::vector<Item>& items, const ZVRValue& settings, const Layout& L, double startY) {
    std::vector<Block> blocks;
    double current = startY;
    bool firstGroup = true;
    for (size_t g = 0; g < items.size();) {
        size_t next = g;
        while (next < items.size() && items[next].person == items[g].person) ++next;
        const ZVRValue set = SettingsOf(settings, items[g].person);
        double rangeStart = SchoolStart(set), rangeEnd = SchoolEnd(set);
        for (const Block& b : blocks) current = std::max(current, b.y2);
        if (!firstGroup) current += L.M + L.E + L.e;
        current += L.E + kLineGap;
        firstGroup = false;
        const double y0 = current;
        WidenRange(items, g, next, L.day, &rangeStart, &rangeEnd);
        const double length = rangeEnd - rangeStart, s = L.W / length;
        for (size_t i = g; i < next; ++i) {
            const Item& it = items[i];
            Block b;
            if (it.kind == kCourseWork) {
                b.start = it.planned ? it.startMinute : rangeStart;
                b.end = it.planned ? it.endMinute : rangeEnd;
                b.x1 = std::floor((b.start - rangeStart) * s);
                b.x2 = b.x1 + std::floor(L.W * (b.end - b.start) / length);
            } else {
                b.start = it.startDate == L.day ? it.startMinute : 0;
                b.end = it.endDate == L.day ? it.endMinute : kLastMinute;
                const double from = std::max(b.start, rangeStart), to = std::min(b.end, rangeEnd);
                b.x1 = std::floor((from - rangeStart) * s);
                b.x2 = b.x1 + std::floor(L.W * (to - from) / length);
            }
            double y = y0;
            for (bool moved = true; moved;) {
                moved = false;
                for (const Block& placed : blocks)
                    if (Meets(placed, b.start, b.end, y, L.E)) {
                        y += L.E + kLineGap;
                        moved = true;
                        break;
                    }
            }
            b.y1 = y;
            b.y2 = y + L.E;
            b.rangeStart = rangeStart;
            b.rangeEnd = rangeEnd;
            b.row = int(i);
            blocks.push_back(b);
        }
        g = next;
    }
    return blocks;
}

void Line(double x1, double y1, double x2, double y2) { Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}); }
void Fill(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)});
}
void Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
    Call(g_Func_draw_triangle, {Num(ax), Num(ay), Num(bx), Num(by), Num(cx), Num(cy), Bool(false)});
}

// Lines at 45 degrees over the band from x a to b, y top to bottom.
void Hatch(double a, double b, double top, double bottom) {
    const double d = b - a;
    for (double k = top; k < bottom + d; k += kHatchStep) {
        if (k - d < top)
            Line(b - (top - (k - d)), top, a, k);
        else if (k <= bottom)
            Line(b, k - d, a, k);
        else
            Line(b, k - d, a + (k - bottom), bottom);
    }
}

// Boundaries of school time cut by the breaks: pairs outside school.
std::vector<double> HatchBoundaries(const ZVRValue& set, double rangeEnd) {
    std::vector<double> bounds = {SchoolStart(set), SchoolEnd(set)};
    const ZVRValue breaks = Element(set, 1);
    for (int k = 0; k + 1 < Length(breaks); k += 2) {
        const double b = Number(Element(breaks, k)), b2 = Number(Element(breaks, k + 1));
        if (b <= bounds.front())
            bounds.front() = std::max(b2, bounds.front());
        else if (b2 >= rangeEnd)
            bounds.back() = std::min(b, bounds.back());
        else
            bounds.insert(bounds.end() - 1, {b, b2});
    }
    bounds.insert(bounds.begin(), 0);
    bounds.push_back(kDayEnd);
    return bounds;
}

std::string TimeText(CInstance* self, double minute) {
    return TextOf(RunScript(ktl_Script_sc_time_to_text, self, {Num(minute)}));
}

// The alignment of mark k of `shown`: the first left, the last right (so
// the end labels stay on the panel), the others centred.
int MarkAlignment(int k, int shown) {
    return k == 0 ? kAlignLeft : (k == shown - 1 && shown > 1) ? kAlignRight : kAlignCentre;
}

// One whole hour of the scale: its minute, the x its mark stands at, its
// label and the label's width in the scale's font.
struct HourMark {
    double t = 0, cx = 0;
    std::string text;
    double width = 0;
};

// The left edge of a label drawn at its mark with `align`.
double LabelLeft(const HourMark& m, int align) {
    return align == kAlignLeft ? m.cx : align == kAlignRight ? m.cx - m.width : m.cx - m.width / 2;
}

// Whether marking every `step`-th hour from the first leaves at least `gap`
// pixels between neighbouring labels, aligned as they would be drawn.
bool LabelsApart(const std::vector<HourMark>& hours, int step, double gap) {
    const int shown = (int(hours.size()) - 1) / step + 1;
    for (int k = 1; k < shown; ++k) {
        const HourMark& before = hours[size_t((k - 1) * step)];
        const HourMark& mark = hours[size_t(k * step)];
        const double beforeRight = LabelLeft(before, MarkAlignment(k - 1, shown)) + before.width;
        if (LabelLeft(mark, MarkAlignment(k, shown)) - beforeRight < gap) return false;
    }
    return true;
}

void HourScale(CInstance* self, const Layout& L, double rangeStart, double rangeEnd, double bottom) {
    const double s = L.W / (rangeEnd - rangeStart);
    Call(g_Func_draw_set_colour,
         {Call(g_Func_merge_colour, {Global("primary_inverse"_held), Global("primary"_held), Num(0.5)})});
    SetDrawFont(Global("font_main"_held));
    const double first = std::ceil(rangeStart / kMinutesPerHour) * kMinutesPerHour;
    const double last = std::floor(rangeEnd / kMinutesPerHour) * kMinutesPerHour;
    if (last < first) return;
    const double span = (last - first) * s;
    const int hours = int((last - first) / kMinutesPerHour) + 1;
    const double labelWidth = Number(Call(g_Func_string_width, {Text(" 12AM ")}));
    const int count = labelWidth > 0 ? std::min(int(std::floor(span / labelWidth)), hours) : hours;
    if (count <= 0) return;
    std::vector<HourMark> marks;
    for (int h = 0; h < hours; ++h) {
        HourMark m;
        m.t = first + kMinutesPerHour * h;
        m.cx = std::clamp((m.t - rangeStart) * s, 1.0, L.W - 1);
        m.text = TimeText(self, m.t);
        m.width = Number(Call(g_Func_string_width, {Text(m.text)}));
        marks.push_back(std::move(m));
    }
    // Without room for every hour, every step-th whole hour gets a mark,
    // with the least step that leaves a space between labels: the marks
    // stay evenly spaced and each label names the time under it.
    int step = 1;
    if (count < hours) {
        const double gap = Number(Call(g_Func_string_width, {Text(" ")}));
        while (step < hours && !LabelsApart(marks, step, gap)) ++step;
    }
    const int shown = (hours - 1) / step + 1;
    for (int k = 0; k < shown; ++k) {
        const HourMark& m = marks[size_t(k * step)];
        Line(m.cx, bottom, m.cx, bottom + L.e);
        Call(g_Func_draw_set_halign, {Num(MarkAlignment(k, shown))});
        Call(g_Func_draw_text, {Num(m.cx), Num(bottom + L.e), Text(m.text)});
        Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    }
}

std::string PersonName(int person) {
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    if (!sidebar) return "";
    const ZVRValue record = Element(Element(InstanceVariable(Me(sidebar), "list"), person), 2);
    return InstanceOf(record) ? TextOf(InstanceVariable(record, "name")) : "";
}

struct Mark {
    double x, top, bottom;
};

// The minute of the day now, to the second, where the time marks stand.
double MinuteNow() {
    const double now = Number(Call(g_Func_date_current_datetime, {}));
    return Number(Call(g_Func_date_get_hour, {Num(now)})) * kMinutesPerHour +
           Number(Call(g_Func_date_get_minute, {Num(now)})) + Number(Call(g_Func_date_get_second, {Num(now)})) / 60;
}

// The heading, hatching, scale and separator of the group whose blocks are
// [from, to); its time mark is kept for the end.
void DrawGroup(CInstance* self, const Layout& L, const std::vector<Block>& blocks, size_t from, size_t to,
               const ZVRValue& set, int person, bool more, std::vector<Mark>* marks) {
    const double rangeStart = blocks[from].rangeStart, rangeEnd = blocks[from].rangeEnd;
    const double top = blocks[from].y1;
    double bottom = top;
    for (size_t i = from; i < to; ++i) bottom = std::max(bottom, blocks[i].y2);
    const double s = L.W / (rangeEnd - rangeStart);

    SetDrawFont(Global("font_button_bold"_held));
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)});
    Call(g_Func_draw_text, {Num(std::floor(L.W / 2)), Num(std::floor(top - L.E - kLineGap)), Text(PersonName(person))});
    SetDrawFont(Global("font_main"_held));
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});

    Call(g_Func_draw_set_colour, {Global("accent"_held)});
    Call(g_Func_draw_set_alpha,
         {Num(std::clamp(Number(Global("alpha_highlight"_held)) * kHatchAlphaFactor, 0.0, 1.0))});
    const ZVRValue weekdays = Element(set, 2);
    const int weekday = tovarin::core::WeekdayOf(L.day);
    if (Truthy(Element(weekdays, weekday))) {
        Hatch(0, L.W, top, bottom);
    } else {
        const std::vector<double> bounds = HatchBoundaries(set, rangeEnd);
        const double offset = std::ceil(rangeStart * s) + 2;
        for (size_t k = 0; k + 1 < bounds.size(); k += 2)
            Hatch(bounds[k] * s - offset, bounds[k + 1] * s - offset, top, bottom);
    }
    Call(g_Func_draw_set_alpha, {Num(1)});
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Fill(0, bottom, L.W, L.H);

    const double n = MinuteNow();
    marks->push_back({std::floor((n - rangeStart) * s), top, bottom});

    if (more) {
        Call(g_Func_draw_set_colour, {Global("accent"_held)});
        const double y = std::floor(bottom + L.M / 2) + L.E + L.e;
        Call(g_Func_draw_line_width, {Num(2 * L.M), Num(y), Num(L.W - 2 * L.M), Num(y), Num(kSeparatorWidth)});
    }
    HourScale(self, L, rangeStart, rangeEnd, bottom);
}

void DrawBlock(CInstance* self, const Layout& L, const Block& b, const Item& it, std::vector<ZVRValue>* surfaces) {
    const double e = L.e;
    const ZVRValue text = Call(g_Func_ds_list_find_value, {it.record, Num(it.kind == kCourseWork ? 0 : 4)});
    bool cutLeft = false, cutRight = false;
    if (it.kind != kCourseWork) {
        cutLeft = !(it.startDate == L.day && b.start >= b.rangeStart);
        cutRight = !(it.endDate == L.day && b.end <= b.rangeEnd);
    }
    Call(g_Func_draw_set_colour, {it.colour});
    double left = b.x1, right = b.x2;
    if (cutLeft) {
        Triangle(b.x1, b.y1 + e, b.x1 + e, b.y1, b.x1 + e, b.y2);
        left = b.x1 + e;
    }
    if (cutRight) {
        Triangle(b.x2, b.y1 + e, b.x2 - e, b.y1, b.x2 - e, b.y2);
        right = b.x2 - e;
    }
    Fill(left, b.y1, right, b.y2);

    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {it.colour})});
    const ZVRValue clipped = RunScript(ktl_Script_sc_text_clip, self, {text, Num(b.x2 - b.x1 - kNoTextWidth)});
    if (b.x2 - b.x1 >= kNoTextWidth) Call(g_Func_draw_text, {Num(b.x1 + kTextInset), Num(b.y1), clipped});

    if (it.kind != kCourseWork) return;
    const ZVRValue flags = Element(it.row, 7);
    int done = 0;
    for (int k = 0; k < Length(flags); ++k) done += Truthy(Element(flags, k)) ? 1 : 0;
    const double share = Length(flags) > 0 ? double(done) / Length(flags) : 0;
    const double width = std::floor((b.x2 - b.x1) * share + 1);
    const ZVRValue surface = Call(g_Func_surface_create, {Num(width), Num(L.E + 1)});
    surfaces->push_back(surface);
    Call(g_Func_surface_set_target, {surface});
    Call(g_Func_draw_clear,
         {Call(g_Func_merge_colour, {Global("primary"_held), it.colour, Global("alpha_highlight"_held)})});
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    if (b.x2 - b.x1 >= kNoTextWidth) Call(g_Func_draw_text, {Num(kTextInset), Num(0), clipped});
    Call(g_Func_surface_reset_target, {});
    if (width > 1) Call(g_Func_draw_surface, {surface, Num(b.x1), Num(b.y1)});
}

// The globals the passes read: sizes, school hours, colours and fonts,
// held by name (the panel reads them every hovered frame).
const FieldName kPaintGlobals[] = {FieldName("event_height_max"),
                                   FieldName("event_height_min"),
                                   FieldName("height_mid"),
                                   FieldName("school_start_time_default"),
                                   FieldName("school_end_time_default"),
                                   FieldName("primary"),
                                   FieldName("primary_inverse"),
                                   FieldName("accent"),
                                   FieldName("alpha_highlight"),
                                   FieldName("font_main"),
                                   FieldName("font_button_bold")};
const FieldName kPanelX("x"), kPanelY("y"), kPanelW("w"), kPanelH("h"), kToday("today_array"),
    kSettings("settings_array"), kDateShowing("date_showing");

// A global as Global(name) reads it.
ZVRValue GlobalOf(const FieldName& name) {
    bool builtin = false;
    const int slot = g_pGlobal ? name.Slot(false, &builtin) : -1;
    if (!g_pGlobal || builtin) return Global(name.Text());
    return SlotValue(g_pGlobal, slot);
}

// The elements of a settings row the passes read (1 and 2 are arrays).
constexpr int kSettingsElements = 5;
constexpr int kBreaksElement = 1, kWeekdaysElement = 2;
constexpr int kFlagsElement = 7;

void AddArrayValues(const ZVRValue& array, std::vector<ZVRValue>* out) {
    out->push_back(array);
    out->push_back(Num(Length(array)));
    for (int k = 0; k < Length(array); ++k) out->push_back(Element(array, k));
}

}  // namespace

void tovarin::dashboard::TodayPaintInputs(CInstance* self, std::vector<ZVRValue>* out) {
    for (const FieldName& name : kPaintGlobals) out->push_back(GlobalOf(name));
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    out->push_back(Bool(dashboard != nullptr));
    if (dashboard) out->push_back(FieldOf(dashboard, kDateShowing));
    for (const FieldName* name : {&kPanelX, &kPanelY, &kPanelW, &kPanelH}) out->push_back(FieldOf(self, *name));
    // Only the tooltip's row follows the pointer, but the row is found in
    // the paint.
    out->push_back(BuiltinVariable("mouse_x"_held, self));
    out->push_back(BuiltinVariable("mouse_y"_held, self));

    // Every row by identity (the tooltip names one) and by what is read of
    // it, its record's values exactly as the passes fetch them.
    const ZVRValue today = FieldOf(self, kToday);
    out->push_back(today);
    out->push_back(Num(Length(today)));
    for (int r = 0; r < Length(today); ++r) {
        const ZVRValue row = Element(today, r);
        out->push_back(row);
        for (int k : {0, 3, 4}) out->push_back(Element(row, k));
        const Item it = ReadItem(row);
        out->push_back(Num(it.planned));
        for (double v : {it.startDate, it.endDate, it.startMinute, it.endMinute}) out->push_back(Num(v));
        out->push_back(Call(g_Func_ds_list_find_value, {it.record, Num(it.kind == kCourseWork ? 0 : 4)}));
        if (it.kind == kCourseWork) AddArrayValues(Element(row, kFlagsElement), out);
        out->push_back(Text(PersonName(it.person)));
    }
    const ZVRValue settings = FieldOf(self, kSettings);
    out->push_back(settings);
    out->push_back(Num(Length(settings)));
    for (int r = 0; r < Length(settings); ++r) {
        const ZVRValue set = Element(settings, r);
        out->push_back(set);
        for (int k = 0; k < kSettingsElements; ++k) {
            if (k == kBreaksElement || k == kWeekdaysElement)
                AddArrayValues(Element(set, k), out);
            else
                out->push_back(Element(set, k));
        }
    }
    // The time marks move with the clock; a day with no rows has none.
    if (Length(today) > 0) out->push_back(Num(MinuteNow()));
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_today) {
    (void)other;
    const double startY = Number(Argument(argc, args, 1));
    const ZVRValue me = Me(self);
    Set(self, "area_drawn", Array({}));
    Set(self, "tooltip_array", Num(-1));
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    const Layout L{Number(Global("event_height_max"_held)),
                   Number(Global("event_height_min"_held)),
                   Number(Global("height_mid"_held)),
                   Number(InstanceVariable(me, "w")),
                   Number(InstanceVariable(me, "h")),
                   dashboard ? Number(InstanceVariable(Me(dashboard), "date_showing")) : 0};
    const ZVRValue today = InstanceVariable(me, "today_array");
    const ZVRValue settings = InstanceVariable(me, "settings_array");
    std::vector<Item> items;
    for (int r = 0; r < Length(today); ++r) items.push_back(ReadItem(Element(today, r)));
    const std::vector<Block> blocks = Place(items, settings, L, startY);

    ZVRValue area = Array({});
    for (const Block& b : blocks)
        SetElement(area, Length(area),
                   Array({Num(b.x1), Num(b.y1), Num(b.x2), Num(b.y2), Num(b.start), Num(b.end), Num(b.rangeStart),
                          Num(b.rangeEnd), Num(b.row)}));
    Set(self, "area_drawn", area);

    std::vector<Mark> marks;
    std::vector<ZVRValue> surfaces;
    for (size_t g = 0; g < items.size();) {
        size_t next = g;
        while (next < items.size() && items[next].person == items[g].person) ++next;
        DrawGroup(self, L, blocks, g, next, SettingsOf(settings, items[g].person), items[g].person, next < items.size(),
                  &marks);
        for (size_t i = g; i < next; ++i) DrawBlock(self, L, blocks[i], items[i], &surfaces);
        g = next;
    }

    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    const double px = Number(InstanceVariable(me, "x")), py = Number(InstanceVariable(me, "y"));
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    for (const Block& b : blocks) {
        if (b.x2 < L.W) Line(b.x2, b.y1 - 1, b.x2, b.y2);
        if (mx >= px + b.x1 && mx <= px + b.x2 && my >= py + b.y1 && my <= py + b.y2)
            Set(self, "tooltip_array", Element(today, b.row));
    }
    Call(g_Func_draw_set_colour, {Global("accent"_held)});
    for (const Mark& m : marks) {
        Call(g_Func_draw_line_width, {Num(m.x), Num(m.top - kLineGap), Num(m.x), Num(m.bottom + 1), Num(kMarkWidth)});
        Triangle(m.x - L.E / 2, m.bottom + L.E, m.x + L.E / 2, m.bottom + L.E, m.x, m.bottom);
    }
    for (const ZVRValue& surface : surfaces) Call(g_Func_surface_free, {surface});

    double end = startY;
    for (const Block& b : blocks) end = std::max(end, b.y2);
    return Return(result, Num(end + L.E + kLineGap));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_today)
