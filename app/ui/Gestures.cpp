// The pointer-gesture dispatcher `ob_gestures`: the global left press, hold
// and release become the click, double-click, drag-start, drag-move and drop
// user events of a target list that every press rebuilds. The list is
// narrowed to whatever is in front (a modal window, the sidebar's settings,
// the sidebar under the pointer, the account drop-down; nothing over an open
// toolbar menu); it never picks by position, so each target tests the
// pointer and the press position itself.
//
// Invariants: `start_pos_x`, `start_pos_y` and `time_down` describe the press
// that began the gesture being reported; `event` is one of the five states
// of Gestures.h; `object` is an array of instance ids, object indices and
// the all-instances target, read afresh before each entry is served.
#include "app/ui/Gestures.h"

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/Instance.h"
#include "runtime/world/WithIterator.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

// Pixels and microseconds that separate a click from a drag and a double
// click from two clicks.
constexpr double kDragDistance = 6;
constexpr double kDragTime = 600000;
// The band either side of the sidebar that still counts as the sidebar.
constexpr double kSidebarMargin = 5;
// A toolbar with no menu open.
constexpr double kNoMenu = -1;

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }
double Timer(CInstance* self) { return Number(Call(g_Func_get_timer, {}, self)); }

bool FieldIs(CInstance* instance, const char* name, double value) { return FieldOf(instance, name) == Num(value); }

// lo <= v <= hi with the runtime's comparisons; a value that is no number
// compares with nothing.
bool Between(const ZVRValue& lo, const ZVRValue& v, const ZVRValue& hi) {
    double a = 0, b = 0, c = 0;
    if (!NumberOf(lo, &a) || !NumberOf(v, &b) || !NumberOf(hi, &c)) return false;
    return ZVNumbersLessEqual(a, b) && ZVNumbersLessEqual(b, c);
}

// The pointer lies less than `drag_distance` from the press position.
bool NearStart(CInstance* self) {
    const ZVRValue distance = Call(
        g_Func_point_distance,
        {FieldOf(self, "start_pos_x"_held), FieldOf(self, "start_pos_y"_held), Num(MouseX(self)), Num(MouseY(self))},
        self);
    return distance < FieldOf(self, "drag_distance"_held);
}

// Less than `drag_time` has passed since `time_down`.
bool WithinWindow(CInstance* self) {
    return Timer(self) < NumberField(self, "time_down"_held) + NumberField(self, "drag_time"_held);
}

void SetState(CInstance* self, double state) { Set(self, "event"_held, Num(state)); }

void RecordPress(CInstance* self) {
    Set(self, "start_pos_x"_held, Num(MouseX(self)));
    Set(self, "start_pos_y"_held, Num(MouseY(self)));
    Set(self, "time_down"_held, Num(Timer(self)));
    SetState(self, kStatePressed);
}

// ---- the target list -------------------------------------------------------------------

// An open menu of a text toolbar lies under the pointer: its rows below the bar.
bool OverOpenToolbarMenu(CInstance* self) {
    const double mx = MouseX(self), my = MouseY(self);
    bool over = false;
    ForEachInstance(kObjectToolbarText, [&](const ZVRValue& id) {
        CInstance* bar = InstanceOf(id);
        const ZVRValue open = FieldOf(bar, "selected_1"_held);
        if (over || open == Num(kNoMenu)) return;
        const int menu = int(Number(open, -1));
        const double left = NumberField(bar, "xx2"_held), row = NumberField(bar, "h"_held);
        const double top = NumberField(bar, "y"_held) + row;
        const double rows = Length(Element(FieldOf(bar, "menu"_held), menu));
        double width = 0;
        if (!NumberOf(Element(FieldOf(bar, "w2"_held), menu), &width)) return;
        over =
            Between(Num(left), Num(mx), Num(left + width)) && Between(Num(top), Num(my), Num(top + row * (rows - 1)));
    });
    return over;
}

// The pointer lies in the sidebar's band: its width and a margin either
// side, from below the top bar to the bottom of the room.
bool InSidebarBand(CInstance* self, CInstance* sidebar) {
    const double x = NumberField(sidebar, "x"_held);
    return Between(Num(x - kSidebarMargin), Num(MouseX(self)),
                   Num(x + Number(Global("ob_calendar_course_selector_width"_held)) + kSidebarMargin)) &&
           Between(Global("event_height_max"_held), Num(MouseY(self)), BuiltinVariable("room_height"_held, self));
}

