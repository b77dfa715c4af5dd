// The days view's header: the title (user event 0 of `ob_days`), built in the
// longest form that fits between the forward button and the view picker less
// the controls right of it (or, when the controls stand on a second row and
// no form fits beside the navigation, opening that second row), and the Draw event that draws the title and, along
// the header's bottom, the day view's hour axis or the week's column heads.
#include "app/daysview/DaysHeader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"
#include "app/daysview/KeptTexts.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/String.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kTitleMargin = 15;
constexpr double kTitleGap = 5;
constexpr double kZoomGap = 5;
constexpr double kToggleGap = 15;
constexpr double kMinutesPerHour = 60;
constexpr double kHoursPerDay = 24;

std::string Name(const char* table, int index) { return TextOf(Element(Global(table), index)); }

// The header reads itself and its controls every frame: each instance is
// found once and its variables read straight by their held names.
double Read(CInstance* instance, const FieldName& name) { return instance ? NumberField(instance, name) : 0; }

CInstance* Control(CInstance* self, const FieldName& name) { return InstanceOf(FieldOf(self, name)); }

// The control the title's row leads with after the navigation: the day
// view's "School" toggle, else the due-dates check box.
CInstance* Lead(CInstance* self) {
    return Control(self, Read(self, "days"_held) == 1 ? "toggle_school_id"_held : "only_due_dates_id"_held);
}

double WidthOrZero(CInstance* instance) { return Read(instance, "w"_held); }

// The controls after the title stand beside it, or on a second header row
// when the layout found no room for them there.
bool ControlsBesideTitle(CInstance* self) {
    CInstance* const lead = Lead(self);
    CInstance* const forward = Control(self, "forward_id"_held);
    if (!lead || !forward) return true;
    return Read(lead, "y"_held) < Read(forward, "y"_held) + Read(forward, "h"_held);
}

// What the controls after the title take: the check box, and in the day
// view "Zoom:", both toggles and their gaps.
double Reserved(CInstance* self) {
    double reserved = WidthOrZero(Control(self, "only_due_dates_id"_held));
    if (Read(self, "days"_held) == 1)
        reserved += KeptWidth(Global("font_button"_held), "Zoom:") + kZoomGap +
                    WidthOrZero(Control(self, "toggle_school_id"_held)) +
                    WidthOrZero(Control(self, "toggle_24_id"_held)) + kToggleGap;
    return reserved;
}

// The room the title may take: from the forward button's right edge to the
// view picker, less what the controls right of the title need when they
// stand beside it.
double AvailableWidth(CInstance* self, bool beside) {
    CInstance* const picker = FirstInstance(kObjectViewPicker);
    const double pickerX = picker ? Read(picker, "x"_held) : Number(BuiltinVariable("room_width"_held, self));
    CInstance* const forward = Control(self, "forward_id"_held);
    const double forwardEnd = forward ? Read(forward, "x"_held) + Read(forward, "w"_held) : Read(self, "x"_held);
    return pickerX - (forwardEnd + (beside ? Reserved(self) : 0));
}

// Whether the instance's variable is a text of exactly these letters.
bool HoldsText(CInstance* self, const FieldName& name, const std::string& text) {
    ZVRValue hold;
    const ZVRValue& value = FieldInPlace(self, name, hold);
    if (KIND_OF(&value) != KIND_STRING) return false;
    const char* held = RValueStringText(&value);
    return held && std::string_view(held) == text;
}

// The longest form that fits the width in the font (the last one when none
// does), and whether one did.
bool ChooseForm(const std::vector<std::string>& forms, double available, const ZVRValue& font, size_t* chosen) {
    for (size_t i = 0; i < forms.size(); ++i) {
        *chosen = i;
        if (available >= KeptWidth(font, forms[i]) + kTitleMargin) return true;
    }
    return false;
}

// What the title is chosen from: the shown days, whether the controls stand
// beside it, the room beside and below the navigation, and the title font.
struct TitleInputs {
    int days = 0;
    double first = 0;
    bool beside = false;
    double available = 0, availableBelow = 0, font = 0;
    bool operator==(const TitleInputs&) const = default;
};

// The title last chosen and what it was chosen from. A view at rest asks
// for its title every frame: it is chosen again only when one of the
// inputs, the names or the program's run changed.
struct KeptTitle {
    bool valid = false;
    uint32_t run = 0;
    TitleInputs in;
    NameTables names;
    std::string title;
    bool below = false;
};

KeptTitle& LastTitle() {
    static KeptTitle kept;
    return kept;
}

// The week's column heads last built, for the same days and names.
struct KeptHeads {
    bool valid = false;
    uint32_t run = 0;
    int days = 0;
    double first = 0;
    NameTables names;
    std::vector<ColumnHead> heads;
};

