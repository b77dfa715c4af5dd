// The preferences' page navigation and the recolouring of their controls:
// user event 1 shows the page chosen in the page list (every other instance
// of the room put to sleep, the page's controls woken in their order), user
// event 2 gives every control of every page the palette's colours and marks
// it for redrawing.
//
// Invariants: the window, its page list, its two buttons, the gesture
// dispatcher and persistent instances always stay awake; a control is
// written through its id, so a sleeping one is recoloured too; a recolour
// keeps the weekday grid's ticks (only its letters and colour are rewritten);
// a check box's label is painted on the theme's surface colour, so that a
// switch to dark mode leaves no light strip behind its text.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dialog/DialogActions.h"
#include "app/dialog/DialogWindow.h"

using namespace tovarin::rt;
using namespace tovarin::dialog;

namespace {

constexpr int kBreaks = 3;
constexpr int kGradeRowControls = 3;
constexpr int kBoxTicked = 0, kBoxLetter = 1, kBoxColour = 2;

ZVRValue Yes() { return ZVRValue::Bool(true); }

void Wake(CInstance* window, const ZVRValue& control) {
    if (InstanceOf(control)) Call(g_Func_instance_activate_object, {control}, window);
}

ZVRValue GradeRows(CInstance* window) {
    CInstance* grades = InstanceOf(FieldOf(window, "grades_id"_held));
    return grades ? FieldOf(grades, "array_of_ranges_ids"_held) : ZVRValue{};
}

// Step 1: every awake instance but the window's frame and the persistent
// ones goes to sleep. The gesture dispatcher stays awake too: it lives in
// the room and carries every click of the dialog, its page list included.
void SleepOthers(CInstance* window) {
    const ZVRValue keep[] = {Me(window), FieldOf(window, "navigation_id"_held), FieldOf(window, "button_0"_held),
                             FieldOf(window, "button_1"_held), FieldOf(window, "page_scrollbar_id"_held)};
    std::vector<ZVRValue> sleeping;
    ForEachWith(Num(kAllInstances), [&](CInstance* other) {
        if (Truthy(BuiltinVariable("persistent"_held, other))) return;
        if (Number(BuiltinVariable("object_index"_held, other), -1) == kObjectGestures) return;
        const ZVRValue id = Me(other);
        for (const ZVRValue& kept : keep)
            if (InstanceOf(kept) == other) return;
        sleeping.push_back(id);
    });
    for (const ZVRValue& id : sleeping) Call(g_Func_instance_deactivate_object, {id}, window);
}

}  // namespace

// Steps 2 to 4: the controls of the first page whose title matches.
std::vector<ZVRValue> tovarin::dialog::PreferencesPageControls(CInstance* window, const std::string& page) {
    std::vector<ZVRValue> controls;
    const auto field = [&](const char* name) { controls.push_back(FieldOf(window, name)); };
    const auto each = [&](const ZVRValue& array) {
        for (int i = 0; i < Length(array); ++i) controls.push_back(Element(array, i));
    };
    if (page == "User interface") {
        for (const char* name :
             {"accent_color_id", "font_size_id", "gamify_id", "dark_mode_id", "terminology_id", "terminology_info_id"})
            field(name);
    } else if (page == "Global time settings") {
        for (const char* name : {"weekday_id", "min_time_slot_id", "min_time_slot_info_id"}) field(name);
        const ZVRValue enabled = FieldOf(window, "break_enabled_id"_held),
                       durations = FieldOf(window, "break_duration_id"_held),
                       starts = FieldOf(window, "break_start_time_id"_held);
        for (int i = 0; i < kBreaks; ++i) {
            controls.push_back(Element(enabled, i));
            controls.push_back(Element(durations, i));
            controls.push_back(Element(starts, i));
        }
        for (const char* name : {"school_start_time_id", "school_end_time_id", "school_time_info_id"}) field(name);
    } else if (page == "Skew workload") {
        for (const char* name : {"skew_path_year_id", "skew_path_course_id", "skew_path_week_id", "skew_path_info_id"})
            field(name);
    } else if (page == "Grading") {
        field("grades_id");
        const ZVRValue rows = GradeRows(window);
        for (int i = 0; i < Length(rows); ++i) each(Element(rows, i));
    } else if (page == "Share Calendar") {
        each(FieldOf(window, "share_calendar_ids"_held));
        field("share_calendar_button_id");
    } else if (page == "Student Permissions") {
        each(FieldOf(window, "permissions_id"_held));
    }
    return controls;
}

