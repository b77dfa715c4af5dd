// The calendar views' shared header controls and header rules.
#include "app/daysview/HeaderControls.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/HeldFields.h"
#include "app/core/LocalDate.h"
#include "app/daysview/KeptTexts.h"

using namespace tovarin::rt;

namespace tovarin::daysview {

namespace {

// The runtime's default comparison epsilon for reals.
constexpr double kCompareEpsilon = 0.00001;
// The sidebar keeps the wheel this far beyond each of its sides.
constexpr double kSidebarBand = 5;

// Sizes built on this follow the global at the moment of the call; a control already made keeps
// the size it was given.
double Rows(double n) { return n * GlobalNumber("event_height_max"); }

// The owner is passed as the instance the creation call runs for, and the result is the new
// instance's id, which the makers then fill in field by field.
ZVRValue MakeAt(CInstance* owner, double x, double y, const char* layer, int object) {
    return Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)}, owner);
}

}  // namespace

double Get(const ZVRValue& instance, const char* name) {
    // The instance test comes first, so a missing neighbour gives 0 and its variable is never
    // looked up.
    return InstanceOf(instance) ? Number(InstanceVariable(instance, name)) : 0;
}
void Put(const ZVRValue& instance, const char* name, double value) {
    if (InstanceOf(instance)) SetInstanceVariable(instance, name, Num(value));
}
double Get(const ZVRValue& instance, const rt::FieldName& name) {
    return InstanceOf(instance) ? Number(InstanceVariable(instance, name)) : 0;
}
void Put(const ZVRValue& instance, const rt::FieldName& name, double value) {
    if (InstanceOf(instance)) SetInstanceVariable(instance, name, Num(value));
}
double GlobalNumber(const char* name) { return Number(Global(name)); }
// The look-up instance_find makes, called directly: the views ask for their
// neighbours by object many times a frame.
ZVRValue FirstOf(int object) { return FindInstance(object, 0); }

double TextWidth(const char* font, const std::string& text) {
    const double width = KeptWidth(Global(font), text);
    // KeptWidth puts back whichever font was set before it, so font_main has to be set here
    // explicitly, and after the measuring. Callers that draw in another font must set it again
    // after this call.
    SetDrawFont(Global("font_main"_held));
    return width;
}

ZVRValue MakeTextButton(CInstance* owner, double x, double y, const char* layer, const char* text) {
    const ZVRValue button = MakeAt(owner, x, y, layer, kObjectButton);
    SetInstanceVariable(button, "text", Text(text));
    // The two added rows are the padding around the text: with event_height_max 20, a text 60 wide
    // gives a button 100 wide and 40 high.
    Put(button, "w"_held, TextWidth("font_button", text) + Rows(2));
    Put(button, "h"_held, Rows(2));
    SetInstanceVariable(button, "color", Global("accent"_held));
    SetInstanceVariable(button, "font", Global("font_button_bold"_held));
    return button;
}

ZVRValue MakeImageButton(CInstance* owner, double x, double y, const char* layer, int sprite) {
    const ZVRValue button = MakeAt(owner, x, y, layer, kObjectButton);
    Put(button, "w"_held, Rows(2));
    Put(button, "h"_held, Rows(2));
    // Written directly because Put stores numbers only, and this field takes a boolean.
    SetInstanceVariable(button, "image", ZVRValue::Bool(true));
    Put(button, "sprite"_held, sprite);
    SetInstanceVariable(button, "color", Global("accent"_held));
    return button;
}

ZVRValue MakeCheckbox(CInstance* owner, double x, double y, const char* layer, const char* text,
                      const ZVRValue& value) {
    const ZVRValue box = MakeAt(owner, x, y, layer, kObjectCheckbox);
    SetInstanceVariable(box, "text", Text(text));
    // Kept in a local because the width below needs it too. With event_height_max 20 the height is
    // 30, and a label 80 wide gives a width of 80 + 30 + 5 = 115.
    const double h = Rows(2) - 10;
    Put(box, "h"_held, h);
    Put(box, "w"_held, TextWidth("font_button", text) + h + 5);
    SetInstanceVariable(box, "color", Global("accent"_held));
    SetInstanceVariable(box, "color_accent", Global("accent"_held));
    SetInstanceVariable(box, "font", Global("font_button"_held));
    // The value is handed on as it came, so a boolean stays a boolean instead of becoming a
    // number.
    SetInstanceVariable(box, "value", value);
    return box;
}

// The widths are read from the buttons themselves, so they must be set before this runs. It has to
// run again when a button's width, the menu button or x_start changes.
void PlaceNavigationRow(const ZVRValue& today, const ZVRValue& back, const ZVRValue& forward) {
    double x = GlobalNumber("x_start") - 5;
    const ZVRValue sidebar = FirstOf(kObjectSidebar);
    if (InstanceOf(sidebar)) {
        const ZVRValue menu = InstanceVariable(sidebar, "menu_id");
        // The max lets the menu button push the row right but never left of the view's own edge.
        // With x_start 105 the row starts at 100; a menu button at 80 that is 40 wide moves it to
        // 125.
        if (InstanceOf(menu)) x = std::max(x, Get(menu, "x"_held) + Get(menu, "w"_held) + 5);
    }
    // Floored so the whole row sits on a whole pixel even when the row height is fractional.
    const double y = std::floor(GlobalNumber("event_height_max") + 5);
    Put(today, "x"_held, x);
    Put(today, "y"_held, y);
    Put(back, "x"_held, x + Get(today, "w"_held));
    Put(back, "y"_held, y);
    // Reads the x just written to the back button, so back must be placed before forward.
    Put(forward, "x"_held, Get(back, "x"_held) + Get(back, "w"_held));
    Put(forward, "y"_held, y);
}

// With 200 needed, 205 available leaves nothing over and gives two rows, while 206 leaves 1 and
// gives one row.
bool NeedsTwoRows(double available, double needed) { return available - (needed + 5) <= kCompareEpsilon; }

bool PointerOverSidebar(double mx, double my) {
    // Tested first, so a hidden sidebar never claims the wheel, wherever its instance lies.
    if (!Truthy(Global("calendar_course_selector_show"_held))) return false;
    const double left = Get(FirstOf(kObjectSidebar), "x"_held) - kSidebarBand;
    const double width = GlobalNumber("ob_calendar_course_selector_width");
    // The left side already lies one band out, so the width grows by two bands to reach one band
    // past the right side: a sidebar at 100 that is 200 wide covers 95 to 305, both ends included.
    return mx >= left && mx <= left + width + 2 * kSidebarBand && my >= GlobalNumber("event_height_max") &&
           my <= Number(BuiltinVariable("room_height"_held));
}

DayParts PartsOf(double date) {
    const core::LocalDate local = core::LocalDateOf(date);
    DayParts parts;
    parts.year = local.year;
    parts.month = local.month;
    parts.day = local.day;
    // Taken from the same day number as the date parts, so the weekday and the date always
    // describe one day.
    parts.weekday = core::WeekdayOf(date);
    return parts;
}

}  // namespace tovarin::daysview
