// The global defaults. `ob_globals` is created by the first room and again
// at every account load: its Create resets every default, keeps the guarded
// globals that already exist, and then removes its own instance.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

ZVRValue Yes() { return ZVRValue::Bool(true); }
ZVRValue No() { return ZVRValue::Bool(false); }

constexpr const char* kVersionChanges =
    "Welcome to the debut of the all new dashboard! This major change modernizes, visualizes and greatly improves "
    "the dashboard. I look forward to hearing your feedback if you have any. Bug fixes & minor improvements "
    "throughout as well.";
constexpr const char* kBackOnTrack =
    "The following assignments are past their due date and have not been marked as completed yet. If you have "
    "finished them please check them off now.";
constexpr const char* kClientId = "507163842290-qa4mzr8tkw1nv6xe3ucj9pd2yb5hlgs0.apps.googleusercontent.com";

// A calendar record built in on "la_10", known by its unique id.
ZVRValue BuiltInCalendar(CInstance* self, const char* uniqueId) {
    // Each call makes a new record, and the caller keeps the returned reference in a global.
    const ZVRValue record =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectCalendar)}, self);
    SetInstanceVariable(record, "unique_id", Text(uniqueId));
    return record;
}

// The position in the list becomes the array index, counted from 0. For the month names January is
// therefore 0, which is why sc_date_to_text looks up `date.month - 1`.
ZVRValue TextArray(std::initializer_list<const char*> texts) {
    ZVRValue array = Array({});
    int i = 0;
    for (const char* t : texts) SetElement(array, i++, Text(t));
    return array;
}

// One temporary list is written out at three stages: empty, holding one empty text, and holding
// one false value. The order of the steps decides which template each global gets. The globals
// keep the written strings, not the list, so the list can be destroyed at the end.
void ListTemplates() {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    SetGlobal("blank_ds_list_string", Call(g_Func_ds_list_write, {list}));
    Call(g_Func_ds_list_add, {list, Text("")});
    SetGlobal("one_blank_entry_ds_list_string", Call(g_Func_ds_list_write, {list}));
    Call(g_Func_ds_list_replace, {list, Num(0), No()});
    SetGlobal("one_false_entry_ds_list_string", Call(g_Func_ds_list_write, {list}));
    Call(g_Func_ds_list_destroy, {list});
}

// Row r: pair r as main and main bold, pair r + 2 (two steps larger) for buttons.
ZVRValue FontTable() {
    // Row 0 is {0, 1, 4, 5} and row 2 is {4, 5, 8, 9}. The button fonts run two pairs past the
    // main ones, so the font indices must continue two pairs beyond the largest text size.
    // sc_fonts_set reads the four columns in this order.
    ZVRValue fonts = Array({});
    for (int r = 0; r <= kLargestFontSize - kSmallestFontSize; ++r)
        SetElement(fonts, r, Array({Num(2 * r), Num(2 * r + 1), Num(2 * r + 4), Num(2 * r + 5)}));
    return fonts;
}

// Each row is {low, high, letter} with both ends included, from the highest band down. The bands
// cover the whole numbers 0 to 100 without overlap: 78 lies in {77, 79, "B+"}.
ZVRValue GradeRanges() {
    struct Grade {
        double low, high;
        const char* letter;
    } const grades[] = {{90, 100, "A+"}, {85, 89, "A"}, {80, 84, "A-"}, {77, 79, "B+"}, {73, 76, "B"}, {70, 72, "B-"},
                        {67, 69, "C+"},  {63, 66, "C"}, {60, 62, "C-"}, {55, 59, "D+"}, {50, 54, "D"}, {0, 49, "F"}};
    ZVRValue ranges = Array({});
    int i = 0;
    for (const Grade& g : grades) SetElement(ranges, i++, Array({Num(g.low), Num(g.high), Text(g.letter)}));
    return ranges;
}

}  // namespace

