// The event details panel's user events: open on its active event with the
// six child widgets, lay them out inside the view's bounds, draw the
// connector to the event's block, close (with the save), delete, import a
// read-only event into a built-in calendar, and follow a drag by its header.
//
// Invariants: the children exist exactly between open and close; every close
// saves the calendars; a new event that was never edited is deleted once,
// whichever way the panel closes; the panel stays inside its view's bounds.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;
using namespace tovarin::eventdetails;

namespace {

// Opening uses 30 * event_height_min + 50 as a provisional width; the layout event then replaces
// it with 23 * event_height_max. With heights 20 and 28 that is 650 first and 644 after the
// layout.
constexpr double kWidthRows = 30, kWidthExtra = 50, kLaidOutWidthRows = 23;
constexpr double kTitleCharacters = 100;
// The gap is five pads: under the header, between the stacked widgets and below the last one. The
// layout places widgets with kPad but sums the height with kGap, so the two constants have to
// change together.
constexpr double kPad = 5, kGap = 25;

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }
ZVRValue Child(CInstance* self, const char* name) { return FieldOf(self, name); }
double Of(const ZVRValue& who, const char* name) { return Number(InstanceVariable(who, name)); }
ZVRValue FirstOf(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }
double Row() { return Number(Global("event_height_max"_held)); }
double HeaderHeight() { return Number(Global("height_mid"_held)); }

// Widgets start at 0,0; the layout event gives them their real place, so it has to run after they
// are made.
ZVRValue MakeChild(CInstance* self, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kChildLayer), Num(object)}, self);
}

// A labelled check box as wide as its box, a gap and its label.
ZVRValue MakeSwitch(CInstance* self, const char* text, bool value, const ZVRValue& colour, const ZVRValue& readonly) {
    const ZVRValue box = MakeChild(self, kObjectCheckbox);
    SetInstanceVariable(box, "text"_held, Text(text));
    SetInstanceVariable(box, "color_accent"_held, colour);
    SetInstanceVariable(box, "value"_held, Bool(value));
    // The "No School" box keeps this width, while the layout recomputes the one for "All day" with
    // its own padding.
    SetInstanceVariable(box, "w"_held, Num(Row() + 10 + TextWidth(text)));
    SetInstanceVariable(box, "readonly"_held, readonly);
    return box;
}

ZVRValue MakePicker(CInstance* self, double minutes, const ZVRValue& colour, const ZVRValue& readonly) {
    const ZVRValue picker = MakeChild(self, kObjectTimePicker);
    SetPicker(picker, minutes);
    SetInstanceVariable(picker, "color_accent"_held, colour);
    SetInstanceVariable(picker, "readonly"_held, readonly);
    return picker;
}

// May run on a panel whose children are already gone: a dead id is skipped, and each field ends as
// no instance, so a second call destroys nothing. Both opening and closing rely on this.
void DestroyChildren(CInstance* self) {
    for (const char* child : kChildren) {
        const ZVRValue id = Child(self, child);
        if (Exists(id)) Call(g_Func_instance_destroy, {id}, self);
        SetField(self, child, Num(kNoInstance));
    }
}

