// The student wizard's life but its drawing: the widgets it makes, the
// horizontal layout and the pages' buttons of its Step, the click on the
// picture square that opens the picture panel, and the image-loaded event
// that hands a loaded picture to the next Draw.
#include "app/accounts/StudentWizard.h"

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

constexpr const char* kWidgetLayer = "la_10";
constexpr const char* kGlobalsLayer = "la_9";
constexpr double kFieldWidth = 300;
// The picker starts at the accent's hue with these, whatever the accent's own.
constexpr double kPickerSaturation = 150, kPickerValue = 95;
constexpr double kPickerKnobExtra = 4, kPickerBarGap = 10;
constexpr double kButtonHeightInLines = 1.5;

ZVRValue Make(CInstance* self, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayer), Num(object)}, self);
}
void Put(const ZVRValue& widget, const char* name, const ZVRValue& value) { SetInstanceVariable(widget, name, value); }
ZVRValue Get(const ZVRValue& widget, const char* name) { return InstanceVariable(widget, name); }

double LineHeight(CInstance* self) { return Number(Call(g_Func_string_height, {Text("M")}, self)); }

// A button whose width follows its label, measured in the wizard's text font.
ZVRValue LabelledButton(CInstance* self, const char* label, bool disabled) {
    const ZVRValue button = Make(self, kObjectButton);
    Put(button, "text", Text(label));
    Put(button, "font", Num(kFontWizardText));
    const double h = LineHeight(self) * kButtonHeightInLines;
    Put(button, "h", Num(h));
    Put(button, "w", Num(Number(Call(g_Func_string_width, {Text(label)}, self)) + h));
    Put(button, "color", Global("accent"_held));
    Put(button, "disabled", ZVRValue::Bool(disabled));
    return button;
}

void MakeWidgets(CInstance* self) {
    SetDrawFont(Num(kFontWizardText), self);
    Set(self, "previous_id", LabelledButton(self, "Back", true));
    Set(self, "next_id", LabelledButton(self, "Next", false));

    const double m = LineHeight(self);
    const ZVRValue picker = Make(self, kObjectColourPicker);
    Put(picker, "h_bar", Num(m));
    Put(picker, "h", Num(m + kPickerBarGap));
    Put(picker, "d", Num(m + kPickerKnobExtra));
    Put(picker, "w", Num(kFieldWidth));
    Put(picker, "hue", Call(g_Func_colour_get_hue, {Global("accent"_held)}, self));
    Put(picker, "saturation", Num(kPickerSaturation));
    Put(picker, "value", Num(kPickerValue));
    Put(picker, "selection_color", Global("primary_inverse"_held));
    Set(self, "color_id", picker);

    const ZVRValue name = Make(self, kObjectTextLine);
    Put(name, "w", Num(kFieldWidth));
    Put(name, "h", Num(m));
    Put(name, "text_actual", Text(""));
    Put(name, "text_initial", Text("Your name..."));
    Put(name, "font", Num(kFontWizardText));
    Set(self, "name_id", name);
    SetDrawFont(Global("font_main"_held), self);
}

// The name field takes the keyboard with its whole text selected.
void FocusName(CInstance* self) {
    const ZVRValue name = FieldOf(self, "name_id"_held);
    Put(name, "cursor_position_1", Num(0));
    Put(name, "cursor_position_2", Call(g_Func_string_length, {Get(name, "text_actual")}, self));
    Put(name, "active", ZVRValue::Bool(true));
    Put(name, "update", ZVRValue::Bool(true));
}

bool TakePress(const ZVRValue& button) {
    if (!Truthy(Get(button, "pressed"))) return false;
    Put(button, "pressed", ZVRValue::Bool(false));
    return true;
}

void Back(CInstance* self) {
    const ZVRValue back = FieldOf(self, "previous_id"_held);
    if (!TakePress(back)) return;
    const int page = int(NumberField(self, "options_index"_held));
    // Back is disabled on the first page; a press set there by other means
    // must not leave the pages.
    if (page <= kPageColour) return;
    Set(self, "options_index", Num(page - 1));
    if (page - 1 == kPageColour) {
        Put(back, "disabled", ZVRValue::Bool(true));
    } else if (page - 1 == kPageName) {
        FocusName(self);
        Put(FieldOf(self, "next_id"_held), "text", Text("Next"));
    }
}

void Done(CInstance* self) {
    if (!Truthy(Call(g_Func_sprite_exists, {FieldOf(self, "sprite"_held)}, self))) return;
    if (AccountRows() > 0) {
        ZVRValue accounts = Global("accounts"_held);
        ZVRValue first = Element(accounts, 0);
        SetElement(first, 1, Get(FieldOf(self, "name_id"_held), "text_actual"));
        SetElement(accounts, 0, first);
        SetGlobal("accounts", accounts);
        RunScript(ktl_Script_sc_save_account, self);
    }
    Call(g_Func_room_goto, {Num(kRoomMonth)}, self);
}

