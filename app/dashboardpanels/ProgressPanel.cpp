// The dashboard's progress view (`sc_draw_dashboard_progress`), the content
// script of the "progress" panel: per person a header (name, first start
// day, last end day), an overall strip whose done part is filled in the
// person's colour with the average done share written across it in two
// colours, and one strip per course on the person's shared time axis,
// stacked in lanes so that no two strips meet, each with a lighter part up
// to the furthest done day, a done fill up to the done-through day, a label
// (name and done share, shortened with "..." to fit) and a marker at today.
//
// Invariants: `area_drawn` is rebuilt at every call, one entry per strip in
// drawing order: [x1, y1, x2, y2] for an overall strip, [x1, y1, x2, y2, k]
// for the strip of entry k of the progress arrays, in surface coordinates.
// A course strip never meets (edges touching included) any entry drawn
// before it. Every fill surface is freed before the call returns, which
// ends with the alignments at left and top.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/dashboardpanels/ProgressPaintInputs.h"

using namespace tovarin::rt;

namespace {

constexpr int kRecordElement = 2;
constexpr int kRowName = 0, kRowPerson = 1, kRowShare = 2, kRowDoneThrough = 3, kRowFurthest = 4;
constexpr double kMargin = 5;
constexpr double kLabelRoom = 10;
constexpr double kAheadMerge = 0.25;
constexpr double kMarkerWidth = 2;
constexpr double kSeparatorWidth = 3;
inline constexpr const char* kEllipsis = "... ";

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

void Colour(const ZVRValue& c) { Call(g_Func_draw_set_colour, {c}); }
void HAlign(int a) { Call(g_Func_draw_set_halign, {Num(a)}); }
void VAlign(int a) { Call(g_Func_draw_set_valign, {Num(a)}); }
void Font(const char* name) { SetDrawFont(Global(name)); }
void DrawText(double x, double y, const std::string& text) { Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}); }
void Fill(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)});
}
double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }

// A whole percentage as the runtime writes it.
std::string Percent(double share) { return std::to_string(static_cast<long long>(std::floor(share * 100))); }

// The text without its last character (a whole UTF-8 sequence).
std::string DropLast(const std::string& text) {
    size_t cut = text.size();
    while (cut > 0) {
        --cut;
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) break;
    }
    return text.substr(0, cut);
}

// The text without the white space at its ends, as the runtime's trim sees
// it: no-break, ideographic and the other wide spaces go with the ASCII ones.
std::string Trimmed(const std::string& text) { return TextOf(Call(g_Func_string_trim, {Text(text)})); }

// The label of a strip L pixels long: the name and share, the name cut a
// character at a time (then "...") until it fits in L - 10; with nothing of
// the name left it stays "... " and the share, fitting or not.
std::string FittedLabel(std::string name, const std::string& percent, double length) {
    const std::string tail = percent + "%";
    std::string label = name + " " + tail;
    while (Width(label) > length - kLabelRoom) {
        if (name.empty()) return tail;
        name = DropLast(name);
        label = Trimmed(name) + kEllipsis + tail;
        if (name.empty()) break;
    }
    return label;
}

// A rectangle as the runtime's rectangle test sees it (single precision,
// edges included).
struct Box {
    float x1, y1, x2, y2;
    bool Meets(const Box& o) const {
        return std::min(x1, x2) <= std::max(o.x1, o.x2) && std::min(o.x1, o.x2) <= std::max(x1, x2) &&
               std::min(y1, y2) <= std::max(o.y1, o.y2) && std::min(o.y1, o.y2) <= std::max(y1, y2);
    }
};

struct Layout {
    double w, e, m;
    ZVRValue primary, primaryInverse, accent, highlight;
    ZVRValue track;  // the strips' background colour
};

struct Person {
    std::string username, name;
    ZVRValue colour;
};