// Needs a live event and the panel's `w` already set. It fills the widgets from the event and
// stores their ids on the panel, where the layout, import and close code looks them up by name.
void MakeChildren(CInstance* self, const ZVRValue& event) {
    const ZVRValue calendar = InstanceVariable(event, "calendar"_held);
    const ZVRValue colour = InstanceVariable(calendar, "color"_held);
    const ZVRValue readonly = Bool(Truthy(InstanceVariable(event, "readonly"_held)));
    const double w = NumberField(self, "w"_held);
    const double start = Of(event, "start_time"), end = Of(event, "end_time");

    const ZVRValue title = MakeChild(self, kObjectTextLine);
    // A starting width; the layout sets it again to the panel's width less two pads.
    SetInstanceVariable(title, "w"_held, Num(w - 20));
    SetInstanceVariable(title, "text_actual"_held, InstanceVariable(event, "title"_held));
    SetInstanceVariable(title, "text_initial"_held, Text("Add title"));
    SetInstanceVariable(title, "maximum_characters"_held, Num(kTitleCharacters));
    SetInstanceVariable(title, "color_accent"_held, colour);
    SetInstanceVariable(title, "readonly"_held, readonly);
    // The title takes the keyboard when the event may be edited.
    SetInstanceVariable(title, "active"_held, Bool(!Truthy(readonly)));
    SetField(self, "title_id", title);

    SetField(self, "start_time_id", MakePicker(self, start, colour, readonly));
    SetField(self, "end_time_id", MakePicker(self, end, colour, readonly));
    // The box starts ticked when the event spans exactly 1439 minutes, such as 0 to 1439. An event
    // from 540 to 600 gives 60 and starts unticked.
    SetField(self, "all_day_id", MakeSwitch(self, "All day", end - start == kWholeDay, colour, readonly));

    const ZVRValue description = MakeChild(self, kObjectTextMultiline);
    SetInstanceVariable(description, "w"_held, Num(w - 20));
    SetInstanceVariable(description, "text"_held, InstanceVariable(event, "description"_held));
    SetInstanceVariable(description, "text_initial"_held, Text("Add description"));
    SetInstanceVariable(description, "color_accent"_held, colour);
    SetInstanceVariable(description, "readonly"_held, readonly);
    SetField(self, "description_id", description);

    // The two fallbacks differ on purpose of the comparison: a calendar that is no number gives -1
    // and a missing built-in id gives -2, so two absent values do not count as a match.
    const bool impactful = Number(calendar, -1) == Number(Global("impactful_id"_held), -2);
    SetField(self, "calendar_type_id", MakeSwitch(self, "No School", impactful, colour, readonly));

    // The children lie just above the panel, whichever order the layer keeps
    // its instances in; in the days room they draw in Draw End, above the
    // days view, as the panel does.
    const double depth = Number(BuiltinVariable("depth"_held, self)) - 1;
    // Runs after the six ids are stored, because it reaches the widgets through their field names
    // on the panel.
    for (const char* child : kChildren) {
        Call(g_Func_variable_instance_set, {Child(self, child), Text("depth"), Num(depth)});
        if (InDaysRoom()) SetInstanceVariable(Child(self, child), "draw_rule"_held, Text("draw_end"));
    }
}

// The extra height of an open picker list.
double OpenListHeight(CInstance* self) {
    const ZVRValue start = Child(self, "start_time_id"), end = Child(self, "end_time_id");
    // The pickers stand side by side, so one list height is added whichever of them is open, and
    // also when both are. The start picker's measures serve for either.
    if (Of(start, "mode") > 0 || Of(end, "mode") > 0) return Of(start, "h") + Of(start, "h_gap");
    return 0;
}

void Place(const ZVRValue& child, double x, double y) {
    SetInstanceVariable(child, "x"_held, Num(x));
    SetInstanceVariable(child, "y"_held, Num(y));
}

