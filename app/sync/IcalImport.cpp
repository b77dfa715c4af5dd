// Importing a calendar's ".ics" file: every event block becomes a row of the
// calendar event store for that calendar (never saved to the account's own
// calendar file), and the calendar takes the file's display name. The file
// is read by the shared calendar-file reader (IcalReader.h): start, end,
// title and description of each event, in local time, every occurrence of a
// repeating one over the planning span; an event whose date does not parse is
// left out, its line and line number written to the log and reported
// through `sc_corrupt`.
// After the file, the open calendar view is refreshed.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "app/sync/IcalReader.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/LoadSave.h"

using namespace tovarin::rt;

namespace {

constexpr int kUserLayout = 0;

void Rename(const ZVRValue& calendar, const std::string& name) {
    SetInstanceVariable(calendar, "name", Text(name));
    double id = -1;
    NumberOf(calendar, &id);
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& selector) {
        ZVRValue list = InstanceVariable(selector, "list");
        for (int r = 0; r < Length(list); ++r) {
            ZVRValue row = Element(list, r);
            double shown = -2;
            if (!NumberOf(Element(row, 2), &shown) || shown != id) continue;
            SetElement(row, 0, Text(name));
            SetElement(list, r, row);
            SetInstanceVariable(selector, "list", list);
            SetInstanceVariable(selector, "update", ZVRValue::Bool(true));
            break;
        }
    });
}

// The open calendar view lays itself out again over the new rows; a pass
// that is not installed is skipped.
void RefreshView(CInstance* self) {
    const double room = Number(BuiltinVariable("room"_held, self), -1);
    const tovarin::core::RoomLayoutScripts& passes = tovarin::core::InstalledRoomLayoutScripts();
    if (room == kRoomDays || room == kRoomMonth) {
        const bool days = room == kRoomDays;
        ForEachInstance(days ? kObjectDaysTop : kObjectMonth, [&](const ZVRValue& view) {
            if (CInstance* instance = InstanceOf(view)) Call(g_Func_event_user, {Num(kUserLayout)}, instance);
        });
        if (ScriptFn pass = days ? passes.dayDrawing : passes.monthDrawing) RunScript(pass, self);
    } else if (room == kRoomYear) {
        ForEachInstance(kObjectYear, [&](const ZVRValue& year) {
            if (CInstance* instance = InstanceOf(year))
                RunScript(ktl_Script_sc_ai_change, instance, {ZVRValue::Bool(false), ZVRValue::Bool(false)});
        });
    }
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ical_load) {
    (void)other;
    const ZVRValue path = Argument(argc, args, 0), calendar = Argument(argc, args, 1);
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {path}))) return result;
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    if (!InstanceOf(holder)) return result;
    // The file's bytes in one block, read in place: a calendar of a million
    // events is held once, not again as lines or as a growing copy.
    uint32_t size = 0;
    uint8_t* bytes = LoadSave::ReadSaveFile(TextOf(path), &size);
    if (!bytes) return result;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    ZVRValue store = InstanceVariable(holder, "calendar_event");
    if (KIND_OF(&store) != KIND_ARRAY) store = Array({});
    tovarin::sync::IcalVisitor visitor;
    visitor.calendarName = [&](const std::string& name) { Rename(calendar, name); };
    visitor.badValue = [&](const std::string& line, size_t number) {
        // The log keeps it in every run; the message shows in debug runs.
        rel_csol.Output("%s: line %zu refused: %s\n", TextOf(path).c_str(), number, line.c_str());
        RunScript(ktl_Script_sc_corrupt, self, {Text(TextOf(path) + ": line " + std::to_string(number) + ": " + line)});
    };
    visitor.event = [&](const tovarin::sync::IcalEvent& e) {
        SetElement(store, Length(store),
                   Array({Num(e.startDate), Num(e.endDate), Num(e.startMinute), Num(e.endMinute), Text(e.summary),
                          Text(e.description), calendar, ZVRValue::Bool(false), ZVRValue::Bool(false)}));
    };
    tovarin::sync::ReadIcal(text, visitor);
    MemoryManager::Free(bytes);
    SetInstanceVariable(holder, "calendar_event", store);
    RefreshView(self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ical_load)