Person PersonOf(const ZVRValue& list, const ZVRValue& row) {
    const ZVRValue record = Element(Element(list, int(Number(Element(row, kRowPerson)))), kRecordElement);
    if (!InstanceOf(record)) return {};
    return {TextOf(InstanceVariable(record, "username")), TextOf(InstanceVariable(record, "name")),
            InstanceVariable(record, "color")};
}

struct Panel {
    CInstance* self;
    Layout L;
    ZVRValue rows, starts, ends, colours, list;
    ZVRValue area = Array({});
    std::vector<Box> boxes;  // the entries of `area`, for the lane search
    std::vector<ZVRValue> surfaces;

    std::string Date(double day) const {
        return TextOf(RunScript(ktl_Script_sc_date_to_text, self, {Num(day)})) + ", " +
               std::to_string(tovarin::core::LocalDateOf(day).year);
    }
    void Record(double x1, double y1, double x2, double y2, const ZVRValue* entry) {
        ZVRValue item =
            entry ? Array({Num(x1), Num(y1), Num(x2), Num(y2), *entry}) : Array({Num(x1), Num(y1), Num(x2), Num(y2)});
        SetElement(area, Length(area), item);
        boxes.push_back({float(x1), float(y1), float(x2), float(y2)});
    }
    // A surface `width` x `height` cleared to `colour` with the text drawn
    // on it at (tx, ty) in the colour that reads on it; drawn at (x, y)
    // when wider than one pixel. Freed at the end of the call.
    void FillWithText(double width, double height, const ZVRValue& colour, const std::string& text, double tx,
                      double ty, double x, double y) {
        const ZVRValue surface = Call(g_Func_surface_create, {Num(width), Num(height)});
        surfaces.push_back(surface);
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {colour});
        Colour(RunScript(ktl_Script_sc_text_color, self, {colour}));
        DrawText(tx, ty, text);
        VAlign(kAlignTop);
        Call(g_Func_surface_reset_target, {});
        if (SurfaceWidth(surface) > 1) Call(g_Func_draw_surface, {surface, Num(x), Num(y)});
    }
};

// The first y at or below `y` where a strip from x to x + length meets no
// recorded entry.
double FreeLane(const std::vector<Box>& boxes, double x, double length, double y, double step, double e) {
    for (size_t i = 0; i < boxes.size();) {
        if (Box{float(x), float(y), float(x + length), float(y + e)}.Meets(boxes[i])) {
            y += step;
            i = 0;
        } else {
            ++i;
        }
    }
    return y;
}

// The first start and the last end day of the person whose entries begin
// at k (the run of entries with that person's folder).
void PersonRange(const std::vector<Person>& people, const ZVRValue& starts, const ZVRValue& ends, int k, double* first,
                 double* last) {
    *first = std::numeric_limits<double>::infinity();
    *last = 0;
    for (size_t j = size_t(k); j < people.size() && people[j].username == people[size_t(k)].username; ++j) {
        *first = std::min(*first, Number(Element(starts, int(j))));
        *last = std::max(*last, Number(Element(ends, int(j))));
    }
}

// Where today's marker stands on a person's axis from `first` over `days`.
double MarkerX(double first, double days, double span) {
    // Now where it falls among the calendar's day numbers in this zone.
    const double now = tovarin::core::LocalCalendarTime(Number(Call(g_Func_date_current_datetime, {})));
    return std::floor(kMargin + (now - first) / days * span);
}

const FieldName kPaintGlobals[] = {FieldName("event_height_max"), FieldName("height_mid"), FieldName("primary"),
                                   FieldName("primary_inverse"),  FieldName("accent"),     FieldName("alpha_highlight"),
                                   FieldName("font_button_bold"), FieldName("font_main")};

void AddArrayValues(const ZVRValue& array, std::vector<ZVRValue>* out) {
    out->push_back(array);
    out->push_back(Num(Length(array)));
    for (int k = 0; k < Length(array); ++k) out->push_back(Element(array, k));
}

}  // namespace

