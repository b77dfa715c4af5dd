// The view tabs' input, drawing and the events they raise around a switch:
// the global left press (views: save, then the room change; pages: the
// switch), Draw End (the tabs), Alarm 0 (the course editor goes one step
// after its page), user event 0 (save before a view change) and user event
// 2 (the Edit page's schedule type). The tabs' Create is in ViewPicker.cpp.
//
// Invariants: the hit test and the drawing lay the tabs out the same way,
// from `x`, each its label's width in `font_button` plus `gap`, both ends
// included, so a point on the boundary of two tabs belongs to the left one;
// a view change always saves (user event 0) before `room_goto`; nothing is
// switched while a question or statement window is open.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/KeptMeasures.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"
#include "runtime/graphics/Texture.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kEventSaveView = 0, kEventBuildPage = 1;
constexpr double kUserEventWindowLayout = 3;
constexpr double kDayView = 1, kWeekView = 7;
constexpr const char* kPages[] = {"Edit", "Generate", "Import", "Share with Students"};
// The event table's columns, in the order of a calendar event row.
constexpr const char* kEventColumns[] = {"start_date",  "end_date", "start_time", "end_time", "title",
                                         "description", "calendar", "recover",    "save"};

double Room(CInstance* self) { return RoomSeenBy(self); }
bool Same(double a, double b) { return ZVNumbersEqual(a, b); }

// Held names of what the tabs read in every frame.
const FieldName kMenu("menu"), kGap("gap"), kX("x"), kY("y"), kH("h");

// One tab of the row: its label (also as the value drawn) and horizontal range.
struct Tab {
    std::string label;
    ZVRValue text;
    double left, right;
};

// The tabs as the hit test and the drawing see them (font_button current).
std::vector<Tab> Layout(CInstance* self) {
    std::vector<Tab> tabs;
    const ZVRValue menu = FieldOf(self, kMenu);
    const double gap = Number(FieldOf(self, kGap));
    double edge = Number(FieldOf(self, kX));
    for (int i = 0; i < Length(menu); ++i) {
        const ZVRValue label = Element(menu, i);
        const double width = Number(Call(g_Func_string_width, {label}, self)) + gap;
        std::string text = TextOf(label);
        // A text label is drawn as it is held; anything else as its text.
        const ZVRValue drawn = KIND_OF(&label) == KIND_STRING ? label : Text(text);
        tabs.push_back({std::move(text), drawn, edge, edge + width});
        edge += width;
    }
    return tabs;
}

// A value's bits, for plain values (numbers, booleans, undefined) alone.
struct Bits {
    uint32_t kind = 0, flags = 0;
    int64_t v64 = 0;
    bool operator==(const Bits&) const = default;
};
bool BitsOf(const ZVRValue& v, Bits* bits) {
    if (KIND_IN_RELEASE_SET(v.kind)) return false;
    *bits = {uint32_t(v.kind), uint32_t(v.flags), int64_t(v.v64)};
    return true;
}

// One tab as kept between frames: its label and range; the value drawn is
// the `menu` element itself when that is a text (read again each frame, so
// nothing of the program's values is held here), else the label made again.
struct KeptTab {
    std::string label;
    bool heldAsText;
    double left, right;
};

// The tabs as Draw End lays them out, kept from the frame before while what
// the layout is made of stands: the same `menu` array unchanged since the
// seal taken before it was read, the same font (`font_button`, current), gap
// and left edge bit for bit, and no texture's pixels changed (a font's glyph
// pages among them), in the same run of the program. A label's width in a
// font is the font's alone, so the kept tabs are the ones Layout would give.
const std::vector<KeptTab>& KeptLayout(CInstance* self) {
    struct Kept {
        uint32_t run = 0;
        bool made = false;
        uint64_t seal = 0;
        const RefDynamicArrayOfRValue* menu = nullptr;
        Bits font, gap, x;
        uint64_t textures = 0;
        std::vector<KeptTab> tabs;
    };
    static Kept kept;
    Bits font, gap, x;
    const bool plain =
        BitsOf(Global("font_button"_held), &font) && BitsOf(FieldOf(self, kGap), &gap) && BitsOf(FieldOf(self, kX), &x);
    const RefDynamicArrayOfRValue* menu = ArrayIn(FieldOf(self, kMenu));
    if (kept.made && plain && kept.run == g_variableNamesEpoch && menu && menu == kept.menu &&
        ArrayUnchangedSince(menu, kept.seal) && font == kept.font && gap == kept.gap && x == kept.x &&
        kept.textures == Texture_PixelGeneration())
        return kept.tabs;
    kept.seal = ArrayStampSeal();
    kept.textures = Texture_PixelGeneration();
    kept.tabs.clear();
    const ZVRValue held = FieldOf(self, kMenu);
    for (const Tab& tab : Layout(self)) kept.tabs.push_back({tab.label, false, tab.left, tab.right});
    for (int i = 0; i < int(kept.tabs.size()); ++i)
        kept.tabs[size_t(i)].heldAsText = KIND_OF(&ElementInPlace(held, i)) == KIND_STRING;
    kept.menu = ArrayIn(held);
    kept.font = font, kept.gap = gap, kept.x = x;
    kept.run = g_variableNamesEpoch;
    kept.made = plain && kept.menu;
    return kept.tabs;
}