std::string tovarin::dialog::ShownPreferencesPage(CInstance* window) {
    CInstance* list = InstanceOf(FieldOf(window, "navigation_id"_held));
    if (!list) return {};
    const ZVRValue title = Element(FieldOf(list, "items"_held), int(NumberField(list, "selected"_held, -1)));
    return KIND_OF(&title) == KIND_STRING ? TextOf(title) : std::string();
}

namespace {

// One control's colours: each field named with a value; nothing for no control.
struct Paint {
    const char* field;
    ZVRValue value;
};
void Colour(const ZVRValue& control, std::initializer_list<Paint> fields) {
    CInstance* target = InstanceOf(control);
    if (!target) return;
    for (const Paint& p : fields) SetField(target, p.field, p.value);
}

void RecolourUserInterface(CInstance* window, const ZVRValue& primary, const ZVRValue& inverse, const ZVRValue& accent,
                           const ZVRValue& windowColour) {
    Colour(FieldOf(window, "accent_color_id"_held), {{"color_background", primary},
                                                     {"hue", Call(g_Func_colour_get_hue, {accent}, window)},
                                                     {"saturation", Global("accent_saturation"_held)},
                                                     {"value", Global("accent_value"_held)},
                                                     {"selection_color", inverse},
                                                     {"update", Yes()}});
    Colour(FieldOf(window, "font_size_id"_held), {{"color", primary}, {"color_accent", accent}, {"update", Yes()}});
    Colour(FieldOf(window, "gamify_id"_held),
           {{"color", inverse}, {"color_accent", windowColour}, {"background", primary}, {"update", Yes()}});
    Colour(FieldOf(window, "dark_mode_id"_held),
           {{"color", inverse}, {"color_accent", windowColour}, {"background", primary}, {"update", Yes()}});
    Colour(FieldOf(window, "terminology_id"_held),
           {{"color", primary}, {"color_accent", accent}, {"color_text", inverse}, {"update", Yes()}});
    Colour(FieldOf(window, "terminology_info_id"_held), {{"color", accent}});
}

// The grid keeps the ticks the user has set: a page switch or a change of
// accent or dark mode recolours it, and putting the stored days back then
// would throw away an edit that OK, pressed on another page, still saves.
// A day the grid does not hold yet takes the stored school days.
void RecolourWeekdays(CInstance* window, const ZVRValue& windowColour) {
    CInstance* grid = InstanceOf(FieldOf(window, "weekday_id"_held));
    if (!grid) return;
    const ZVRValue off = Global("weekday_off_default"_held), letters = Global("weekday_letter"_held);
    ZVRValue boxes = FieldOf(grid, "boxes"_held);
    for (int d = 0; d < kDaysPerWeek; ++d) {
        ZVRValue box = Element(boxes, d);
        const bool held = Length(box) > kBoxTicked;
        SetElement(box, kBoxTicked, ZVRValue::Bool(held ? Truthy(Element(box, kBoxTicked)) : !Truthy(Element(off, d))));
        SetElement(box, kBoxLetter, Element(letters, d));
        SetElement(box, kBoxColour, windowColour);
        SetElement(boxes, d, box);
    }
    SetField(grid, "boxes", boxes);
    SetField(grid, "update", Yes());
}

void RecolourTimes(CInstance* window, const ZVRValue& primary, const ZVRValue& inverse, const ZVRValue& accent,
                   const ZVRValue& windowColour, const ZVRValue& ownColour) {
    RecolourWeekdays(window, windowColour);
    Colour(FieldOf(window, "school_start_time_id"_held), {{"color", primary}, {"color_accent", ownColour}});
    Colour(FieldOf(window, "school_end_time_id"_held), {{"color", primary}, {"color_accent", ownColour}});
    Colour(FieldOf(window, "school_time_info_id"_held), {{"color", accent}});
    Colour(FieldOf(window, "min_time_slot_id"_held), {{"color", primary}, {"color_accent", accent}, {"update", Yes()}});
    Colour(FieldOf(window, "min_time_slot_info_id"_held), {{"color", accent}});
    const ZVRValue enabled = FieldOf(window, "break_enabled_id"_held),
                   durations = FieldOf(window, "break_duration_id"_held),
                   starts = FieldOf(window, "break_start_time_id"_held);
    for (int i = 0; i < kBreaks; ++i) {
        Colour(Element(enabled, i),
               {{"color", inverse}, {"color_accent", ownColour}, {"background", primary}, {"update", Yes()}});
        Colour(Element(durations, i), {{"color", primary}, {"color_accent", accent}, {"update", Yes()}});
        Colour(Element(starts, i), {{"color", primary}, {"color_accent", ownColour}});
    }
}

void RecolourOtherPages(CInstance* window, const ZVRValue& primary, const ZVRValue& inverse, const ZVRValue& accent,
                        const ZVRValue& ownColour) {
    for (const char* name : {"skew_path_year_id", "skew_path_course_id", "skew_path_week_id"})
        Colour(FieldOf(window, name), {{"color_accent", accent}});
    Colour(FieldOf(window, "skew_path_info_id"_held), {{"color", accent}});
    const ZVRValue rows = GradeRows(window);
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        for (int c = 0; c < kGradeRowControls; ++c) {
            if (c == kGradeRowControls - 1)
                Colour(Element(row, c),
                       {{"color", primary}, {"color_accent", accent}, {"color_text", inverse}, {"update", Yes()}});
            else
                Colour(Element(row, c), {{"color", primary}, {"color_accent", accent}, {"update", Yes()}});
        }
    }
    const ZVRValue shares = FieldOf(window, "share_calendar_ids"_held);
    for (int i = 0; i < Length(shares); ++i)
        Colour(Element(shares, i), {{"color", inverse}, {"background", primary}, {"update", Yes()}});
    Colour(FieldOf(window, "share_calendar_button_id"_held), {{"color", accent}});
    const ZVRValue permissions = FieldOf(window, "permissions_id"_held);
    for (int i = 0; i < Length(permissions); ++i)
        Colour(Element(permissions, i),
               {{"color", inverse}, {"color_accent", ownColour}, {"background", primary}, {"update", Yes()}});
}

}  // namespace