void tovarin::dashboard::ProgressPaintInputs(CInstance* self, std::vector<ZVRValue>* out) {
    for (const FieldName& name : kPaintGlobals) out->push_back(Global(name));
    // The month names of the header dates.
    AddArrayValues(Global("month"_held), out);
    const ZVRValue width = FieldOf(self, "w"_held);
    const double w = Number(width);
    out->push_back(width);
    const ZVRValue rows = FieldOf(self, "progress_array"_held);
    out->push_back(rows);
    out->push_back(Num(Length(rows)));
    for (int k = 0; k < Length(rows); ++k) AddArrayValues(Element(rows, k), out);
    const ZVRValue starts = FieldOf(self, "progress_start"_held), ends = FieldOf(self, "progress_end"_held);
    for (const ZVRValue& array : {starts, ends, FieldOf(self, "progress_color"_held)}) AddArrayValues(array, out);
    // The people as the sidebar's records name and colour them.
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    // Without a sidebar the people are those of an empty list, made anew.
    out->push_back(ZVRValue::Bool(sidebar != nullptr));
    if (sidebar) out->push_back(list);
    out->push_back(Num(Length(list)));
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue record = Element(Element(list, i), kRecordElement);
        const bool live = InstanceOf(record) != nullptr;
        out->push_back(ZVRValue::Bool(live));
        if (!live) continue;
        for (const char* name : {"username", "name", "color"}) out->push_back(InstanceVariable(record, name));
    }
    // The clock moves only the markers: each person's, where it stands.
    std::vector<Person> people;
    for (int k = 0; k < Length(rows); ++k) people.push_back(PersonOf(list, Element(rows, k)));
    for (int k = 0; k < int(people.size()); ++k) {
        if (k > 0 && people[size_t(k)].username == people[size_t(k - 1)].username) continue;
        double first = 0, last = 0;
        PersonRange(people, starts, ends, k, &first, &last);
        out->push_back(Num(MarkerX(first, last - first, w - 2 * kMargin)));
    }
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_progress) {
    (void)other;
    const ZVRValue me = Me(self);
    double y = Number(Argument(argc, args, 1));
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    Panel p{self,
            {Number(InstanceVariable(me, "w")), Number(Global("event_height_max"_held)),
             Number(Global("height_mid"_held)), Global("primary"_held), Global("primary_inverse"_held),
             Global("accent"_held), Global("alpha_highlight"_held), ZVRValue()},
            InstanceVariable(me, "progress_array"),
            InstanceVariable(me, "progress_start"),
            InstanceVariable(me, "progress_end"),
            InstanceVariable(me, "progress_color"),
            sidebar ? InstanceVariable(Me(sidebar), "list") : Array({}),
            Array({}),
            {},
            {}};
    const Layout& L = p.L;
    p.L.track = Call(g_Func_merge_colour, {L.primary, L.accent, L.highlight});
    const double e = L.e, m = L.m, step = e + kMargin, span = L.w - 2 * kMargin;
    HAlign(kAlignLeft);
    VAlign(kAlignTop);
    Set(self, "area_drawn", p.area);

    std::string current;
    double first = std::numeric_limits<double>::infinity(), last = 0, top = 0;
    double lanes = 0;
    const int count = Length(p.rows);
    std::vector<Person> people(size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) people[size_t(k)] = PersonOf(p.list, Element(p.rows, k));

    for (int k = 0; k < count; ++k) {
        const ZVRValue row = Element(p.rows, k);
        const Person& person = people[size_t(k)];
        if (k == 0 || person.username != current) {
            y += step * lanes;
            lanes = 0;
            current = person.username;
            PersonRange(people, p.starts, p.ends, k, &first, &last);
            if (k != 0) y += e;
            HAlign(kAlignCentre);
            Colour(L.primaryInverse);
            Font("font_button_bold");
            DrawText(std::floor(L.w / 2), y, person.name);
            Font("font_main");
            HAlign(kAlignLeft);
            DrawText(kMargin, y, p.Date(first));
            HAlign(kAlignRight);
            DrawText(L.w - kMargin, y, p.Date(last));
            HAlign(kAlignCentre);
            y += step;
            top = y;

            Colour(L.track);
            p.Record(kMargin, y, L.w - kMargin, y + m, nullptr);
            Fill(kMargin, y, L.w - kMargin, y + m);
            const ZVRValue personIndex = Element(row, kRowPerson);
            double sum = 0;
            int shares = 0;
            for (int j = 0; j < count; ++j) {
                const ZVRValue entryRow = Element(p.rows, j);
                if (Number(Element(entryRow, kRowPerson)) != Number(personIndex)) continue;
                sum += Number(Element(entryRow, kRowShare));
                ++shares;
            }
            const double average = shares ? sum / shares : 0;
            const std::string overall = "Overall " + Percent(average) + "%";
            Colour(L.primaryInverse);
            VAlign(kAlignMiddle);
            DrawText(std::floor(kMargin + (L.w - kMargin) / 2), std::floor(y + m / 2), overall);
            p.FillWithText(span * average + 1, m + 1, person.colour, overall, std::floor((L.w - kMargin) / 2),
                           std::floor(m / 2), kMargin, y);
            y += m + kMargin;
        }

        const double start = Number(Element(p.starts, k)), end = Number(Element(p.ends, k));
        const double days = last - first, courseDays = end - start;
        const double x = std::floor(kMargin + (start - first) / days * span);
        const double strip = std::floor(span * courseDays / days);
        const double y0 = FreeLane(p.boxes, x, strip, y, step, e);
        lanes = std::max(lanes, std::nearbyint((y0 - y) / step) + 1);
        const ZVRValue entry = Num(k);
        p.Record(x, y0, x + strip, y0 + e, &entry);

        Colour(L.track);
        Fill(x, y0, x + strip, y0 + e);
        const ZVRValue colour = Element(p.colours, k);
        const double ahead = std::max(0.0, (Number(Element(row, kRowFurthest)) - start) / courseDays);
        if (ahead > 0) {
            Colour(Call(g_Func_merge_colour, {L.primary, colour, Num(kAheadMerge)}));
            Fill(x, y0, x + strip * ahead, y0 + e);
        }
        const std::string label =
            FittedLabel(TextOf(Element(row, kRowName)), Percent(Number(Element(row, kRowShare))), strip);
        Colour(L.primaryInverse);
        HAlign(kAlignCentre);
        VAlign(kAlignTop);
        DrawText(std::floor(x + strip / 2), y0, label);
        const double done = std::max((Number(Element(row, kRowDoneThrough)) - start) / courseDays * strip, 0.0);
        p.FillWithText(done + 1, e + 1, colour, label, std::floor(strip / 2), 0, x, y0);

        const bool lastOfPerson = k + 1 >= count || people[size_t(k + 1)].username != current;
        if (!lastOfPerson) continue;
        const double bottom = top + lanes * step, b = bottom + step;
        const double tx = MarkerX(first, days, span);
        Colour(L.accent);
        Call(g_Func_draw_line_width, {Num(tx), Num(top - kMargin), Num(tx), Num(b + 1), Num(kMarkerWidth)});
        Call(g_Func_draw_triangle,
             {Num(tx - e / 2), Num(b + e), Num(tx + e / 2), Num(b + e), Num(tx), Num(b), Bool(false)});
        if (k + 1 < count) {
            y += m - kMargin;
            const double ys = std::floor(bottom + 2 * e + kMargin + m / 2);
            Colour(L.accent);
            Call(g_Func_draw_line_width, {Num(m * 2), Num(ys), Num(L.w - m * 2), Num(ys), Num(kSeparatorWidth)});
        } else {
            y += step * lanes;
            y += step;
        }
    }

    Set(self, "area_drawn", p.area);
    HAlign(kAlignLeft);
    VAlign(kAlignTop);
    for (const ZVRValue& surface : p.surfaces) Call(g_Func_surface_free, {surface});
    return Return(result, Num(y));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_progress)
