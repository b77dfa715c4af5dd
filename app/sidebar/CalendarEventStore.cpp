// Writing the open view's event objects back into the calendar event store,
// and moving events to another calendar. A view object names its row by
// `calendar_event_index`; the row holds the nine event fields in column order.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kColumns = 9;
constexpr const char* kEventFields[kColumns] = {"start_date",  "end_date", "start_time", "end_time", "title",
                                                "description", "calendar", "recover",    "save"};

bool InCalendarRoom() {
    const double room = Number(BuiltinVariable("room"_held), -1);
    return room == kRoomDays || room == kRoomMonth || room == kRoomYear;
}

}  // namespace

// Rows are identified by index: a row may be written where it stands, or
// appended as the next row (a new event); an index past that or not a whole
// number would leave holes in the store and is ignored.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_update_event) {
    (void)other, (void)argc, (void)args;
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    if (!InstanceOf(holder) || !self) return result;
    const ZVRValue me = Me(self);
    ZVRValue store = InstanceVariable(holder, "calendar_event");
    double index = -1;
    if (!NumberOf(InstanceVariable(me, "calendar_event_index"), &index) || index < 0 || index != std::floor(index) ||
        index > Length(store))
        return result;
    ZVRValue values[kColumns];
    for (int c = 0; c < kColumns; ++c) values[c] = InstanceVariable(me, kEventFields[c]);
    ZVRValue row = index < Length(store) ? Element(store, int(index)) : Array({});
    if (Length(row) == 0) row = Array({});
    for (int c = 0; c < kColumns; ++c) SetElement(row, c, values[c]);
    SetElement(store, int(index), row);
    SetInstanceVariable(holder, "calendar_event", store);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_update_event)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_calendar_event_change_calendars) {
    (void)other;
    const ZVRValue target = Argument(argc, args, 0);
    const ZVRValue calendar = Argument(argc, args, 1);
    ForEachWith(target, [&](CInstance* event) {
        Set(event, "calendar", calendar);
        RunScript(ktl_Script_sc_update_event, event);
    });
    // The free time of the calendar views depends on which calendar an event is in.
    if (InCalendarRoom()) RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_calendar_event_change_calendars)