// User event 1: the page chosen in the page list is the one shown.
ZVRValue& ktl_Object_ob_window_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SleepOthers(self);
    if (!InstanceOf(FieldOf(self, "navigation_id"_held))) return result;
    const std::string page = ShownPreferencesPage(self);
    for (const ZVRValue& control : PreferencesPageControls(self, page)) Wake(self, control);
    // A page too tall for the window opens scrolled to its top; the layout
    // puts the controls out of view back to sleep.
    SetField(self, "draw_y_offset", Num(0));
    RunUserEvent(Me(self), kEventLayout);
    return result;
}

// User event 2: every control takes the palette's colours and redraws.
ZVRValue& ktl_Object_ob_window_Other_12(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue own = FieldOf(self, "color"_held);
    const ZVRValue primary = Global("primary"_held), inverse = Global("primary_inverse"_held),
                   accent = Global("accent"_held);
    CInstance* controller = FirstInstance(kObjectPersistent);
    const ZVRValue windowColour = controller ? FieldOf(controller, "window_color"_held) : own;
    Colour(FieldOf(self, "button_0"_held), {{"color", own}});
    Colour(FieldOf(self, "button_1"_held), {{"color", own}});
    Colour(FieldOf(self, "navigation_id"_held), {{"color_accent", accent}, {"update", Yes()}});
    RecolourUserInterface(self, primary, inverse, accent, windowColour);
    RecolourTimes(self, primary, inverse, accent, windowColour, own);
    RecolourOtherPages(self, primary, inverse, accent, own);
    return result;
}