ZVRValue FieldsOf(CInstance* instance, std::initializer_list<const char*> names) {
    ZVRValue list = Array({});
    int i = 0;
    for (const char* name : names) SetElement(list, i++, FieldOf(instance, name));
    return list;
}

void Push(ZVRValue& list, const ZVRValue& entry) { SetElement(list, Length(list), entry); }

// Whatever is in front takes the gesture alone; else every instance does.
ZVRValue FrontTargets(CInstance* self) {
    if (CInstance* question = FirstInstance(kObjectWindowQuestion)) {
        ZVRValue list = FieldsOf(question, {"button_0", "button_1"});
        Push(list, Num(kObjectWindowQuestion));
        return list;
    }
    if (CInstance* statement = FirstInstance(kObjectWindowStatement)) {
        ZVRValue list = FieldsOf(statement, {"button"});
        Push(list, Num(kObjectWindowStatement));
        return list;
    }
    if (CInstance* settings = FirstInstance(kObjectSidebarSettings))
        return FieldsOf(settings, {"ob_color_picker_id", "ob_checkbox_id", "ob_edit_id", "ob_delete_id"});
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    if (sidebar && InSidebarBand(self, sidebar)) {
        ZVRValue list = FieldsOf(sidebar, {"add_student_id", "add_course_id", "add_calendar_id", "menu_id"});
        Push(list, Num(kObjectSidebar));
        const ZVRValue visible = FieldOf(sidebar, "visible_id"_held), settings = FieldOf(sidebar, "settings_id"_held);
        const int rows = Length(FieldOf(sidebar, "list"_held));
        for (int i = 0; i < rows; ++i) {
            Push(list, Element(visible, i));
            Push(list, Element(settings, i));
        }
        return list;
    }
    return Array({Num(kAllInstances)});
}

// The open account drop-down takes the gesture over anything else.
bool AccountDropDownTargets(ZVRValue* list) {
    CInstance* selector = FirstInstance(kObjectAccountSelector);
    if (!selector || !FlagField(selector, "dropdown"_held)) return false;
    *list = FieldsOf(selector, {"switch_user_id", "sign_out_id", "edit_account_name_id"});
    const ZVRValue nameField = FieldOf(selector, "account_name_text_id"_held);
    if (InstanceExists(nameField)) Push(*list, nameField);
    return true;
}

// ---- sending ---------------------------------------------------------------------------

// Runs one instance's user event, with the dispatcher as `other`.
void UserEvent(CInstance* target, CInstance* dispatcher, int number) {
    ZVRValue n{double(number)};
    ZVRValue* args[] = {&n};
    ZVRValue result;
    ZVKTL_CallLegacyFunction(target, dispatcher, result, 1, g_Func_event_user.id, args);
}

// Runs `body` for every instance the target names, in the order of `with`.
// An instance destroyed or put to sleep by an earlier handler is passed over.
template <typename F>
void With(CInstance* self, const ZVRValue& target, F body) {
    double number = 0;
    if (!NumberOf(target, &number)) return;  // names nothing
    ZVObjectBase* current = self;
    ZVObjectBase* other = self;
    SWithIterator it;
    if (ZVKTL_NewWithIterator(&it, &current, &other, Num(number)) > 0) {
        do {
            CInstance* instance = static_cast<CInstance*>(current);
            if (instance && instance->IsLive()) body(instance);
        } while (ZVKTL_WithIteratorNext(&it, &current, &other));
    }
    ZVKTL_DeleteWithIterator(&it, &current, &other);
}

// The list is read again before each entry: a handler may change it.
template <typename F>
void ForEachTarget(CInstance* self, F entry) {
    for (int i = 0; i < Length(FieldOf(self, "object"_held)); ++i) entry(Element(FieldOf(self, "object"_held), i));
}

void Send(CInstance* self, int number) {
    ForEachTarget(self, [&](const ZVRValue& target) {
        With(self, target, [&](CInstance* instance) { UserEvent(instance, self, number); });
    });
}

// Buttons take a click in place of the event the others get.
void SendButtonsClick(CInstance* self, int others) {
    ForEachTarget(self, [&](const ZVRValue& target) {
        With(self, target, [&](CInstance* instance) {
            UserEvent(instance, self, instance->i_objectindex == kObjectButton ? kUserClick : others);
        });
    });
}