void Next(CInstance* self) {
    const ZVRValue next = FieldOf(self, "next_id"_held);
    if (!TakePress(next)) return;
    const int page = int(NumberField(self, "options_index"_held));
    if (page >= kPagePicture) return Done(self);
    const ZVRValue name = FieldOf(self, "name_id"_held);
    if (page == kPageName && TextOf(Get(name, "text_actual")).empty()) {
        Put(name, "active", ZVRValue::Bool(true));
        return;
    }
    Set(self, "options_index", Num(page + 1));
    Put(FieldOf(self, "previous_id"_held), "disabled", ZVRValue::Bool(false));
    if (page + 1 == kPageName) {
        FocusName(self);
    } else {
        ZVRValue options = FieldOf(self, "options"_held);
        SetElement(options, kPagePicture,
                   Text("Hi " + TextOf(Get(name, "text_actual")) + ", pick a custom profile image"));
        Set(self, "options", options);
        Put(next, "text", Text("Done"));
    }
}

}  // namespace

namespace tovarin::accounts {

bool PointerOnWizardPicture(CInstance* wizard) {
    const double W = Number(BuiltinVariable("room_width"_held, wizard));
    const double left = (W - kWizardPicture) / 2, top = NumberField(wizard, "image_yy"_held);
    const double mx = Number(BuiltinVariable("mouse_x"_held, wizard)),
                 my = Number(BuiltinVariable("mouse_y"_held, wizard));
    return mx >= left && mx <= left + kWizardPicture && my >= top && my <= top + kWizardPicture;
}

}  // namespace tovarin::accounts

ZVRValue& ktl_Object_ob_student_wizard_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "border", Num(kWizardBorder));
    Set(self, "w", Num(0));
    Set(self, "h", Num(0));
    Set(self, "sprite", Num(kSpriteProfileDefault));
    Set(self, "save_loading", ZVRValue::Bool(false));
    Set(self, "save_surface", ZVRValue::Bool(false));
    Set(self, "surface_to_save", Num(-1));
    Set(self, "image_yy", Num(0));
    Set(self, "line", Array({}));
    Set(self, "line_links", Array({}));
    // The global defaults are set anew (the theme and fonts with them)
    // before the widgets read them. That also resets the preferences the
    // account's load has just read from its file, the permissions a teacher
    // set before this first sign-in among them: they are read again, so that
    // the account goes on with them and every later save of the preferences
    // keeps them. The colour picked here then goes over the file's.
    if (!InstanceExists(Num(kObjectGlobals), self)) {
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kGlobalsLayer), Num(kObjectGlobals)}, self);
        if (AccountRows() > 0) RunScript(ktl_Script_sc_load_preferences, self);
    }
    Set(self, "options", Array({Text("Pick a color"), Text("What's your name?"), Text("")}));
    Set(self, "options_index", Num(kPageColour));
    // The runtime draws the newest instances of a layer first, so the panel
    // goes one step deeper than the widgets' layer to lie beneath them.
    Set(self, "depth", Num(Number(Call(g_Func_layer_get_depth, {Text(kWidgetLayer)}, self)) + 1));
    MakeWidgets(self);
    return result;
}

ZVRValue& ktl_Object_ob_student_wizard_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double W = Number(BuiltinVariable("room_width"_held, self)),
                 R = Number(BuiltinVariable("room_height"_held, self));
    const double border = NumberField(self, "border"_held);
    Set(self, "x", Num(border));
    Set(self, "y", Num(border));
    Set(self, "w", Num(W - border * 2));
    Set(self, "h", Num(R - border * 2));
    Set(self, "w_message", Num(W / 3));

    const ZVRValue back = FieldOf(self, "previous_id"_held), next = FieldOf(self, "next_id"_held);
    Put(back, "x", Num(W / 2 - kButtonGap - Number(Get(back, "w"))));
    Put(next, "x", Num(W / 2 + kButtonGap));

    const ZVRValue picker = FieldOf(self, "color_id"_held);
    if (Truthy(Get(picker, "change"))) {
        const ZVRValue accent =
            Call(g_Func_make_color_hsv, {Get(picker, "hue"), Get(picker, "saturation"), Get(picker, "value")}, self);
        SetGlobal("accent", accent);
        Put(back, "color", accent);
        Put(next, "color", accent);
        const ZVRValue name = FieldOf(self, "name_id"_held);
        Put(name, "color_accent", accent);
        Put(name, "update", ZVRValue::Bool(true));
    }
    // Back before Next: both in one step go back a page, then forward again.
    Back(self);
    Next(self);
    return result;
}

// A click: on the picture page, the picture square opens the picture panel.
ZVRValue& ktl_Object_ob_student_wizard_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (NumberField(self, "options_index"_held) != kPagePicture) return result;
    if (PointerOnWizardPicture(self) && Truthy(Global("not_a_browser"_held)))
        RunScript(ktl_Script_sc_get_open_filename, self, {Text(kImageFilter), Text(""), ZVRValue::Bool(true)});
    return result;
}

// A picked picture has loaded: the next Draw saves it. Only the pending
// sprite's own event counts; a failed load changes nothing, so the spinner
// keeps turning until a later pick loads.
ZVRValue& ktl_Object_ob_student_wizard_Other_60(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue load = BuiltinVariable("async_load"_held, self);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {load, Text("id")}, self);
    if (Number(id, -2) != NumberField(self, "sprite"_held, -1)) return result;
    if (Number(Call(g_Func_ds_map_find_value, {load, Text("status")}, self), -1) < 0) return result;
    Set(self, "save_surface", ZVRValue::Bool(true));
    Set(self, "save_loading", ZVRValue::Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_student_wizard_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface_to_save"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}