// Whether the pointer lies on the bottom button's area (the same for both labels).
bool OnBottomButton(CInstance* self) {
    const double mx = MouseX(self), my = MouseY(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    // The edges count as inside. With x 100, w 400, a label 90 wide, y 50, h 300 and a row of 28,
    // the area runs from 400 to 500 across and from 322 to 350 down.
    return x + w - TextWidth(kDeleteLabel) - 10 <= mx && mx <= x + w && y + h - Row() <= my && my <= y + h;
}

// Copies the source event into a built-in calendar and turns the open panel's widgets over to the
// copy, without rebuilding them. The source event itself is not changed here.
void Import(CInstance* self, const ZVRValue& source) {
    const bool noSchool = Truthy(InstanceVariable(Child(self, "calendar_type_id"), "value"_held));
    // A ticked box sends the copy to the impactful calendar, an unticked one to the neutral
    // calendar. The box was first set from the source's own calendar, so a source from elsewhere
    // starts out bound for neutral.
    const ZVRValue target = Global(noSchool ? "impactful_id" : "neutral_id");
    // The copy becomes the panel's active event (the panel stays open).
    const char* fields[] = {"start_date", "end_date", "start_time", "end_time", "title", "description"};
    ZVRValue values[6];
    // The order of the names is the argument order of the add script below, so the two lists must
    // stay in step.
    for (int i = 0; i < 6; ++i) values[i] = InstanceVariable(source, fields[i]);
    if (CInstance* calendar = InstanceOf(target))
        RunScript(ktl_Script_sc_ob_calendar_add_new, calendar,
                  {values[0], values[1], values[2], values[3], values[4], values[5]});
    // The script's return value is not used: the new event is recognised by the panel's
    // `active_event` having changed from the source.
    const ZVRValue copy = FieldOf(self, "active_event"_held);
    // No copy made (no such calendar): the source stays read-only and shown.
    if (!Exists(copy) || Number(copy) == Number(source)) return;
    for (const char* child :
         {"title_id", "start_time_id", "end_time_id", "all_day_id", "description_id", "calendar_type_id"})
        SetInstanceVariable(Child(self, child), "readonly"_held, Bool(false));
    SetInstanceVariable(copy, "readonly"_held, Bool(false));
    // The colour is read through the copy, so the widgets take on the destination calendar's
    // colour in place of the source's.
    const ZVRValue colour = InstanceVariable(InstanceVariable(copy, "calendar"), "color"_held);
    for (const char* child : {"title_id", "description_id", "start_time_id", "end_time_id", "all_day_id"})
        SetInstanceVariable(Child(self, child), "color_accent"_held, colour);
    SetInstanceVariable(Child(self, "all_day_id"), "update"_held, Bool(true));
    SetInstanceVariable(Child(self, "calendar_type_id"), "color_accent"_held, colour);
    SetInstanceVariable(Child(self, "calendar_type_id"), "update"_held, Bool(true));
    if (InDaysRoom() || InMonthRoom())
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(false), ZVRValue::Bool(false)});
    // Comes last because the connector is computed from `active_event`, which is now the copy with
    // a block of its own.
    RunUserEvent(self, kEventConnector);
}

}  // namespace

namespace tovarin::eventdetails {

// `byUser` governs the ban on a new event and nothing else; a never-edited new event is deleted on
// either kind of close. `active_event` is left as it is unless that deletion clears it.
void ClosePanel(CInstance* self, bool byUser) {
    // The click that closed the panel adds no event where it landed.
    if (byUser) SetInstanceVariable(FirstOf(kObjectPersistent), "ban_create_new_event"_held, Bool(true));
    // On the panel this field is a number, the index of the clicked segment, so it goes back to
    // the first one.
    SetField(self, "draw_array", Num(0));
    if (FlagField(self, "uninitiated"_held)) {
        // Lowered before the delete event runs, so a later close finds the flag down and does not
        // delete a second time.
        SetField(self, "uninitiated", Bool(false));
        RunUserEvent(self, kEventDelete);
    }
    DestroyChildren(self);
    // The layout grew the height to fit the widgets; the next opening clamps its first position
    // with this resting height.
    SetField(self, "h", FieldOf(self, "h_initial"_held));
    SetField(self, "draw_connector", Bool(false));
    SetField(self, "open", Bool(false));
    SetInstanceVariable(FieldOf(self, "object"_held), "update"_held, Bool(true));
    // What was remembered for this event must not carry over to the next one shown.
    SetField(self, "all_day_last_time_start", Num(kNothingRemembered));
    SetField(self, "all_day_last_time_end", Num(kNothingRemembered));
    SetField(self, "x_offset", Num(0));
    SetField(self, "y_offset", Num(0));
    // Saving stays last, so that a row marked by the deletion above is already in the store when
    // it is saved.
    RunScript(ktl_Script_sc_save_calendars, self);
}

}  // namespace tovarin::eventdetails

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_10) {
    (void)other, (void)argc, (void)args;
    ClosePanel(self, true);
    return result;
}