KeptHeads& LastHeads() {
    static KeptHeads kept;
    return kept;
}

void Align(double h, double v) {
    SetTextHalign(Num(h));
    SetTextValign(Num(v));
}

void DrawText(double x, double y, const std::string& text) { Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}); }

// The title as the header's own variable holds it: a text is drawn as it
// is, with no copy made of it first.
void DrawTitle(CInstance* self, double x, double y) {
    const ZVRValue title = FieldOf(self, "days_title"_held);
    if (KIND_OF(&title) == KIND_STRING)
        Call(g_Func_draw_text, {Num(x), Num(y), title});
    else
        DrawText(x, y, TextOf(title));
}

// The hour axis of the day view: labels in the upper row, ticks in the lower.
void DrawHourAxis(double x, double y, double w, double h, double rowHeight) {
    double start = 0, end = kHoursPerDay * kMinutesPerHour;
    if (TextOf(Global("day_display_type"_held)) == "school") {
        start = GlobalNumber("school_start_time_default");
        end = GlobalNumber("school_end_time_default");
    }
    // Measured in the main font, which the header sets before its axis.
    for (const AxisLabel& label : HourAxis(start, end, w, KeptWidth(Global("font_main"_held), "12PM"))) {
        const double align = label.align == AxisAlign::Left    ? kAlignLeft
                             : label.align == AxisAlign::Right ? kAlignRight
                                                               : kAlignCentre;
        SetTextHalign(Num(align));
        DrawText(x + label.x, y + h - 2 * rowHeight, HourLabel(label.hour));
        Call(g_Func_draw_line, {Num(x + label.x), Num(y + h - rowHeight), Num(x + label.x), Num(y + h)});
    }
}

// The week's column heads: weekday name above day number, centred per column.
void DrawColumnHeads(double x, double y, double w, double h, double rowHeight, int days, double firstDay) {
    SetTextHalign(Num(kAlignCentre));
    const double column = w / days;
    KeptHeads& kept = LastHeads();
    if (!kept.valid || kept.run != g_variableNamesEpoch || kept.days != days || kept.first != firstDay ||
        !kept.names.Unchanged()) {
        kept.names.Take();
        kept.heads = ColumnHeads(days, firstDay);
        kept.valid = true, kept.run = g_variableNamesEpoch, kept.days = days, kept.first = firstDay;
    }
    for (int i = 0; i < days; ++i) {
        const double centre = x + column * i + column / 2;
        DrawText(centre, y + h - 2 * rowHeight, kept.heads[size_t(i)].weekday);
        DrawText(centre, y + h - rowHeight, kept.heads[size_t(i)].day);
    }
}

}  // namespace

namespace tovarin::daysview {

std::vector<std::string> TitleForms(int days, double firstDay) {
    const DayParts s = PartsOf(firstDay);
    if (days == 1) {
        const std::string day = std::to_string(s.day);
        return {
            Name("weekday", s.weekday) + ", " + Name("month", s.month - 1) + " " + day + ", " + std::to_string(s.year),
            Name("weekday", s.weekday) + ", " + Name("month", s.month - 1) + " " + day,
            Name("weekday", s.weekday) + ", " + Name("month_3", s.month - 1) + " " + day,
            Name("weekday_3", s.weekday) + ", " + Name("month_3", s.month - 1) + " " + day};
    }
    const DayParts e = PartsOf(firstDay + days - 1);
    // The end month is named only when the week crosses into it.
    const std::string endMonth = e.month == s.month ? "" : Name("month", e.month - 1) + " ";
    const std::string range = std::to_string(s.day) + " - " + endMonth + std::to_string(e.day);
    const std::string year = ", " + std::to_string(e.year);
    std::vector<std::string> forms{Name("month", s.month - 1) + " " + range + year,
                                   Name("month_3", s.month - 1) + " " + range + year,
                                   Name("month_3", s.month - 1) + " " + range};
    // Last, a week across two months names the second one short too
    // ("Dec 29 - Jan 4"), where that is shorter: in a narrow window or at a
    // large text size the full second month would run into the controls.
    const std::string bothShort = Name("month_3", s.month - 1) + " " + std::to_string(s.day) + " - " +
                                  Name("month_3", e.month - 1) + " " + std::to_string(e.day);
    if (!endMonth.empty() && bothShort != forms.back()) forms.push_back(bothShort);
    return forms;
}

std::vector<ColumnHead> ColumnHeads(int days, double firstDay) {
    std::vector<ColumnHead> heads;
    for (int i = 0; i < days; ++i) {
        const DayParts parts = PartsOf(firstDay + i);
        heads.push_back({Name("weekday", parts.weekday), std::to_string(parts.day)});
    }
    return heads;
}

std::vector<AxisLabel> HourAxis(double startMinutes, double endMinutes, double width, double labelWidth) {
    double start = startMinutes / kMinutesPerHour, end = endMinutes / kMinutesPerHour;
    // A school day that does not end after it starts shows the whole day, as the strip does.
    if (!(end > start)) start = 0, end = kHoursPerDay;
    const double span = end - start;
    const double hourWidth = width / span;
    int step = 1;
    if (labelWidth + 4 > hourWidth) {
        step = 2;
        if (labelWidth + 4 > width / (span / 2)) step = 3;
    }
    const int first = int(std::ceil(start)), last = int(std::floor(end));
    const bool crowded = 1.5 * labelWidth + 4 > hourWidth;
    std::vector<AxisLabel> labels;
    for (int k = first; k <= last; k += step) {
        if ((k == first + step || k == last - step) && crowded) continue;
        const AxisAlign align = k == start ? AxisAlign::Left : (k == end ? AxisAlign::Right : AxisAlign::Centre);
        labels.push_back({k, hourWidth * (k - start), align});
    }
    return labels;
}

std::string HourLabel(int hour) {
    if (hour % 12 == 0) return hour == 12 ? "12PM" : "12AM";
    return std::to_string(hour % 12) + (hour < 12 ? "AM" : "PM");
}

}  // namespace tovarin::daysview