bool Inside(CInstance* self, double left, double right, double px, double py) {
    const double y = Number(FieldOf(self, kY)), h = Number(FieldOf(self, kH));
    return px >= left && px <= right && py >= y && py <= y + h;
}

int PageNumber(const std::string& label) {
    for (int i = 0; i < int(std::size(kPages)); ++i)
        if (label == kPages[i]) return i;
    return -1;
}

bool IsCurrent(CInstance* self, const std::string& label, int index) {
    const double room = Room(self);
    if (Same(room, kRoomCourseEditor)) return Same(Number(FieldOf(self, "selection"_held), -1), index);
    if (label == "Day" || label == "Week") {
        CInstance* days = FirstInstance(kObjectDays);
        const double shown = days ? Number(FieldOf(days, "days"_held), -1) : -1;
        return Same(room, kRoomDays) && Same(shown, label == "Day" ? kDayView : kWeekView);
    }
    if (label == "Month") return Same(room, kRoomMonth);
    if (label == "Year") return Same(room, kRoomYear);
    if (label == "Students") return Same(room, kRoomDashboard);
    return false;
}

bool WindowOpen() { return InstanceExists(Num(kObjectWindowQuestion)) || InstanceExists(Num(kObjectWindowStatement)); }

// Stores the view in the controller, saves, then leaves for its room.
void GoToView(CInstance* self, double room, double days) {
    CInstance* controller = Controller();
    if (!controller) return;
    const ZVRValue id = Me(controller);
    SetInstanceVariable(id, "view_room", Num(room));
    if (days > 0) SetInstanceVariable(id, "days", Num(days));
    Call(g_Func_event_user, {Num(kEventSaveView)}, self);
    Call(g_Func_room_goto, {FieldOf(controller, "view_room"_held)}, self);
}

void ActOn(CInstance* self, const std::string& label) {
    const double room = Room(self);
    if (label == "Students" || label == "Year" || label == "Month") {
        const double target = label == "Students" ? kRoomDashboard : label == "Year" ? kRoomYear : kRoomMonth;
        if (!Same(room, target)) GoToView(self, target, -1);
        return;
    }
    if (label == "Week" || label == "Day") {
        const double days = label == "Week" ? kWeekView : kDayView;
        CInstance* controller = Controller();
        const double shown = controller ? Number(FieldOf(controller, "days"_held), -1) : -1;
        if (!(Same(room, kRoomDays) && Same(shown, days))) GoToView(self, kRoomDays, days);
        return;
    }
    const int page = PageNumber(label);
    if (page < 0 || Same(Number(FieldOf(self, "selection"_held), -1), page)) return;
    Set(self, "selection_was", FieldOf(self, "selection"_held));
    Set(self, "selection", Num(page));
    Call(g_Func_event_user, {Num(kEventBuildPage)}, self);
}

// Copies the fields of an event box into its row of the event table.
void WriteBack(ZVRValue& store, const ZVRValue& box) {
    double index = -1;
    if (!NumberOf(InstanceVariable(box, "calendar_event_index"), &index) || index < 0 || index >= Length(store) ||
        index != std::floor(index))
        return;
    ZVRValue row = Element(store, int(index));
    for (int c = 0; c < int(std::size(kEventColumns)); ++c) SetElement(row, c, InstanceVariable(box, kEventColumns[c]));
    SetElement(store, int(index), row);
}

// A schedule toggle shown as chosen or not.
void ShowToggle(const ZVRValue& toggle, bool chosen) {
    if (!Exists(toggle)) return;
    const ZVRValue accent = Global("accent"_held);
    SetInstanceVariable(toggle, "color", chosen ? accent : Global("primary"_held));
    SetInstanceVariable(toggle, "outline", chosen ? Num(-1) : accent);
    SetInstanceVariable(toggle, "color_background", chosen ? Num(-1) : accent);
}

// A control woken or put to sleep; asleep it keeps its state.
void ShowControl(const ZVRValue& control, bool shown) {
    if (Number(control, kNoInstance) == kNoInstance) return;
    const bool awake = InstanceExists(control);
    if (shown && !awake) Call(g_Func_instance_activate_object, {control});
    if (!shown && awake) Call(g_Func_instance_deactivate_object, {control});
}

}  // namespace