// The release's first click: "every instance" is served buttons first, then
// check boxes, then the rest, so a button that accepts the click resets the
// state before the others see it.
void SendClickInOrder(CInstance* self) {
    ForEachTarget(self, [&](const ZVRValue& target) {
        const auto click = [&](CInstance* instance) { UserEvent(instance, self, kUserClick); };
        if (target != Num(kAllInstances)) return With(self, target, click);
        With(self, Num(kObjectButton), click);
        With(self, Num(kObjectCheckbox), click);
        With(self, Num(kAllInstances), [&](CInstance* instance) {
            if (instance->i_objectindex != kObjectButton && instance->i_objectindex != kObjectCheckbox) click(instance);
        });
    });
}

}  // namespace

namespace tovarin::ui {

CInstance* Gestures() {
    CInstance* gestures = FirstInstance(kObjectGestures);
    if (!gestures) ZVError("Unable to find instance for object index %d", kObjectGestures);
    return gestures;
}

}  // namespace tovarin::ui

ZVRValue& ktl_Object_ob_gestures_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "start_pos_x"_held, Num(-1));
    Set(self, "start_pos_y"_held, Num(-1));
    Set(self, "time_down"_held, Num(-1));
    SetState(self, kStatePressed);
    Set(self, "drag_distance"_held, Num(kDragDistance));
    Set(self, "drag_time"_held, Num(kDragTime));
    Set(self, "object"_held, Array({Num(kAllInstances)}));
    return result;
}

// Global left pressed: the targets of this gesture, then the press, unless
// it continues a click (a double click's second press keeps the first's
// position and time).
ZVRValue& ktl_Object_ob_gestures_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (OverOpenToolbarMenu(self)) {
        // The toolbar serves its menu itself; the gesture's record stays.
        Set(self, "object"_held, Array({}));
        return result;
    }
    ZVRValue targets = FrontTargets(self);
    AccountDropDownTargets(&targets);
    Set(self, "object"_held, targets);

    const bool repeat = WithinWindow(self) && NearStart(self);
    if (FieldIs(self, "event", kStateClicked) && repeat) return result;
    if (FieldIs(self, "event", kStateDoubleClicked)) {
        if (repeat)
            Set(self, "time_down"_held, Num(Timer(self)));
        else
            RecordPress(self);
        return result;
    }
    RecordPress(self);
    return result;
}

// Global left held (every step, the press's own included): a fresh press
// that leaves the start becomes a drag, which then moves every step.
ZVRValue& ktl_Object_ob_gestures_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FieldIs(self, "event", kStatePressed) && !NearStart(self)) {
        SetState(self, kStateDragStarted);
        Send(self, kUserDragStart);
    } else if (FieldIs(self, "event", kStateDragStarted) || FieldIs(self, "event", kStateDragging)) {
        SetState(self, kStateDragging);
        Send(self, kUserDragMove);
    }
    return result;
}

// Global left released: the click, then what the state makes of it (a
// first click, a double click, a slow second click, or a drop).
ZVRValue& ktl_Object_ob_gestures_Mouse_56(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FieldOf(self, "event"_held) < Num(kStateDragStarted) && NearStart(self)) SendClickInOrder(self);

    // A click handler may have reset the state.
    const ZVRValue state = FieldOf(self, "event"_held);
    const bool fresh = state == Num(kStatePressed), clicked = state == Num(kStateClicked);
    if (state == Num(kStateDoubleClicked)) return result;
    if ((fresh || clicked) && NearStart(self)) {
        if (fresh) {
            SetState(self, kStateClicked);
        } else if (WithinWindow(self)) {
            SetState(self, kStateDoubleClicked);
            SendButtonsClick(self, kUserDoubleClick);
        } else {
            Send(self, kUserClick);
        }
    } else if (fresh || clicked) {
        SetState(self, kStatePressed);
    } else if (state == Num(kStateDragStarted) || state == Num(kStateDragging)) {
        SetState(self, kStatePressed);
        SendButtonsClick(self, kUserDrop);
    }
    return result;
}

// A whole click at the pointer: this object's own press, hold and release.
ZVRValue& ktl_Object_ob_gestures_Alarm_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                         ZVRValue** args) {
    ktl_Object_ob_gestures_Mouse_53(self, other, result, argc, args);
    ktl_Object_ob_gestures_Mouse_50(self, other, result, argc, args);
    ktl_Object_ob_gestures_Mouse_56(self, other, result, argc, args);
    return result;
}