// The connector from the panel to the block of the clicked segment; none
// while the panel overlaps the block.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_11) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event)) return result;
    const bool month = InMonthRoom();
    const ZVRValue partner = InstanceVariable(event, "link_id"_held);
    const bool linked = Exists(partner);
    // For an event with a live link partner the line leads to the partner's block, and the offsets
    // below change to match.
    const ZVRValue block = linked ? partner : event;
    double dy = 0;
    if (linked) {
        ZVRValue window = FieldOf(self, "object_window"_held);
        if (!Exists(window)) window = FirstOf(kObjectMonthDayWindow);
        // Shifts the segment by how far the day window stands from its starting y, less the header
        // and 3. With y 120, y_start 100 and a header of 40 the shift is -23.
        dy = Of(window, "y") - Of(window, "y_start") - HeaderHeight() - 3;
    }
    // Segments are stored relative to their view; these offsets turn them into the coordinates the
    // panel's own x and y use.
    double ox = 0, oy = 0;
    if (month) {
        const ZVRValue view = FirstOf(kObjectMonth);
        oy = Of(view, "y") - Of(view, "header_h");
        ox = linked ? 0 : Of(view, "x");
    } else {
        const ZVRValue strip = FirstOf(kObjectDaysTop);
        oy = Of(strip, "y") + Of(strip, "draw_y_offset");
        ox = Of(strip, "x");
    }
    // The same field name holds two things: on the block the list of drawn segments, on the panel
    // the index of one of them.
    const ZVRValue segment =
        Element(InstanceVariable(block, "draw_array"_held), int(Number(FieldOf(self, "draw_array"_held))));
    // A segment needs x, y and width. Without them there is nothing to point at, and a connector
    // left from before is switched off.
    if (Length(segment) < 3) {
        SetField(self, "draw_connector", Bool(false));
        return result;
    }
    const double sx = Number(Element(segment, 0)), sy = Number(Element(segment, 1)), sw = Number(Element(segment, 2));
    const double eh = Of(InstanceVariable(block, "calendar"_held), "event_height"), indent = Of(block, "indent");
    const double top = sy + dy + oy;
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Above and below are tested before the sides, so a panel both below and to the right is
    // joined top to bottom. With sx 200, sw 80, ox 10, top 100, eh 20 and a panel at 300,150 that
    // is 400 wide, the line runs from 250,120 to 500,150.
    if (y > top + eh) {
        x1 = sx + sw / 2 + ox, y1 = top + eh, x2 = x + w / 2, y2 = y;
    } else if (y + h < top) {
        x1 = sx + sw / 2 + ox, y1 = top, x2 = x + w / 2, y2 = y + h;
    } else if (x > sx + sw - indent + ox) {
        // The right end of the block is drawn in by its indent, so the line starts there and not
        // at the full segment width.
        x1 = sx + sw - indent + ox, y1 = top + eh / 2, x2 = x, y2 = y + h / 2;
    } else if (x + w < sx + ox) {
        x1 = sx + ox, y1 = top + eh / 2, x2 = x + w, y2 = y + h / 2;
    } else {
        SetField(self, "draw_connector", Bool(false));
        return result;
    }
    SetField(self, "draw_connector_x1", Num(x1));
    SetField(self, "draw_connector_y1", Num(y1));
    SetField(self, "draw_connector_x2", Num(x2));
    SetField(self, "draw_connector_y2", Num(y2));
    SetField(self, "draw_connector", Bool(true));
    return result;
}

// Opens on the active event the caller has set: at the mouse, with the
// children made from the event; Alarm 0 places it in the next step.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_12) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event)) return result;
    // A flag raised before opening is lost here, so an event can be marked as new only after this
    // event has run.
    SetField(self, "uninitiated", Bool(false));
    const double w = kWidthRows * Number(Global("event_height_min"_held)) + kWidthExtra;
    SetField(self, "w", Num(w));
    const ZVRValue view = FieldOf(self, "object"_held);
    const double vx = Of(view, "x");
    // With a view at 200 that is 1000 wide and a panel of 650, x stays within 200 to 550, so a
    // mouse at 900 gives 550. In a view narrower than the panel the upper limit wins and x falls
    // left of the view.
    SetField(self, "x", Num(Clamp(MouseX(self), vx, vx + Of(view, "w") - w)));
    const Bounds bounds = VerticalBounds(self);
    // The height is still the one from before the layout, which computes the real height and
    // clamps y again.
    SetField(self, "y", Num(Clamp(MouseY(self) + 1, bounds.top, bounds.bottom - NumberField(self, "h"_held))));
    SetField(self, "open", Bool(true));
    // Reopened without a close: the old children would be left behind.
    DestroyChildren(self);
    // Has to stand between setting `w`, which it reads, and the layout, which returns at once when
    // the title or description is missing.
    MakeChildren(self, event);
    RunUserEvent(self, kEventLayout);
    SetAlarm(self, 0, 1);
    return result;
}

