// The view tabs' user event 1 in the course room: the page shown so far
// (`selection_was`) is torn down, the page of `selection` is built, and the
// dialog window lays the room out again. Also the button styles and steps
// the page polling shares with it (EditorPages.h).
//
// Invariants: a teardown destroys every widget of the page it leaves,
// asleep ones too (they are woken first: a sleeping instance cannot be
// destroyed), and leaves the tab bar's ids as they were; the course editor
// itself goes one step after its page, through the tabs' Alarm 0, after it
// has kept its scratch copy; the draw font is `font_main` on every path.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/courseeditor/EditorPages.h"

using namespace tovarin::rt;

namespace tovarin::courseeditor {

namespace {

// User event number that `TearDown` sends to each course editor when the Edit page is left. It
// goes out before any of the page's widgets are destroyed.
constexpr double kEditorKeepScratch = 4;
constexpr double kFieldWidth = 200;
// Widths counted in text lines, so they grow with the font: with `event_height_max` at 30 the
// editor is 12 * 30 = 360 wide and a counter 3 * 30 = 90.
constexpr double kEditorLines = 12;
constexpr double kCounterLines = 3;
constexpr double kWindowMargin = 20;
// The runtime stores colours as blue-green-red with red in the lowest byte, so 255 is full red
// here, not blue as in web notation.
constexpr double kPureRed = 255;
// The Generate page's layout constants, in pixels.
constexpr double kGeneratorLeft = 10, kGeneratorBelowTabs = 20, kPreviewGap = 40, kPreviewAfterGenerator = 10,
                 kPreviewBelowGenerator = 5, kCountAfterLabel = 10, kCountBelowTabs = 15, kInfoLeft = 10,
                 kInfoBelowTabs = 5;
// Bounds handed to the counters. Days to get back on track may be 0, while assignments per day and
// the assignment count start at 1.
constexpr double kPerDayMin = 1, kPerDayMax = 10, kBackOnTrackMin = 0, kBackOnTrackMax = 100, kCountStart = 20,
                 kCountMin = 1, kCountMax = 1000;
constexpr const char* kLibraryPath = "/php/library.php?";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The widgets of each page, in the order they are destroyed.
constexpr const char* kEditWidgets[] = {
    "expand_all_button_id",  "collapse_all_button_id",  "add_item_button_id",           "course_description_id",
    "publish_button_id",     "course_name_id",          "toggle_schedule_automatic_id", "toggle_schedule_manual_id",
    "course_start_id",       "course_end_id",           "course_shift_button_id",       "course_assignments_per_day_id",
    "course_change_past_id", "course_delete_button_id", "course_weekdays_id",           "back_on_track_id"};
// Each id field a build function fills needs an entry in its page's list, or the widget outlives
// the page. The course editor is left out of the Edit list on purpose, because Alarm 0 removes it
// later. The Expand All and Collapse All fields stand in all three lists, since these pages share
// them.
constexpr const char* kGenerateWidgets[] = {
    "expand_all_button_id", "collapse_all_button_id",  "assignment_generator_id", "assignment_preview_id",
    "assignment_count_id",  "assignment_type_info_id", "assignment_generate_id"};
constexpr const char* kImportWidgets[] = {"expand_all_button_id", "collapse_all_button_id", "import_button_id",
                                          "delete_button_id"};

// The widget a field names, woken when asleep, then destroyed; nothing
// when the field names no instance.
void DestroyWidget(CInstance* self, const ZVRValue& id) {
    // Teardown leaves old ids in the fields, so an id may name a widget that is long gone; such
    // ids end here or at the existence test below. The order of the calls matters:
    // `instance_exists` does not see a deactivated instance, so testing before waking would leave
    // sleeping widgets in the room.
    if (Number(id, kNoInstance) == kNoInstance || !InstanceOf(id)) return;
    Call(g_Func_instance_activate_object, {id}, self);
    if (InstanceExists(id, self)) Call(g_Func_instance_destroy, {id}, self);
}

// The array is taken by reference so that its length is deduced from the list itself; adding a
// name to a list needs no count changed elsewhere. A plain pointer would not compile here.
template <size_t N>
void DestroyFields(CInstance* self, const char* const (&fields)[N]) {
    for (const char* field : fields) DestroyWidget(self, FieldOf(self, field));
}

// Every instance of the object, asleep ones too; the ids are read before
// the first goes, so that none is skipped.
void DestroyAll(CInstance* self, int object) {
    // Given an object index instead of an id, this wakes all its instances in one call.
    Call(g_Func_instance_activate_object, {Num(object)}, self);
    std::vector<ZVRValue> ids;
    ForEachInstance(object, [&](const ZVRValue& id) { ids.push_back(id); });
    for (const ZVRValue& id : ids) Call(g_Func_instance_destroy, {id}, self);
}

// Undoes the page by its number. A number that matches no branch, such as the -1 used when no
// earlier page is known, leaves the room untouched.
void TearDown(CInstance* self, double page) {
    if (page == kPageEdit) {
        ForEachInstance(kObjectCourseEditor, [&](const ZVRValue& editor) {
            Call(g_Func_event_user, {Num(kEditorKeepScratch)}, InstanceOf(editor));
        });
        // The alarm fires in a later step, so the old editor still exists while the next page is
        // being built in this same event.
        SetAlarm(self, 0, 1);
        DestroyFields(self, kEditWidgets);
    } else if (page == kPageGenerate) {
        if (CInstance* controller = Controller()) Set(controller, "loaded_assignment_generator", Text(""));
        RunScript(ktl_Script_sc_save_assignment_generator, self, {Bool(false)});
        DestroyFields(self, kGenerateWidgets);
        // The page's field list names no smart text, so these are removed by object, wherever they
        // were made.
        DestroyAll(self, kObjectSmartText);
    } else if (page == kPageImport) {
        DestroyAll(self, kObjectDataViewer);
        DestroyAll(self, kObjectCoursePreview);
        DestroyFields(self, kImportWidgets);
    } else if (page == kPageShare) {
        TearDownSharePage(self);
    }
}

// Pads the text with two line heights where `StandardButton` uses one: text 80 wide with a line of
// 30 gives 140 here against 110 there. No outline or background colour is set, so those stay as
// the button's Create left them.
ZVRValue ToggleButton(CInstance* self, const std::string& text, double x, double y) {
    const ZVRValue b = MakeWidget(self, kObjectButton, "la_10", x, y);
    const double line = Number(Global("event_height_max"_held));
    SetInstanceVariable(b, "text", Text(text));
    SetInstanceVariable(b, "w", Num(ButtonTextWidth(self, text) + 2 * line));
    SetInstanceVariable(b, "h", Global("height_mid"_held));
    SetInstanceVariable(b, "color", Global("accent"_held));
    SetInstanceVariable(b, "font", Global("font_button"_held));
    return b;
}

// The number is passed on as stored and is not clamped here to `low` and `high`. It stays a
// runtime value, so nothing is converted on the way.
ZVRValue NewCounter(CInstance* self, const ZVRValue& number, double low, double high) {
    const ZVRValue c = MakeWidget(self, kObjectCounter);
    SetInstanceVariable(c, "number", number);
    SetInstanceVariable(c, "number_min", Num(low));
    SetInstanceVariable(c, "number_max", Num(high));
    SetInstanceVariable(c, "change", Bool(true));
    SetInstanceVariable(c, "w", Num(kCounterLines * Number(Global("event_height_max"_held))));
    return c;
}

ZVRValue NewDatePicker(CInstance* self, const ZVRValue& date) {
    const ZVRValue p = MakeWidget(self, kObjectDatePicker);
    SetInstanceVariable(p, "date", date);
    SetInstanceVariable(p, "color_accent", Global("accent"_held));
    return p;
}

// The course editor at the Edit page's size, its scroll bar beside it.
ZVRValue NewEditor(CInstance* self) {
    // Creating the instance runs the editor's Create event before the call returns. The working
    // copy and the scroll bar therefore exist already, at the start size of 300 by 540, and the
    // lines below only resize them.
    const ZVRValue editor = MakeWidget(self, kObjectCourseEditor);
    CInstance* e = InstanceOf(editor);
    const double line = Number(Global("event_height_max"_held));
    const double w = kEditorLines * line;
    Set(e, "w", Num(w));
    Set(e, "item_width", Num(w));
    // A window 700 high with a line of 30 gives 700 - 20 - 60 = 620. Without a dialog window the
    // editor keeps its start height.
    if (CInstance* window = DialogWindow()) Set(e, "h", Num(NumberField(window, "h"_held) - kWindowMargin - 2 * line));
    // Create put the bar at the start width, so it has to follow the new one. This comes after
    // both sizes are set because the height is copied from the editor once.
    if (CInstance* bar = InstanceOf(FieldOf(e, "scrollbar_id"_held))) {
        Set(bar, "x", Num(NumberField(e, "x"_held) + w));
        Set(bar, "h", FieldOf(e, "h"_held));
    }
    return editor;
}

// The course's weekday flags mark days without course work: a ticked box
// is a course day.
ZVRValue WeekdayBoxes(CInstance* editor) {
    // Each box is an array of three in fixed order: ticked, letter, colour. A flag of true becomes
    // an unticked box, so turning boxes back into flags means negating again.
    const ZVRValue flags = FieldOf(editor, "course_weekdays"_held);
    const ZVRValue letters = Global("weekday_letter"_held);
    ZVRValue boxes = Array({});
    for (int i = 0; i < kDaysPerWeek; ++i)
        SetElement(boxes, i, Array({Bool(!Truthy(Element(flags, i))), Element(letters, i), Global("accent"_held)}));
    return boxes;
}

// The editor comes first because the texts, dates, counts and weekdays below are read from its
// working copy, not from the course record. Changes held only in the scratch copy thus show up
// again when the page is reopened.
void BuildEditPage(CInstance* self) {
    const ZVRValue accent = Global("accent"_held);
    const ZVRValue editorId = NewEditor(self);
    CInstance* editor = InstanceOf(editorId);
    Set(self, "course_editor_id", editorId);
    Set(self, "add_item_button_id", StandardButton(self, "Insert assignment"));

    const ZVRValue description = MakeWidget(self, kObjectTextMultiline);
    SetInstanceVariable(description, "w", Num(kFieldWidth));
    SetInstanceVariable(description, "text", FieldOf(editor, "course_description"_held));
    SetInstanceVariable(description, "text_initial", Text("Add course description"));
    SetInstanceVariable(description, "color_accent", accent);
    SetInstanceVariable(description, "change", Bool(true));
    Set(self, "course_description_id", description);

    // Unlike `StandardButton`, this sets neither text nor width.
    const ZVRValue publish = MakeWidget(self, kObjectButton);
    SetInstanceVariable(publish, "h", Global("height_mid"_held));
    SetInstanceVariable(publish, "outline", accent);
    SetInstanceVariable(publish, "color", Global("primary"_held));
    SetInstanceVariable(publish, "color_background", accent);
    Set(self, "publish_button_id", publish);

    const ZVRValue name = MakeWidget(self, kObjectTextLine);
    SetInstanceVariable(name, "w", Num(kFieldWidth));
    SetInstanceVariable(name, "text_actual", FieldOf(editor, "course_name"_held));
    SetInstanceVariable(name, "text_initial", Text("Add course name"));
    SetInstanceVariable(name, "color_accent", accent);
    Set(self, "course_name_id", name);

    // Both toggle buttons are created on the same spot, the tab bar's top right corner. The
    // window's layout event, sent when the page is complete, comes after that.
    const double right = NumberField(self, "x"_held) + NumberField(self, "w"_held), top = NumberField(self, "y"_held);
    Set(self, "toggle_schedule_automatic_id", ToggleButton(self, "Automatic", right, top));
    Set(self, "toggle_schedule_manual_id", ToggleButton(self, "Manual", right, top));
    Set(self, "course_start_id", NewDatePicker(self, FieldOf(editor, "course_start"_held)));
    Set(self, "course_end_id", NewDatePicker(self, FieldOf(editor, "course_end"_held)));
    Set(self, "course_shift_button_id", StandardButton(self, "Shift all dates"));
    Set(self, "course_assignments_per_day_id",
        NewCounter(self, FieldOf(editor, "course_assignments_per_day"_held), kPerDayMin, kPerDayMax));

    const ZVRValue past = MakeWidget(self, kObjectCheckbox);
    const std::string pastText = "Allow changes to modify completed assignments";
    SetInstanceVariable(past, "text", Text(pastText));
    // The permission starts unticked each time the page is built; it is not carried over from an
    // earlier visit.
    SetInstanceVariable(past, "value", Bool(false));
    // The width is measured in the current draw font, `font_main`, which `ButtonTextWidth` sets
    // again after each button. Twice the checkbox's own height is added: text 300 wide and a
    // height of 24 give 348.
    SetInstanceVariable(
        past, "w",
        Num(Number(Call(g_Func_string_width, {Text(pastText)}, self)) + 2 * Number(InstanceVariable(past, "h"))));
    SetInstanceVariable(past, "color_accent", Num(kPureRed));
    SetInstanceVariable(past, "color", Num(kPureRed));
    Set(self, "course_change_past_id", past);

    Set(self, "course_delete_button_id", DeleteButton(self, "Delete " + CourseWord()));
    const ZVRValue weekdays = MakeWidget(self, kObjectCheckboxes);
    SetInstanceVariable(weekdays, "boxes", WeekdayBoxes(editor));
    Set(self, "course_weekdays_id", weekdays);
    Set(self, "back_on_track_id",
        NewCounter(self, FieldOf(editor, "days_to_get_back_on_track"_held), kBackOnTrackMin, kBackOnTrackMax));

    // These run last, when the page's id fields all name new widgets. Earlier, some fields could
    // still hold ids of widgets destroyed with a previous page.
    RunScript(ktl_Script_sc_publish_course_button_update, self);
    Call(g_Func_event_user, {Num(kTabsScheduleType)}, self);
    const ZVRValue endText = RunScript(ktl_Script_sc_get_manual_end_date_text_for_ce, self);
    if (CInstance* window = DialogWindow()) Set(window, "end_date_text", endText);
}

// A widget's scroll bar moved to its right edge and given its height.
void PlaceScrollbar(CInstance* owner) {
    // Copies the owner's place and size once, so call it after the owner's `w` and `h` are set,
    // and again if they change.
    CInstance* bar = InstanceOf(FieldOf(owner, "scrollbar_id"_held));
    if (!bar) return;
    Set(bar, "x", Num(NumberField(owner, "x"_held) + NumberField(owner, "w"_held)));
    Set(bar, "h", FieldOf(owner, "h"_held));
}

// Places its widgets in a chain: the preview needs the generator's size and the counter needs the
// preview's left edge, so the order is fixed. Each offset from the tab bar is also stored beside
// the id. With `mid` 40, a line of 30 and a window 700 high, `genY` is 40 + 60 + 20 = 120 and the
// generator is 700 - 120 - 30 - 20 = 530 high.
void BuildGeneratePage(CInstance* self) {
    const double line = Number(Global("event_height_max"_held)), mid = Number(Global("height_mid"_held));
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    CInstance* window = DialogWindow();
    const double windowH = window ? NumberField(window, "h"_held) : 0;

    const double genX = kGeneratorLeft, genY = mid + 2 * line + kGeneratorBelowTabs;
    Set(self, "assignment_generator_id_offset_x", Num(genX));
    Set(self, "assignment_generator_id_offset_y", Num(genY));
    const ZVRValue generatorId = MakeWidget(self, kObjectGenerator, "la_10", x + genX, y + genY);
    CInstance* generator = InstanceOf(generatorId);
    Set(self, "assignment_generator_id", generatorId);
    Set(generator, "w", FieldOf(self, "assignment_generator_width"_held));
    Set(generator, "h", Num(windowH - genY - line - kWindowMargin));
    // Keeps one line height of width free for each tier beyond the first: 400 wide with 3 tiers
    // and a line of 30 leaves 340.
    Set(generator, "item_width",
        Num(NumberField(generator, "w"_held) - (NumberField(generator, "tiers"_held) - 1) * line));
    PlaceScrollbar(generator);

    const double previewX = kPreviewGap + NumberField(generator, "w"_held) + 2 * line + kPreviewAfterGenerator;
    const double previewY = genY + mid + kPreviewBelowGenerator;
    Set(self, "assignment_preview_id_offset_x", Num(previewX));
    Set(self, "assignment_preview_id_offset_y", Num(previewY));
    const ZVRValue previewId = MakeWidget(self, kObjectGeneratorPreview, "la_10", x + previewX, y + previewY);
    CInstance* preview = InstanceOf(previewId);
    Set(self, "assignment_preview_id", previewId);
    Set(preview, "w", FieldOf(self, "assignment_preview_width"_held));
    // Makes the preview end level with the generator. It starts 45 lower when `mid` is 40, so a
    // generator 530 high gives a preview of 485.
    Set(preview, "h",
        Num(NumberField(generator, "y"_held) + NumberField(generator, "h"_held) - NumberField(preview, "y"_held)));
    PlaceScrollbar(preview);

    // The label is only measured here, not drawn, to leave room for it left of the counter. If its
    // wording changes where it is drawn, this text has to change too.
    const double countX =
        previewX + Number(Call(g_Func_string_width, {Text("# of assignments:")}, self)) + kCountAfterLabel;
    const double countY = mid + line + kCountBelowTabs;
    Set(self, "assignment_count_id_offset_x", Num(countX));
    Set(self, "assignment_count_id_offset_y", Num(countY));
    const ZVRValue count = MakeWidget(self, kObjectCounter, "la_10", x + countX, y + countY);
    SetInstanceVariable(count, "number", Num(kCountStart));
    SetInstanceVariable(count, "number_min", Num(kCountMin));
    SetInstanceVariable(count, "number_max", Num(kCountMax));
    SetInstanceVariable(count, "color_accent", Global("accent"_held));
    Set(self, "assignment_count_id", count);

    const double infoX = kInfoLeft, infoY = mid + kInfoBelowTabs;
    Set(self, "assignment_type_info_id_offset_x", Num(infoX));
    Set(self, "assignment_type_info_id_offset_y", Num(infoY));
    const ZVRValue info = MakeWidget(self, kObjectInfo, "la_11", x + infoX, y + infoY);
    // This receives the generator's object index, not the id of the instance made above.
    SetInstanceVariable(info, "draw_to_surface", Num(kObjectGenerator));
    SetInstanceVariable(info, "description",
                        Text("Types give unique characteristics to different kinds of assignments such as "
                             "exercises, quizzes, labs, reviews, tests, etc."));
    SetInstanceVariable(info, "color", Global("primary"_held));
    Set(self, "assignment_type_info_id", info);

    Set(self, "assignment_generate_id", StandardButton(self, "Generate " + CourseWord()));
    RunScript(ktl_Script_sc_load_assignment_generator, self);
}

// The ids of the viewer and the preview are not kept, which is why `TearDown` removes them by
// object. The request is asynchronous: its reply comes in a later event, when the buttons below
// exist. Each build of the page sends a new one.
void BuildImportPage(CInstance* self) {
    MakeWidget(self, kObjectDataViewer);
    MakeWidget(self, kObjectCoursePreview);
    // The reply is recognised by its prefix, whichever request it answers.
    Call(g_Func_http_post_string,
         {Text(core::ServiceAddress() + kLibraryPath), Text("action=get_library&key=" + core::ServiceAccessKey())},
         self);
    const std::string word = CourseWordLower(self);
    Set(self, "import_button_id", StandardButton(self, "Import " + word));
    const ZVRValue remove = DeleteButton(self, "Delete " + word);
    // `DeleteButton` sets neither outline nor disabled state, so these two lines apply to the
    // Import page's button alone.
    SetInstanceVariable(remove, "outline", Global("accent"_held));
    SetInstanceVariable(remove, "disabled", Bool(true));
    Set(self, "delete_button_id", remove);
}

}  // namespace

// The widget's Create event has finished when this returns, so whatever callers set on the id
// afterwards overrides Create's values and cannot be read by it.
ZVRValue MakeWidget(CInstance* self, int object, const char* layer, double x, double y) {
    return Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)}, self);
}

