// Removing one calendar's events from the calendar event store. The other
// rows keep their order; the open view's event objects follow: those of the
// calendar go, the others learn their row's new position.
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

bool SameRecord(const ZVRValue& a, const ZVRValue& b) {
    double x = 0, y = 0;
    return NumberOf(a, &x) && NumberOf(b, &y) && x == y;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_delete_calendar_events) {
    (void)other;
    const ZVRValue calendar = Argument(argc, args, 0);
    const ZVRValue holder = Call(g_Func_instance_find, {ZVRValue{double(kObjectPersistentEvents)}, ZVRValue{0.0}});
    if (!InstanceOf(holder)) return result;
    const ZVRValue store = InstanceVariable(holder, "calendar_event");
    ZVRValue kept = Array({});
    std::vector<int> moved;  // old row -> new row, -1 for a removed one
    for (int r = 0; r < Length(store); ++r) {
        const ZVRValue row = Element(store, r);
        if (SameRecord(Element(row, 6), calendar)) {
            moved.push_back(-1);
            continue;
        }
        moved.push_back(Length(kept));
        SetElement(kept, Length(kept), row);
    }
    SetInstanceVariable(holder, "calendar_event", kept);

    std::vector<ZVRValue> gone;
    // A month event's day-window copies are its children and go with it.
    for (const int object : {kObjectDayEvent, kObjectMonthEvent}) {
        ForEachWith(Num(object), [&](CInstance* event) {
            double index = -1;
            if (!NumberOf(FieldOf(event, "calendar_event_index"_held), &index) || index < 0 ||
                index >= double(moved.size()))
                return;
            if (moved[size_t(index)] < 0)
                gone.push_back(Me(event));
            else
                Set(event, "calendar_event_index", ZVRValue{double(moved[size_t(index)])});
        });
    }
    for (const ZVRValue& event : gone) Call(g_Func_instance_destroy, {event}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_delete_calendar_events)
