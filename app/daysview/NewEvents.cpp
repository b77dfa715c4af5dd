// A new calendar event made in the open calendar view: its view object, its
// row appended to the event store and the details panel pointed at it. The
// calendar record that runs the script owns the event.
//
// Invariant: the new view object's `calendar_event_index` is the index of the
// row appended for it, the last row of the store.
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;
using namespace tovarin::eventdetails;

namespace {

constexpr int kFullForm = 6;  // start and end dates and times, title, description

void Debug(CInstance* self, const std::string& text) {
    RunScript(ktl_Script_sc_show_debug_message, self, {Text(text)});
}

}  // namespace

// With one argument (a day): a blank all-day event on it, shown in the
// panel, which deletes it again unless it is edited. With six: a complete
// event, made the panel's active event without opening the panel.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_calendar_add_new) {
    (void)other;
    const bool full = argc == kFullForm;
    const int kind = Number(BuiltinVariable("room"_held), -1) == kRoomDays ? kObjectDayEvent : kObjectMonthEvent;
    const ZVRValue event = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kEventLayer), Num(kind)}, self);
    CInstance* e = InstanceOf(event);
    if (!e) return result;
    const ZVRValue day = Argument(argc, args, 0);
    Set(e, "start_date", day);
    Set(e, "end_date", full ? Argument(argc, args, 1) : day);
    Set(e, "start_time", full ? Argument(argc, args, 2) : Num(0));
    Set(e, "end_time", full ? Argument(argc, args, 3) : Num(kLastMinute));
    Set(e, "title", full ? Argument(argc, args, 4) : Text(""));
    Set(e, "description", full ? Argument(argc, args, 5) : Text(""));
    Set(e, "calendar", self ? Me(self) : Num(kNoInstance));
    Set(e, "recover", ZVRValue::Bool(false));
    // The view objects' Create marks them saved; kept as it gave it.
    const ZVRValue save = InstanceVariable(event, "save");
    if (KIND_OF(&save) == KIND_UNDEFINED) Set(e, "save", ZVRValue::Bool(true));
    Debug(e, "Add New 1");

    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    const int index = Length(InstanceVariable(holder, "calendar_event"));
    Set(e, "calendar_event_index", Num(index));
    Debug(e, "Add New" + std::to_string(index));
    RunScript(ktl_Script_sc_update_event, e);

    CInstance* panel = FirstInstance(kObjectEventDetails);
    if (!panel) return result;
    Set(panel, "active_event", event);
    if (!full) {
        RunUserEvent(panel, kEventOpen);
        Set(panel, "uninitiated", ZVRValue::Bool(true));
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_calendar_add_new)