// Sizes the panel from its contents, keeps it inside the bounds and then places the widgets from
// top to bottom. It reruns during a drag, so it must give the same result when nothing has changed
// size.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_13) {
    (void)other, (void)argc, (void)args;
    const ZVRValue title = Child(self, "title_id"), description = Child(self, "description_id");
    const ZVRValue start = Child(self, "start_time_id"), end = Child(self, "end_time_id");
    const ZVRValue allDay = Child(self, "all_day_id"), noSchool = Child(self, "calendar_type_id");
    if (!Exists(title) || !Exists(description)) return result;
    const double row = Row(), header = HeaderHeight();
    const double w = kLaidOutWidthRows * row;
    const double list = OpenListHeight(self);
    // Three single rows, the header, the gaps, the description and any open list. With a header of
    // 40, rows of 28 and a description of 60 this is 40 + 84 + 25 + 60 = 209.
    const double h = header + 3 * row + kGap + Of(description, "h") + list;
    SetField(self, "w", Num(w));
    SetField(self, "h", Num(h));
    const Bounds bounds = VerticalBounds(self);
    double y = NumberField(self, "y"_held);
    // A panel that has outgrown the bottom is set by the pointer, less the grip offset of a drag.
    // With h 209 and a bottom of 800, y 700 would end at 909, so y is taken anew and comes out no
    // lower than 591.
    if (y + h > bounds.bottom)
        y = Clamp(MouseY(self) - NumberField(self, "y_offset"_held), bounds.top, bounds.bottom - h);
    y = Clamp(y, bounds.top, bounds.bottom - h);
    SetField(self, "y", Num(y));
    const double x = NumberField(self, "x"_held);

    Place(title, x + kPad, y + header + kPad);
    SetInstanceVariable(title, "w"_held, Num(w - 2 * kPad));
    // The picker is placed by a point half its minimum width in. With x 100, w_min 80 and a
    // separator 12 wide, the start picker goes to 145 and the end picker to 237. The title must be
    // placed first, since its y and height are read here.
    const double startX = x + Of(start, "w_min") / 2 + kPad, startY = Of(title, "y") + Of(title, "h") + kPad;
    Place(start, startX, startY);
    Place(end, startX + Of(start, "w_min") + TextWidth(" - "), startY);
    SetInstanceVariable(allDay, "w"_held, Num(row + kPad + TextWidth(TextOf(InstanceVariable(allDay, "text"_held)))));
    // Aligned to the right edge, so its width must be set before this, and rounded down to a whole
    // pixel: 655.5 becomes 655.
    Place(allDay, std::floor(x + w - Of(allDay, "w") - kPad), startY);
    // An open picker list drops into the space left here, between the time row and the
    // description.
    Place(description, x + kPad, Of(allDay, "y") + Of(allDay, "h") + kPad + list);
    SetInstanceVariable(description, "w"_held, Num(w - 2 * kPad));
    Place(noSchool, x + kPad, Of(description, "y") + Of(description, "h") + kPad);
    return result;
}

// Deletes the shown event: its row is marked, its view object destroyed,
// and the open view re-laid out (neutral) or re-planned in the next step.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_14) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (Exists(event)) {
        const bool neutral = Of(event, "calendar") == Number(Global("neutral_id"_held), -2);
        const ZVRValue view = InDaysRoom()    ? FirstOf(kObjectDays)
                              : InMonthRoom() ? FirstOf(kObjectMonth)
                                              : Num(kNoInstance);
        if (CInstance* controller = InstanceOf(view)) {
            SetField(controller, "only_redraw", Bool(neutral));
            // The alarm fires a step later, when the event object below is already destroyed, so
            // the view is rebuilt without it. In other rooms there is no controller and this is
            // skipped.
            SetAlarm(controller, 10, 1);
        }
        const ZVRValue holder = FirstOf(kObjectPersistentEvents);
        ZVRValue store = InstanceVariable(holder, "calendar_event"_held);
        double index = -1;
        // With an index that is negative, fractional or past the end no row is touched, but the
        // view object is still destroyed.
        if (NumberOf(InstanceVariable(event, "calendar_event_index"_held), &index) && index >= 0 &&
            index == std::floor(index) && index < Length(store)) {
            ZVRValue row = Element(store, int(index));
            // The row is marked with a start date of -1 and stays in the store. Taking it out
            // would shift the later rows and leave other events' `calendar_event_index` pointing
            // at the wrong ones.
            SetElement(row, 0, Num(-1));
            SetElement(store, int(index), row);
            SetInstanceVariable(holder, "calendar_event"_held, store);
        }
        Call(g_Func_instance_destroy, {event}, self);
    }
    // Cleared even when the event was already gone; the panel's other events test this field and
    // return early.
    SetField(self, "active_event", Num(kNoInstance));
    return result;
}