// User event 0: the title in the longest form that fits; the shortest when
// none does. The drawing font is the caller's again afterwards.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Other_10) {
    (void)other, (void)argc, (void)args;
    const ZVRValue font = Global("font_button_bold"_held);
    const bool beside = ControlsBesideTitle(self);
    const TitleInputs in{int(Read(self, "days"_held)),
                         Read(self, "view_start_date"_held),
                         beside,
                         AvailableWidth(self, beside),
                         Read(self, "w"_held) - kTitleGap - Reserved(self),
                         Number(font, std::numeric_limits<double>::quiet_NaN())};
    KeptTitle& kept = LastTitle();
    if (!kept.valid || kept.run != g_variableNamesEpoch || !(kept.in == in) || !kept.names.Unchanged()) {
        kept.names.Take();
        const std::vector<std::string> forms = TitleForms(in.days, in.first);
        size_t chosen = 0;
        bool below = false;
        if (!ChooseForm(forms, in.available, font, &chosen) && !beside) {
            // Not even the shortest form fits between the navigation and the
            // view picker: the title opens the second header row instead,
            // before the controls there (the layout moves them after it).
            below = true;
            ChooseForm(forms, in.availableBelow, font, &chosen);
        }
        kept.title = forms[chosen];
        kept.below = below;
        kept.in = in;
        kept.run = g_variableNamesEpoch;
        kept.valid = true;
    }
    // Asked every frame: a title already held as this text is left as it is
    // (a new text of the same letters would be made and the old let go).
    if (!HoldsText(self, "days_title"_held, kept.title)) Set(self, "days_title"_held, Text(kept.title));
    SetFieldIfChanged(self, "title_below"_held, ZVRValue::Bool(kept.below));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Draw_0) {
    (void)other, (void)argc, (void)args;
    Call(g_Func_event_user, {Num(0)}, self);
    CInstance* const forward = Control(self, "forward_id"_held);
    SetDrawColour(Global("accent"_held));
    Align(kAlignLeft, kAlignMiddle);
    SetDrawFont(Global("font_button_bold"_held));
    CInstance* const lead = Lead(self);
    if (FlagField(self, "title_below"_held) && lead)
        DrawTitle(self, std::floor(Read(self, "x"_held) + kTitleGap),
                  std::floor(Read(lead, "y"_held) + Read(lead, "h"_held) / 2));
    else if (forward)
        DrawTitle(self, std::floor(Read(forward, "x"_held) + Read(forward, "w"_held) + kTitleGap),
                  std::floor(Read(forward, "y"_held) + Read(forward, "h"_held) / 2));

    SetDrawFont(Global("font_main"_held));
    SetTextValign(Num(kAlignTop));
    SetDrawColour(Global("primary_inverse"_held));
    const double x = Read(self, "x"_held), y = Read(self, "y"_held);
    const double w = Read(self, "w"_held), h = Read(self, "h"_held);
    const double row = GlobalNumber("event_height_max");
    const int days = int(Read(self, "days"_held));
    if (days == 1)
        DrawHourAxis(x, y, w, h, row);
    else if (days > 1)
        DrawColumnHeads(x, y, w, h, row, days, Read(self, "view_start_date"_held));
    SetTextHalign(Num(kAlignLeft));
    return result;
}