// `string_width` measures in the current draw font, so the button font must be set first.
// Afterwards the font becomes `font_main`, not whatever was set before; a caller drawing in
// another font must set it again.
double ButtonTextWidth(CInstance* self, const std::string& text) {
    SetDrawFont(Global("font_button"_held), self);
    const double w = Number(Call(g_Func_string_width, {Text(text)}, self));
    SetDrawFont(Global("font_main"_held), self);
    return w;
}

ZVRValue StandardButton(CInstance* self, const std::string& text) {
    const ZVRValue b = MakeWidget(self, kObjectButton);
    StyleAsStandard(self, b, text);
    return b;
}

// Works on a button that already exists as well as on a new one. The width follows the text, so a
// changed label must come through here rather than be set alone.
void StyleAsStandard(CInstance* self, const ZVRValue& b, const std::string& text) {
    const ZVRValue accent = Global("accent"_held);
    SetInstanceVariable(b, "text", Text(text));
    SetInstanceVariable(b, "h", Global("height_mid"_held));
    SetInstanceVariable(b, "w", Num(ButtonTextWidth(self, text) + Number(Global("event_height_max"_held))));
    SetInstanceVariable(b, "outline", accent);
    SetInstanceVariable(b, "color", Global("primary"_held));
    SetInstanceVariable(b, "color_background", accent);
}

