// view.info: the main view the user last saw (by its room's name), how many
// days the days view shows, the date the calendar views show, and the days
// and year views' display options. Loading it also enters the room to show.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountJson.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr double kAssetRoom = 3;

ZVRValue Controller() { return Call(g_Func_instance_find, {Num(kObjectPersistent), Num(0)}); }

void GoTo(double room) { Call(g_Func_room_goto, {Num(room)}); }

// The room a stored name names, or -1: only a text that resolves to a room
// asset counts (another asset of the same name wins the lookup).
double RoomNamed(const ZVRValue& name) {
    if (KIND_OF(&name) != KIND_STRING) return -1;
    if (Number(Call(g_Func_asset_get_type, {name}), -1) != kAssetRoom) return -1;
    return Number(Call(g_Func_asset_get_index, {name}), -1);
}

// Sets the global from element `index` of the list when the list has it.
void GlobalFrom(const char* global, const ZVRValue& list, int index) {
    if (index < ListLength(list)) SetGlobal(global, ListItem(list, index));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_view) {
    (void)other, (void)argc, (void)args;
    const ZVRValue controller = Controller();
    StoredDocument file(self);
    const std::string stamp = TextOf(Call(g_Func_string, {Call(g_Func_date_current_datetime, {})})) +
                              TextOf(Call(g_Func_string, {Call(g_Func_random, {Num(1000000)})}));
    file.AddList("timestamp", {Text(stamp)});
    const ZVRValue viewDate = InstanceVariable(controller, "view_date");
    file.AddList("view", {Call(g_Func_room_get_name, {InstanceVariable(controller, "view_room")}),
                          InstanceVariable(controller, "days"), viewDate, viewDate});
    file.AddList("day", {Global("day_display_type"_held)});
    file.AddList("year", {Global("year_display_type"_held), Global("show_year_courses"_held)});
    std::string path;
    if (AccountFilePath(self, "view.info", &path) &&
        WriteStoredFile(self, path, file.Encode(), "failed settings save event"))
        UploadAccountFile(self, "view.info");
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_view)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_view) {
    (void)other, (void)argc, (void)args;
    const ZVRValue controller = Controller();
    const double current = Number(BuiltinVariable("room"_held), -1);
    bool noRoomRestored = true;
    std::string path;
    if (AccountFilePath(self, "view.info", &path) && Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) {
        const ZVRValue map = ReadStoredMap(path);
        if (Number(map, -1) == -1) {
            RunScript(ktl_Script_sc_corrupt, self, {Text("failed settings load event")});
        } else {
            // A list shorter than written leaves the values it lacks alone.
            const ZVRValue view = MemberList(map, "view");
            if (Present(view)) {
                const ZVRValue date = ListItem(view, 2);
                if (Present(date)) SetInstanceVariable(controller, "view_date", date);
                const double room = RoomNamed(ListItem(view, 0));
                if (room >= 0) {
                    noRoomRestored = false;
                    if (room == kRoomDays && ListLength(view) > 1)
                        SetInstanceVariable(controller, "days", ListItem(view, 1));
                    if (room != current) GoTo(room);
                }
            }
            const ZVRValue day = MemberList(map, "day");
            GlobalFrom("day_display_type", day, 0);
            const ZVRValue year = MemberList(map, "year");
            GlobalFrom("year_display_type", year, 0);
            GlobalFrom("show_year_courses", year, 1);
            Call(g_Func_ds_map_destroy, {map});
        }
    }

    const bool student = Truthy(Element(Element(Global("accounts"_held), 0), 2));
    if (noRoomRestored) {
        if (student)
            GoTo(current == kRoomDashboard ? kRoomMonth : kRoomDashboard);
        else
            GoTo(Number(InstanceVariable(controller, "view_room"), kRoomMonth));
    } else if (!student && current != kRoomDashboard) {
        GoTo(kRoomDashboard);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_view)
