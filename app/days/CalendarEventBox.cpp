// The calendar event box `ob_day_calendar_event` of the days view: its
// variables after Create, the hover test of its Step and the click that opens
// the event details panel. The box mirrors one row of the event store; the
// day layout pass gives it its pieces, and its drag and drawing live beside
// this unit.
//
// Invariants: a box that is not laid out never hovers and ignores clicks;
// Step sets `update` only when the hover state changes; a click never
// replaces the event an open panel shows; a missing panel counts as closed.
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/days/EventBoxGeometry.h"
#include "app/days/EventBoxPanel.h"
#include "app/days/EventBoxScripts.h"

using namespace tovarin::rt;
using namespace tovarin::days;

namespace tovarin::days {

namespace {
EventBoxScripts g_scripts;
}  // namespace

void SetEventBoxScripts(const EventBoxScripts& scripts) { g_scripts = scripts; }
const EventBoxScripts& GetEventBoxScripts() { return g_scripts; }

bool PanelShowsEvent() {
    CInstance* panel = FirstInstance(kObjectEventDetails);
    if (!panel) return false;
    return InstanceExists(FieldOf(panel, "active_event"_held));
}

ZVRValue PanelEvent() {
    CInstance* panel = FirstInstance(kObjectEventDetails);
    return panel ? FieldOf(panel, "active_event"_held) : ZVRValue{kNoInstance};
}

}  // namespace tovarin::days

namespace {

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

}  // namespace

// `recover` is left to the creator, which always gives it with the row.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Create_0) {
    (void)other, (void)argc, (void)args;
    SetField(self, "start_date", Num(-1));
    SetField(self, "end_date", Num(-1));
    SetField(self, "start_time", Num(0));
    SetField(self, "end_time", Num(0));
    SetField(self, "title", Text(""));
    SetField(self, "description", Text(""));
    SetField(self, "calendar", Num(-1));
    SetField(self, "save", ZVRValue::Bool(true));
    SetField(self, "calendar_event_index", Num(-1));
    SetField(self, "readonly", ZVRValue::Bool(false));
    SetField(self, "draw_array", Array({Array({Num(-1)})}));
    SetField(self, "mouse_hover", ZVRValue::Bool(false));
    SetField(self, "indent", Num(0));
    SetField(self, "change_start", ZVRValue::Bool(false));
    SetField(self, "change_middle", ZVRValue::Bool(false));
    SetField(self, "change_end", ZVRValue::Bool(false));
    SetField(self, "change_from_date", Num(0));
    SetField(self, "change_from_time", Num(0));
    SetField(self, "link_id", Num(kNoInstance));
    SetField(self, "update", ZVRValue::Bool(true));
    return result;
}

// The box's pieces end with the strip's next rebuild; nothing else is its own.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Destroy_0) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}

// Hover: the pointer over one of the pieces, inside the strip. The pieces
// are read only for a pointer inside the strip: outside it no piece can
// hold it, and a box with pieces only needs to know that it has some.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Step_0) {
    (void)other, (void)argc, (void)args;
    // Every box in every step: held names.
    static const FieldName drawArrayName("draw_array"), hoverName("mouse_hover"), indentName("indent");
    const BoxState state = RestingBoxState(self);
    if (!state.pieces) return result;
    const bool was = state.hover;
    const StripFrame strip = ReadStrip();
    const MousePoint pointer = MouseSeenBy(self);
    const double mx = pointer.x, my = pointer.y;
    bool hover = false;
    if (strip.Holds(mx, my)) {
        // Read in place: nothing below writes the box before its pieces are read.
        ZVRValue hold;
        const ZVRValue& drawArray = FieldInPlace(self, drawArrayName, hold);
        const double height = PieceHeight(self), indent = NumberField(self, indentName);
        for (const Piece& piece : PiecesOf(drawArray))
            if (PieceRect(strip, piece, height, piece.after ? 0 : indent).Holds(mx, my)) hover = true;
    }
    // Every step writes it: only a change marks the box changed.
    if (hover != was || !state.hoverPlain) SetFieldIfChanged(self, hoverName, ZVRValue::Bool(hover));
    if (hover != was) SetField(self, "update", ZVRValue::Bool(true));
    return result;
}

// Click (user event 11): the panel opens on the clicked piece.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Other_21) {
    (void)other, (void)argc, (void)args;
    if (PanelShowsEvent()) return result;
    const std::vector<Piece> pieces = PiecesOf(self);
    if (pieces.empty()) return result;
    const StripFrame strip = ReadStrip();
    const double mx = MouseX(self), my = MouseY(self);
    if (!strip.Holds(mx, my)) return result;
    const double height = PieceHeight(self);
    const ZVRValue me = Me(self);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!PieceRect(strip, pieces[i], height).Holds(mx, my)) continue;
        ForEachInstance(kObjectEventDetails, [&](const ZVRValue& panel) {
            SetInstanceVariable(panel, "active_event", me);
            SetInstanceVariable(panel, "draw_array", Num(double(i)));
        });
        ForEachWith(Num(kObjectEventDetails),
                    [](CInstance* panel) { Call(g_Func_event_user, {Num(kPanelOpenEvent)}, panel); });
    }
    return result;
}