ZVRValue DeleteButton(CInstance* self, const std::string& text) {
    const ZVRValue b = MakeWidget(self, kObjectButton);
    const ZVRValue accent = Global("accent"_held);
    SetInstanceVariable(b, "text", Text(text));
    SetInstanceVariable(b, "h", Global("height_mid"_held));
    SetInstanceVariable(b, "w", Num(ButtonTextWidth(self, text) + Number(Global("event_height_max"_held))));
    // Hue 0 is red; saturation and value come from the accent, so the button is as strong and as
    // bright as the rest. An accent of (150, 180, 200) gives (0, 180, 200).
    SetInstanceVariable(b, "color",
                        Call(g_Func_make_color_hsv,
                             {Num(0), Call(g_Func_colour_get_saturation, {accent}, self),
                              Call(g_Func_colour_get_value, {accent}, self)},
                             self));
    return b;
}

// The word is read at the time of the call, so a label already made keeps the old word if the
// setting changes.
std::string CourseWord() { return TextOf(Global("terminology_course"_held)); }
std::string CourseWordLower(CInstance* self) {
    return TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, self));
}

void LayOutWindows(CInstance* self) {
    (void)self;
    // The event runs with the window as its instance; passing `self` would start the tab bar's own
    // user event instead.
    ForEachInstance(kObjectDialogWindow,
                    [&](const ZVRValue& window) { Call(g_Func_event_user, {Num(kWindowLayout)}, InstanceOf(window)); });
}

