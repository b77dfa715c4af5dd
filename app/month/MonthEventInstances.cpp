// The month view's user event 0: the spans of the 42 visible days from the
// calendar event store. What the spans hold is written back to their rows
// first, the spans that no longer belong are destroyed, one span per row of a
// shown calendar touching the days is made or refreshed (with the read-only
// rules of the signed-in account), and the scheduler's entry takes over,
// re-planning fully only on the first run after an account load.
//
// Invariants: a row's index is its span's identity, so a second run makes no
// duplicate; `readonly` is only ever raised here; store rows are never added,
// removed or reordered; deleted rows (start -1) never get a span.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr const char* kSpanLayer = "la_10";
constexpr double kDeleted = -1;
// The store row's values, in order.
constexpr const char* kRowFields[] = {"start_date",  "end_date", "start_time", "end_time", "title",
                                      "description", "calendar", "recover",    "save"};
constexpr int kRowValues = 9;
constexpr int kRowSave = 8;

bool Shown(CInstance* calendar) { return calendar && FlagField(calendar, "show"_held); }

// The range test of a span or row: not deleted, before V + 42, ending on or after V.
bool InRange(double start, double end, double first) {
    return start != kDeleted && start < first + kCells && end >= first;
}

// Student accounts without the teacher's leave may not edit the built-in
// calendars; imported calendars are read-only for everybody.
bool ReadOnlyFor(CInstance* calendar) {
    using namespace tovarin::eventdetails;
    const std::string id = TextOf(FieldOf(calendar, "unique_id"_held));
    bool readOnly = false;
    if (id == "impactful")
        readOnly = StudentRestricted() && !Permitted(kPermissionImpactful);
    else if (id == "neutral")
        readOnly = StudentRestricted() && !Permitted(kPermissionNeutral);
    if (id != "impactful" && FlagField(calendar, "google"_held)) readOnly = true;
    return readOnly;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Other_10) {
    (void)other, (void)argc, (void)args;
    CInstance* events = FirstInstance(kObjectPersistentEvents);
    if (!events) return result;
    ZVRValue store = FieldOf(events, "calendar_event"_held);
    const int rows = Length(store);

    // 1. Write back: the grid spans' fields reach their rows.
    ForEachWith(Num(kObjectMonthEvent), [&](CInstance* span) {
        if (ObjectOf(span) != kObjectMonthEvent) return;
        const int index = int(NumberField(span, "calendar_event_index"_held, -1));
        if (index < 0 || index >= rows) return;
        ZVRValue row = Element(store, index);
        if (KIND_OF(&row) != KIND_ARRAY) return;
        for (int v = 0; v < kRowValues; ++v) SetElement(row, v, FieldOf(span, kRowFields[v]));
        SetElement(store, index, row);
    });
    if (KIND_OF(&store) == KIND_ARRAY) SetField(events, "calendar_event", store);

    // 2. Prune (copies too).
    const double first = NumberField(self, "view_start_date"_held);
    std::vector<ZVRValue> gone;
    ForEachWith(Num(kObjectMonthEvent), [&](CInstance* span) {
        const double start = NumberField(span, "start_date"_held, kDeleted);
        if (start == kDeleted || !Shown(InstanceOf(FieldOf(span, "calendar"_held))) ||
            !InRange(start, NumberField(span, "end_date"_held), first))
            gone.push_back(Me(span));
    });
    for (const ZVRValue& span : gone)
        if (Exists(span)) Call(g_Func_instance_destroy, {span});

    // 3. Create or refresh.
    for (int i = 0; i < Length(store); ++i) {
        const ZVRValue row = Element(store, i);
        if (KIND_OF(&row) != KIND_ARRAY || Length(row) < kRowValues) continue;
        CInstance* calendar = InstanceOf(Element(row, 6));
        if (!Shown(calendar) || !InRange(Number(Element(row, 0), kDeleted), Number(Element(row, 1)), first)) continue;
        CInstance* span = nullptr;
        ForEachWith(Num(kObjectMonthEvent), [&](CInstance* candidate) {
            if (!span && NumberField(candidate, "calendar_event_index"_held, -1) == i) span = candidate;
        });
        if (!span)
            span = InstanceOf(
                Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kSpanLayer), Num(kObjectMonthEvent)}, self));
        if (!span) continue;
        for (int v = 0; v < kRowValues; ++v) SetField(span, kRowFields[v], Element(row, v));
        if (!Truthy(Element(row, kRowSave))) SetField(span, "readonly", ZVRValue::Bool(true));
        SetField(span, "calendar_event_index", Num(i));
        if (ReadOnlyFor(calendar)) SetField(span, "readonly", ZVRValue::Bool(true));
    }

    // 4. Hand over to the scheduler's entry.
    const bool firstLayout = FlagField(events, "uninitiated"_held);
    if (firstLayout) SetField(events, "uninitiated", ZVRValue::Bool(false));
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(firstLayout), ZVRValue::Bool(firstLayout)});
    return result;
}