// Answers a press on the panel: first the close square, then the bottom button, which imports a
// read-only event and deletes an editable one.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_21) {
    (void)other, (void)argc, (void)args;
    const ZVRValue event = FieldOf(self, "active_event"_held);
    if (!Exists(event) || !FlagField(self, "open"_held)) return result;
    const double mx = MouseX(self), my = MouseY(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double header = HeaderHeight();
    // The close area is a square as wide as the header is high, at its right end. With x 100, w
    // 644 and a header of 40 it spans 704 to 744.
    if (x + w - header <= mx && mx <= x + w && y <= my && my <= y + header) {
        // Done before the close, which may destroy the event if it is new and unedited.
        SetInstanceVariable(event, "update"_held, Bool(true));
        RunUserEvent(self, kEventClose);
        SetField(self, "active_event", Num(kNoInstance));
        return result;
    }
    if (!OnBottomButton(self) || !MayDeleteFrom(InstanceVariable(event, "calendar"_held))) return result;
    if (Truthy(InstanceVariable(event, "readonly"_held))) {
        Import(self, event);
        return result;
    }
    // A never-edited new event is deleted by the close itself.
    if (!FlagField(self, "uninitiated"_held)) RunUserEvent(self, kEventDelete);
    // Follows the deletion so that the save inside the close includes the marked row.
    RunUserEvent(self, kEventClose);
    return result;
}

// Begins a drag when the press started on the header, leaving out the close square at its right
// end.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_23) {
    (void)other, (void)argc, (void)args;
    if (!Exists(FieldOf(self, "active_event"_held))) return result;
    const ZVRValue gestures = FirstOf(kObjectGestures);
    const double px = Of(gestures, "start_pos_x"), py = Of(gestures, "start_pos_y");
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double header = HeaderHeight();
    if (x <= px && px <= x + NumberField(self, "w"_held) - header && y <= py && py <= y + header) {
        SetField(self, "dragging", Bool(true));
        // Measured from where the press began, not from the pointer's present place, so the panel
        // does not jump. Gripped at 160 with x 100 the offset is 60, and a pointer at 300 later
        // puts x at 240.
        SetField(self, "x_offset", Num(px - x));
        SetField(self, "y_offset", Num(py - y));
    }
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_24) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "dragging"_held)) return result;
    const ZVRValue view = FieldOf(self, "object"_held);
    const double vx = Of(view, "x");
    SetField(self, "x",
             Num(Clamp(MouseX(self) - NumberField(self, "x_offset"_held), vx,
                       vx + Of(view, "w") - NumberField(self, "w"_held))));
    const Bounds bounds = VerticalBounds(self);
    SetField(self, "y",
             Num(Clamp(MouseY(self) - NumberField(self, "y_offset"_held), bounds.top,
                       bounds.bottom - NumberField(self, "h"_held))));
    // The widgets do not move with the panel by themselves, so they are laid out again; the
    // connector comes second because it reads the position and size the layout settles.
    RunUserEvent(self, kEventLayout);
    RunUserEvent(self, kEventConnector);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_25) {
    (void)other, (void)argc, (void)args;
    // The offsets stay until the panel closes, and the layout still subtracts `y_offset` if the
    // panel outgrows its bounds before then.
    SetField(self, "dragging", Bool(false));
    return result;
}