// Null when no dialog window is open, so callers test the result before using it.
CInstance* DialogWindow() { return FirstInstance(kObjectDialogWindow); }

// Returns an empty string, without the suffix, when there is no controller or no open course. A
// text id is used as it is and a numeric one goes through `string`, so 12 becomes "12.course".
std::string OpenCourseFile() {
    CInstance* controller = Controller();
    CInstance* course = controller ? InstanceOf(FieldOf(controller, "course_id"_held)) : nullptr;
    if (!course) return "";
    const ZVRValue id = FieldOf(course, "unique_id"_held);
    return (KIND_OF(&id) == KIND_STRING ? TextOf(id) : TextOf(Call(g_Func_string, {id}))) + ".course";
}

}  // namespace tovarin::courseeditor

using namespace tovarin::courseeditor;

// Teardown has to come before any building. The pages share id fields, so in the other order it
// would destroy the new Expand All and Collapse All buttons under those names. Both selections are
// only read here.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Other_11) {
    (void)other, (void)argc, (void)args;
    TearDown(self, Number(FieldOf(self, "selection_was"_held), -1));
    const double page = Number(FieldOf(self, "selection"_held), -1);
    if (page == kPageEdit || page == kPageGenerate || page == kPageImport) {
        Set(self, "expand_all_button_id", StandardButton(self, "Expand All"));
        Set(self, "collapse_all_button_id", StandardButton(self, "Collapse All"));
    }
    if (page == kPageEdit)
        BuildEditPage(self);
    else if (page == kPageGenerate)
        BuildGeneratePage(self);
    else if (page == kPageImport)
        BuildImportPage(self);
    else if (page == kPageShare)
        BuildSharePage(self);
    // The font is reset before the layout event, so anything the windows measure there starts from
    // `font_main`. Layout comes last because it needs the new page's widgets in place.
    SetDrawFont(Global("font_main"_held), self);
    LayOutWindows(self);
    return result;
}