ZVRValue& ktl_Object_ob_view_picker_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ForEachInstance(kObjectCourseEditor,
                    [&](const ZVRValue& editor) { Call(g_Func_instance_destroy, {editor}, self); });
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Mouse_53) {
    (void)other, (void)argc, (void)args;
    if (WindowOpen()) return result;
    SetDrawFont(Global("font_button"_held), self);
    const double px = Number(BuiltinVariable("mouse_x"_held, self)), py = Number(BuiltinVariable("mouse_y"_held, self));
    std::string hit;
    bool found = false;
    for (const Tab& tab : Layout(self)) {
        if (!Inside(self, tab.left, tab.right, px, py)) continue;
        hit = tab.label;
        found = true;
        break;
    }
    if (found) ActOn(self, hit);
    SetDrawFont(Global("font_main"_held), self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Draw_73) {
    (void)other, (void)argc, (void)args;
    const ZVRValue accent = Global("accent"_held);
    SetDrawColour(accent, self);
    SetTextHalign(Num(0), self);
    SetTextValign(Num(1), self);
    SetDrawFont(Global("font_button"_held), self);
    const double y = Number(FieldOf(self, kY)), h = Number(FieldOf(self, kH));
    const double gap = Number(FieldOf(self, kGap));
    const double px = Number(BuiltinVariable("mouse_x"_held, self)), py = Number(BuiltinVariable("mouse_y"_held, self));
    const std::vector<KeptTab>& tabs = KeptLayout(self);
    const ZVRValue menu = FieldOf(self, kMenu);
    for (int i = 0; i < int(tabs.size()); ++i) {
        const KeptTab& tab = tabs[size_t(i)];
        if (IsCurrent(self, tab.label, i)) {
            SetDrawColour(accent, self);
            DrawRectangle(tab.left, y, tab.right, y + h, false, self);
            SetDrawColour(KeptTextColour(accent, self), self);
        } else {
            if (Inside(self, tab.left, tab.right, px, py)) {
                SetDrawColour(accent, self);
                SetDrawAlpha(Global("alpha_highlight"_held), self);
                DrawRectangle(tab.left, y, tab.right, y + h, false, self);
                SetDrawAlpha(Num(1), self);
            }
            SetDrawColour(Global("primary_inverse"_held), self);
        }
        const ZVRValue text = tab.heldAsText ? ElementInPlace(menu, i) : Text(tab.label);
        DrawText(std::floor(tab.left + gap / 2), std::floor(y + h / 2), text, self);
    }
    SetTextValign(Num(0), self);
    SetDrawFont(Global("font_main"_held), self);
    return result;
}

// Saves the view and writes the event boxes being shown back into the
// event table, so that the next room reads what the user changed here.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Other_10) {
    (void)other, (void)argc, (void)args;
    RunScript(ktl_Script_sc_save_view, self);
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    if (!InstanceOf(holder)) return result;
    ZVRValue store = InstanceVariable(holder, "calendar_event");
    if (Length(store) == 0) return result;
    ForEachInstance(kObjectDayEvent, [&](const ZVRValue& box) { WriteBack(store, box); });
    ForEachInstance(kObjectMonthEvent, [&](const ZVRValue& bar) {
        if (Same(Number(BuiltinVariable("object_index"_held, InstanceOf(bar)), -1), kObjectMonthEventDayWindow)) return;
        WriteBack(store, bar);
    });
    SetInstanceVariable(holder, "calendar_event", store);
    return result;
}

// The Edit page shows the course's schedule type: the chosen toggle filled,
// and only the date controls that type uses awake.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Other_12) {
    (void)other, (void)argc, (void)args;
    const ZVRValue editor = FieldOf(self, "course_editor_id"_held);
    if (!InstanceOf(editor)) return result;
    const std::string type = TextOf(InstanceVariable(editor, "schedule_type"));
    struct Shown {
        bool automatic, manual, start, end, shift, perDay;
    };
    Shown shown{};
    if (type == "automatic")
        shown = {true, false, true, true, true, false};
    else if (type == "manual")
        shown = {false, true, true, false, false, true};
    else if (type == "advanced")
        shown = {false, false, false, false, false, false};
    else
        return result;
    ShowToggle(FieldOf(self, "toggle_schedule_automatic_id"_held), shown.automatic);
    ShowToggle(FieldOf(self, "toggle_schedule_manual_id"_held), shown.manual);
    ShowControl(FieldOf(self, "course_start_id"_held), shown.start);
    ShowControl(FieldOf(self, "course_end_id"_held), shown.end);
    ShowControl(FieldOf(self, "course_shift_button_id"_held), shown.shift);
    ShowControl(FieldOf(self, "course_assignments_per_day_id"_held), shown.perDay);
    ForEachInstance(kObjectDialogWindow, [&](const ZVRValue& window) {
        Call(g_Func_event_user, {Num(kUserEventWindowLayout)}, InstanceOf(window));
    });
    return result;
}
