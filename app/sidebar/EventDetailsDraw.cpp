// The event details panel's drawing: the frame in the calendar's colour with
// its close cross, the connector to the event, the dash between the pickers
// and the bottom button. In the days room it is drawn again in Draw End, above
// what the days view draws there.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;
using namespace tovarin::eventdetails;

namespace {

constexpr double kCloseHover = 200;    // red 200
constexpr double kButtonColour = 255;  // pure red
constexpr double kConnectorWidth = 3, kCrossWidth = 2;

void Colour(const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}); }
void Rectangle(double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)});
}
void Line(double x1, double y1, double x2, double y2, double width) {
    Call(g_Func_draw_line_width, {Num(x1), Num(y1), Num(x2), Num(y2), Num(width)});
}
void Write(double x, double y, const std::string& text) { Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}); }

bool Inside(double mx, double my, double x1, double y1, double x2, double y2) {
    return x1 <= mx && mx <= x2 && y1 <= my && my <= y2;
}

// Paints back to front, each shape covering what came before. Position and size are read on every
// call and nothing is stored, so a moved or resized panel is right at the next draw. Colour, font
// and alignment stay set until changed, so the order of the setters matters as much as that of the
// shapes.
void DrawPanel(CInstance* self) {
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event)) return;
    const ZVRValue calendar = InstanceVariable(event, "calendar"_held);
    // Stays undefined without a calendar, so Number below returns its NaN fallback. NaN can't be
    // mistaken for a real colour, whereas 0 is black.
    ZVRValue colour = Exists(calendar) ? InstanceVariable(calendar, "color"_held) : ZVRValue{};
    // An event whose calendar went (deleted while the panel is open) has no
    // colour: the header takes the accent rather than failing the frame.
    if (std::isnan(Number(colour, std::nan("")))) colour = Global("accent"_held);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double header = Number(Global("height_mid"_held)), row = Number(Global("event_height_max"_held));
    const double mx = MouseX(self), my = MouseY(self);

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    Colour(Global("primary"_held));
    Rectangle(x, y, x + w, y + h, false);
    Colour(colour);
    Rectangle(x, y, x + w, y + header, false);
    Colour(Global("accent"_held));
    // Outlined after both fills, which share its edges and would otherwise paint over it.
    Rectangle(x, y, x + w, y + h, true);
    if (FlagField(self, "draw_connector"_held))
        Line(NumberField(self, "draw_connector_x1"_held), NumberField(self, "draw_connector_y1"_held),
             NumberField(self, "draw_connector_x2"_held), NumberField(self, "draw_connector_y2"_held), kConnectorWidth);

    const ZVRValue textColour = RunScript(ktl_Script_sc_text_color, self, {colour});
    Colour(textColour);
    SetDrawFont(Global("font_button"_held));
    // Centres the name on half the header's height. The dash and the button label are placed by
    // their top edge, hence the switch back below.
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
    Write(x + 5, y + header / 2, Exists(calendar) ? TextOf(InstanceVariable(calendar, "name"_held)) : std::string());
    SetDrawFont(Global("font_main"_held));
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});

    // The close area is a square as wide as the header is high: with x 100, w 300 and header 40 it
    // runs from 360 to 400. Its fill changes the current colour, so the text colour is put back
    // before the cross is drawn.
    if (Inside(mx, my, x + w - header, y, x + w, y + header)) {
        Colour(Num(kCloseHover));
        Rectangle(x + w - header, y, x + w, y + header, false);
        Colour(textColour);
    }
    // A quarter of the header stays free on each side: a header of 40 gives 10, so the cross spans
    // 370 to 390 in that square.
    const double m = header / 4;
    Line(x + w - header + m, y + m, x + w - m, y + header - m, kCrossWidth);
    Line(x + w - m, y + m, x + w - header + m, y + header - m, kCrossWidth);

    const ZVRValue start = FieldOf(self, "start_time_id"_held);
    Colour(Global("primary_inverse"_held));
    // The dash is placed from the start picker's own position, so it follows when that picker is
    // moved.
    if (Exists(start))
        Write(Number(InstanceVariable(start, "x"_held)) + Number(InstanceVariable(start, "w_min"_held)),
              Number(InstanceVariable(start, "y"_held)), " -");

    Colour(Num(kButtonColour));
    const bool readonly = Truthy(InstanceVariable(event, "readonly"_held));
    const std::string label = readonly ? kImportLabel : kDeleteLabel;
    const double areaLeft = x + w - TextWidth(kDeleteLabel) - 10;
    // The permission governs the highlight only; the label below is written either way.
    if (Inside(mx, my, areaLeft, y + h - row, x + w, y + h) && MayDeleteFrom(calendar)) {
        Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)});
        Rectangle(areaLeft, y + h - row, x + w, y + h, false);
        // Alpha outlasts this call; left at the highlight's value it would fade the label and
        // whatever is drawn next.
        Call(g_Func_draw_set_alpha, {Num(1)});
    }
    Write(x + w - TextWidth(label) - 5, y + h - row, label);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Draw_0) {
    (void)other, (void)argc, (void)args;
    DrawPanel(self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Draw_73) {
    (void)other, (void)argc, (void)args;
    // Draw_0 draws the panel in this room too; this second pass begins with the filled body, so it
    // covers the first.
    if (InDaysRoom()) DrawPanel(self);
    return result;
}
