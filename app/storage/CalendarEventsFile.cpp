// "calendar.events": the events the user keeps in the two built-in
// calendars, one group per calendar keyed "0", "1", ... in store order; and
// the read-only copy of a teacher's file that a student's load merges in.
// The store itself is `calendar_event` of the account data holder: rows of
// start date, end date, start time, end time, title, description, calendar,
// recover and save.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountJson.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr int kColumns = 9;
constexpr int kStoredColumns = 8;
constexpr const char* kColumnNames[kColumns] = {"start_date",  "end_date", "start_time", "end_time", "title",
                                                "description", "calendar", "recover",    "save"};

bool Is(const ZVRValue& value, double number) {
    double v = 0;
    return NumberOf(value, &v) && v == number;
}

bool SameRecord(const ZVRValue& a, const ZVRValue& b) {
    double x = 0, y = 0;
    return NumberOf(a, &x) && NumberOf(b, &y) && x == y;
}

// The month view's bars carry edits their rows have not seen yet (the
// copies in the day window only mirror them).
void WriteBackMonthBars(const ZVRValue& holder) {
    ZVRValue store = InstanceVariable(holder, "calendar_event");
    bool changed = false;
    ForEachInstance(kObjectMonthEvent, [&](const ZVRValue& bar) {
        if (Is(BuiltinVariable("object_index"_held, InstanceOf(bar)), kObjectMonthEventDayWindow)) return;
        double index = -1;
        if (!NumberOf(InstanceVariable(bar, "calendar_event_index"), &index) || index < 0 || index >= Length(store) ||
            index != double(int(index)))
            return;
        ZVRValue row = Element(store, int(index));
        for (int c = 0; c < kColumns; ++c) SetElement(row, c, InstanceVariable(bar, kColumnNames[c]));
        SetElement(store, int(index), row);
        changed = true;
    });
    if (changed) SetInstanceVariable(holder, "calendar_event", store);
}

// Puts the rows of one stored file into the store from row `next` on.
void LoadFile(CInstance* self, const ZVRValue& holder, ZVRValue& store, int& next, const std::string& path, bool own) {
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) return;
    const ZVRValue map = ReadStoredMap(path);
    if (Number(map, -1) == -1) {
        RunScript(ktl_Script_sc_corrupt, self,
                  {Text(own ? "failed calendar load event" : "failed teacher calendar load event")});
        return;
    }
    if (own) {
        // A list cut short leaves the flag it lacks as it was.
        const ZVRValue share = MemberList(map, "share");
        if (ListLength(share) > 0) SetInstanceVariable(Global("neutral_id"_held), "share", ListItem(share, 0));
        if (ListLength(share) > 1) SetInstanceVariable(Global("impactful_id"_held), "share", ListItem(share, 1));
    }
    const ZVRValue types = InstanceVariable(holder, "calendar_types");
    for (int i = 0; i < Length(types); ++i) {
        const ZVRValue type = Element(types, i);
        const std::string name = TextOf(Element(type, 0));
        const ZVRValue group = MemberMap(map, name);
        if (!Present(group)) {
            RunScript(ktl_Script_sc_corrupt, self, {Text(name + " load main")});
            continue;
        }
        const int members = MapSize(group);
        for (int j = 0; j < members; ++j) {
            const ZVRValue event = MemberList(group, std::to_string(j));
            if (!Present(event)) {
                RunScript(ktl_Script_sc_corrupt, self, {Text(name + " load event")});
                continue;
            }
            ZVRValue row = Array({});
            for (int c = 0; c < 4; ++c) SetElement(row, c, ListItem(event, c));
            for (int c = 4; c < 6; ++c)
                SetElement(row, c, RunScript(ktl_Script_sc_safe_for_server_reverse, self, {ListItem(event, c)}));
            SetElement(row, 6, Element(type, 1));
            SetElement(row, 7, ListItem(event, 7));
            SetElement(row, 8, ZVRValue::Bool(own));
            SetElement(store, next++, row);
        }
    }
    Call(g_Func_ds_map_destroy, {map});
}

}  // namespace

// Without a holder there is no store, and writing would replace the
// account's events with none.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_calendars) {
    (void)other, (void)argc, (void)args;
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    if (!InstanceOf(holder)) return result;
    WriteBackMonthBars(holder);

    const ZVRValue impactful = Global("impactful_id"_held), neutral = Global("neutral_id"_held);
    StoredDocument file(self);
    file.AddList("share", {InstanceVariable(neutral, "share"), InstanceVariable(impactful, "share")});
    const ZVRValue impactfulGroup = Call(g_Func_ds_map_create, {});
    const ZVRValue neutralGroup = Call(g_Func_ds_map_create, {});
    file.AddMap("impactful_events", impactfulGroup);
    file.AddMap("neutral_events", neutralGroup);
    int counts[2] = {0, 0};

    const ZVRValue store = InstanceVariable(holder, "calendar_event");
    const int rows = Length(store);
    for (int r = 0; r < rows; ++r) {
        const ZVRValue row = Element(store, r);
        if (Is(Element(row, 0), -1) || !Is(Element(row, 8), 1)) continue;
        const ZVRValue calendar = Element(row, 6);
        const int g = SameRecord(calendar, impactful) ? 0 : SameRecord(calendar, neutral) ? 1 : -1;
        if (g < 0) continue;
        const ZVRValue list = Call(g_Func_ds_list_create, {});
        for (int c = 0; c < kStoredColumns; ++c) Call(g_Func_ds_list_add, {list, Element(row, c)});
        Call(g_Func_ds_map_add_list, {g == 0 ? impactfulGroup : neutralGroup, Num(counts[g]++), list});
    }

    std::string path;
    if (AccountFilePath(self, "calendar.events", &path) &&
        WriteStoredFile(self, path, file.Encode(), "failed calendar save event"))
        UploadAccountFile(self, "calendar.events");
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_calendars)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_calendars) {
    (void)other, (void)argc, (void)args;
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    if (!InstanceOf(holder)) return result;

    // The date range the loaded courses span; a date that does not compare
    // (undefined) is passed over.
    double earliest = -1, latest = -1;
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
        double start = 0, end = 0;
        if (NumberOf(InstanceVariable(course, "course_start"), &start) && start == start &&
            (earliest == -1 || start < earliest))
            earliest = start;
        if (NumberOf(InstanceVariable(course, "course_end"), &end) && end == end && (latest == -1 || end > latest))
            latest = end;
    });
    SetInstanceVariable(holder, "earliest_course_date", Num(earliest));
    SetInstanceVariable(holder, "latest_course_date", Num(latest));

    ZVRValue store = InstanceVariable(holder, "calendar_event");
    if (KIND_OF(&store) != KIND_ARRAY) store = Array({});
    int next = 0;
    std::string own, teacher;
    if (AccountFilePath(self, "calendar.events", &own)) LoadFile(self, holder, store, next, own, true);
    if (AccountFilePath(self, "teacher_calendar.events", &teacher)) LoadFile(self, holder, store, next, teacher, false);
    SetInstanceVariable(holder, "calendar_event", store);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_calendars)