// The order of the steps matters, because the font and theme scripts and some later defaults read
// globals set earlier in this event. Globals under a GlobalExists guard survive a second run; the
// others go back to their defaults.
ZVRValue& ktl_Object_ob_globals_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Platform and run values.
    SetGlobal("slash", Text("/"));
    SetGlobal("not_a_browser", Num(1));
    SetGlobal("not_a_virtual_keyboard", Yes());
    Call(g_Func_http_set_request_crossorigin, {Text("use-credentials")});
    SetGlobal("file_get_object", Num(-4));
    // Seeds the random generator before `sync_id` draws from it further down; unseeded, each run
    // would draw the same sequence.
    Call(g_Func_randomize, {});

    SetGlobal("u60_zeros", Num(0));
    SetGlobal("u60_ones", Call(g_Func_int64, {Call(g_Func_power, {Num(2), Num(60)})}));
    ListTemplates();

    SetGlobal("os_name", Text("macosx"));
    SetGlobal("client_id", Text(kClientId));
    SetGlobal("pending_teachers", Num(0));
    SetGlobal("version", Num(kVersion));
    SetGlobal("version_changes", Text(kVersionChanges));
    SetGlobal("update_server_file", Text(""));
    SetGlobal("ban_uploads", No());
    SetGlobal("download_account_url", Text(""));
    SetGlobal("message_to_get_back_on_track", Text(kBackOnTrack));

    // Kept across account loads once they exist.
    if (!GlobalExists("files_outdated_on_server"))
        SetGlobal("files_outdated_on_server", Call(g_Func_ds_list_create, {}));
    // One guard covers both globals, so the flag and the username are kept or reset together.
    if (!GlobalExists("loaded_student_from_teacher")) {
        SetGlobal("loaded_student_from_teacher", No());
        SetGlobal("loaded_teacher_username", Text(""));
    }
    if (!GlobalExists("list_of_files")) {
        SetGlobal("list_of_files", Array({}));
        RunScript(ktl_Script_sc_get_list_of_files, self);
    }

    SetGlobal("list_of_files_matching_search", Array({}));
    SetGlobal("list_of_files_matching_search_index", Num(0));
    SetGlobal("show_update_result", No());

    // sc_fonts_set turns this size into a row of `fonts`, so both must be set before it runs. The
    // -1 entries are placeholders that it overwrites.
    SetGlobal("font_size", Num(kDefaultFontSize));
    for (const char* font : {"font_main", "font_main_bold", "font_button", "font_button_bold"})
        SetGlobal(font, Num(-1));
    SetGlobal("fonts", FontTable());
    // Besides the fonts this sets the line heights, among them `height_mid`, which `skew_h` needs
    // below.
    RunScript(ktl_Script_sc_fonts_set, self);

    if (!GlobalExists("calendar_course_selector_show")) SetGlobal("calendar_course_selector_show", Yes());

    SetGlobal("x_start", Num(5));
    SetGlobal("gap", Num(10));
    SetGlobal("items_max", Num(24));
    SetGlobal("items_max_click", Num(32));
    SetGlobal("get_screenshot", No());
    SetGlobal("screenshot", Num(-1));
    SetGlobal("screenshot_room", Num(-1));

    SetGlobal("impactful_id", BuiltInCalendar(self, "impactful"));
    SetGlobal("neutral_id", BuiltInCalendar(self, "neutral"));

    SetGlobal("google_id", Num(0));
    SetGlobal("course_drag", Array({}));
    SetGlobal("show_day_selection_time", Num(90));
    // A day number, not a timestamp. The controller's alarm 6 compares it with the current day and
    // replaces it when the day changes.
    SetGlobal("today", Num(tovarin::core::TodayDayNumber()));

    // Colours, then the theme over them.
    SetGlobal("primary", Num(16777215));
    SetGlobal("primary_inverse", Num(0));
    SetGlobal("accent_saturation", Num(150));
    SetGlobal("accent_value", Num(95));
    // sc_dark_mode reads the hue back from this colour, so it must be set before that script runs.
    // The script keeps the hue and works out saturation and value again for the theme.
    SetGlobal("accent",
              Call(g_Func_make_color_hsv, {Num(135), Global("accent_saturation"_held), Global("accent_value"_held)}));
    SetGlobal("blue", Num(16711680));
    // Guarded so that the chosen theme outlasts an account load, while the accent above starts
    // again from hue 135.
    if (!GlobalExists("dark_mode")) SetGlobal("dark_mode", No());
    RunScript(ktl_Script_sc_dark_mode, self);

    // School day, plan and scheduler defaults.
    SetGlobal("min_time_slot", Num(15));
    SetGlobal("breaks", Array({}));
    ZVRValue permissionsDefault = Array({});
    for (int i = 0; i < 10; ++i) SetElement(permissionsDefault, i, No());
    SetGlobal("permissions_default", permissionsDefault);
    // A separate copy: the preferences change `permissions` alone.
    SetGlobal("permissions", Array({}));
    Call(g_Func_array_copy, {Global("permissions"_held), Num(0), Global("permissions_default"_held), Num(0),
                             Num(Length(Global("permissions_default"_held)))});
    SetGlobal("skew_year", Num(0));
    SetGlobal("skew_course", Num(0));
    SetGlobal("skew_week", Num(0));
    // Four header heights. If "M" is 18 high, `height_mid` is floor(18 * 4 / 3) = 24 and this
    // becomes 96.
    SetGlobal("skew_h", Num(Number(Global("height_mid"_held)) * 4));
    SetGlobal("skew_sensitivity_year", Num(0.5));
    SetGlobal("skew_sensitivity_course", Num(0.5));
    SetGlobal("skew_sensitivity_week", Num(0.5));
    SetGlobal("terminology_course", Text("Course"));
    // Minutes after midnight, in the form sc_time_to_text takes: 540 reads as "9AM" and 960 as
    // "4PM".
    SetGlobal("school_start_time_default", Num(540));
    SetGlobal("school_end_time_default", Num(960));
    SetGlobal("days_to_get_back_on_track_default", Num(0));
    SetGlobal("out_of_window", No());
    SetGlobal("year_display_type", Text("events"));
    SetGlobal("show_year_courses", Yes());
    SetGlobal("day_display_type", Text("school"));
    SetGlobal("default_time_weight", Num(30));
    SetGlobal("default_mark_weight", Num(1));
    SetGlobal("default_tiers", Num(1));
    SetGlobal("gamify", Yes());
    SetGlobal("grade_ranges", GradeRanges());
    SetGlobal("only_due_dates_in_day_view", No());

    SetGlobal("month", TextArray({"January", "February", "March", "April", "May", "June", "July", "August", "September",
                                  "October", "November", "December"}));
    SetGlobal("month_3",
              TextArray({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
    SetGlobal("weekday", TextArray({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    SetGlobal("weekday_3", TextArray({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    SetGlobal("weekday_letter", TextArray({"S", "M", "T", "W", "T", "F", "S"}));
    // Indexed like `weekday`, from Sunday at 0, so the two true entries are Sunday and Saturday.
    SetGlobal("weekday_off_default", Array({Yes(), No(), No(), No(), No(), No(), Yes()}));

    // The view picker's scratch list: the same list for the whole run.
    if (GlobalExists("calendar_files"))
        Call(g_Func_ds_list_clear, {Global("calendar_files"_held)});
    else
        SetGlobal("calendar_files", Call(g_Func_ds_list_create, {}));

    // The id is a random number below 1000 times the second of the year, kept as text. A draw of
    // 2.5 at second 100 gives "250".
    const ZVRValue second = Call(g_Func_date_get_second_of_year, {Call(g_Func_date_current_datetime, {})});
    SetGlobal("sync_id", Call(g_Func_string, {Num(Number(Call(g_Func_random, {Num(1000)})) * Number(second))}));
    SetGlobal("sync_first_time", Text("true"));
    if (!GlobalExists("student_wizard")) {
        SetGlobal("student_wizard", No());
        SetGlobal("student_wizard_text", Text(""));
    }
    SetGlobal("angle", Num(0));
    SetGlobal("angle_increment", Num(4));

    // The empty array is in place before the script runs, and the guard keeps accounts already
    // loaded from being read again at the next account load.
    if (!GlobalExists("accounts")) {
        SetGlobal("accounts", Array({}));
        RunScript(ktl_Script_sc_load_accounts_from_file, self);
    }

    // Comes last because the scripts and calls above run with this instance as `self`. The globals
    // do not belong to the instance and remain after it is gone.
    Call(g_Func_instance_destroy, {}, self);
    return result;
}
