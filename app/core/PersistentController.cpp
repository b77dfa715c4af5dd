// `ob_persistent`: the one controller that lives for the whole run. It holds
// what outlives a screen (the view shown, the upload queue, the course
// editor's scratch) and does the whole-run work at game start and end and
// at every room change; its alarms are its timers.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/pickers/QuestionReplies.h"
#include "app/storage/StateFile.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"
#include "runtime/world/Instance.h"
#include "runtime/world/RoomChangeCode.h"

using namespace tovarin::rt;

namespace {

// The starting print capture: one pixel of four bytes, opaque white.
constexpr double kCapturePixelBytes = 4;
constexpr double kBufferFixed = 0;
constexpr double kBufferU32 = 5;
constexpr double kOpaqueWhite = 0xFFFFFFFF;

ZVRValue Yes() { return ZVRValue::Bool(true); }
ZVRValue No() { return ZVRValue::Bool(false); }

double StepsPerSecond() { return Number(Call(g_Func_game_get_speed, {Num(0)}), 60); }
double CurrentRoom() { return Number(BuiltinVariable("room"_held), -1); }

void Post(const char* path, const std::string& body) {
    Call(g_Func_http_post_string, {Text(tovarin::core::ServiceAddress() + path), Text(body)});
}

// One file name: no folder part, no climbing, nothing hidden.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.front() != '.';
}

}  // namespace

ZVRValue& ktl_Object_ob_persistent_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue today = Global("today"_held);
    Set(self, "text_in_corner", Text(""));
    Set(self, "clipboard_text", Text(""));
    Set(self, "upload_array", Array({}));
    tovarin::sync::UploadsInFlight(self);  // request id -> entry of each post awaiting its reply
    Set(self, "view_date", today);
    Set(self, "today_last", today);
    SetAlarm(self, 2, 30);  // the first posting of the upload queue
    Set(self, "list_of_tasks_to_get_back_on_track", Array({}));
    Set(self, "list_of_tasks_to_get_back_on_track_first_time", Yes());
    Set(self, "list_of_tasks_to_get_back_on_track_ids", Array({}));
    SetAlarm(self, 6, 15 * StepsPerSecond());  // the first day-change check
    Set(self, "course_id", Num(-4));
    Set(self, "course_file", Text(""));
    Set(self, "window_color", Global("accent"_held));
    Set(self, "window_title", Text(""));
    Set(self, "earliest_course_date", Num(0));
    Set(self, "latest_course_date", Num(0));
    Set(self, "scale_x", Num(1));
    Set(self, "scale_y", Num(1));
    Set(self, "load_course_from_temporary", No());
    Set(self, "new_course", No());
    Set(self, "is_in_library", No());
    Set(self, "course_event_expand", Num(-1));
    Set(self, "days", Num(1));
    Set(self, "view_room", Num(kRoomMonth));
    Set(self, "list_of_downloads", Call(g_Func_ds_list_create, {}));
    Set(self, "list_of_downloads_login", Call(g_Func_ds_list_create, {}));
    Set(self, "downloaded_fully", Num(0));
    Set(self, "download_partials", Num(0));
    Set(self, "max_downloads", Num(0));
    Set(self, "update_id", Num(-4));
    Set(self, "course_name", Text(""));
    Set(self, "course_description", Text(""));
    Set(self, "course_start", today);
    // Whole day numbers: a sum keeps the end a calendar day in every zone.
    constexpr double kCourseDays = 30;
    Set(self, "course_end", Num(Number(today) + kCourseDays));
    Set(self, "course_color", Call(g_Func_make_color_hsv, {Call(g_Func_random, {Num(255)}), Num(185), Num(185)}));
    Set(self, "course_weekdays", Global("weekday_off_default"_held));
    Set(self, "course_start_time", Global("school_start_time_default"_held));
    Set(self, "course_end_time", Global("school_end_time_default"_held));
    Set(self, "days_to_get_back_on_track", Global("days_to_get_back_on_track_default"_held));
    Set(self, "course_assignments_per_day", Num(1));
    Set(self, "schedule_type", Text("automatic"));
    Set(self, "schedule_advanced_data", Call(g_Func_ds_list_create, {}));
    Set(self, "loaded_assignment_generator", Text(""));
    Set(self, "keyboard_visible", No());
    Set(self, "list_of_courses_in_order", Text(""));
    Set(self, "ban_create_new_event", No());
    Set(self, "course_content", Array({}));
    Set(self, "notification_text", Text(""));
    Set(self, "url_link", Text(""));
    // An update note noticed at game start and not shown yet (StateFile.h).
    Set(self, "update_note_pending", No());
    // The print room's picture until a dashboard print takes one: a single
    // white pixel, so the print view never reads undefined sizes.
    const ZVRValue capture = Call(g_Func_buffer_create, {Num(kCapturePixelBytes), Num(kBufferFixed), Num(1)});
    Call(g_Func_buffer_fill, {capture, Num(0), Num(kBufferU32), Num(kOpaqueWhite), Num(kCapturePixelBytes)});
    Set(self, "print_surface_buffer", capture);
    Set(self, "print_surface_buffer_w", Num(1));
    Set(self, "print_surface_buffer_h", Num(1));
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    RunScript(ktl_Script_sc_show_debug_message, self, {Text("!!Shouldn't ever be destroyed!!")});
    return result;
}

// Game Start: the comparison tolerance, the update check, the report of a
// run that failed, then the machine's saved state.
ZVRValue& ktl_Object_ob_persistent_Other_2(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_math_set_epsilon, {Num(0.0001)});
    const std::string key = tovarin::core::ServiceAccessKey();
    Post("/php/update.php?", "action=update_check&version=" + TextOf(Call(g_Func_string, {Global("version"_held)})) +
                                 "&os=" + TextOf(Global("os_name"_held)) + "&key=" + key);
    if (Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text("crash_current.txt")}))) {
        std::string report;
        const ZVRValue handle = Call(g_Func_file_text_open_read, {Text("crash_current.txt")});
        if (Number(handle, -1) >= 0) {
            while (!Truthy(Call(g_Func_file_text_eof, {handle})))
                report += TextOf(Call(g_Func_file_text_readln, {handle}));
            Call(g_Func_file_text_close, {handle});
        }
        Post("/php/error.php?", "action=error&text=" + tovarin::sync::SafeForServer(report) + "&key=" + key);
        RunScript(ktl_Script_sc_file_delete, self, {Text("crash_current.txt")});
    }
    RunScript(ktl_Script_sc_load_state, self);
    return result;
}

// Game End: the account's data of a calendar view, and always the state.
// What these saves and the last edits queued goes up before the program
// ends: left in the queue it would reach the service only at the next
// sign-in, and not at all if the service had a newer copy by then.
ZVRValue& ktl_Object_ob_persistent_Other_3(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double room = CurrentRoom();
    if (room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard) {
        RunScript(ktl_Script_sc_save_calendars, self);
        RunScript(ktl_Script_sc_save_courses, self);
        RunScript(ktl_Script_sc_save_view, self);
    }
    tovarin::sync::SendUploadsBeforeEnd(self);
    tovarin::storage::ReleaseIndexWrites();  // a download cut short still leaves its files indexed
    RunScript(ktl_Script_sc_save_state, self);
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Other_4(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Truthy(Global("dark_mode"_held))) {
        const ZVRValue background = Call(g_Func_layer_background_get_id, {Text("Background")}, self);
        Call(g_Func_layer_background_blend, {background, Global("primary"_held)}, self);
    }
    // Narrow rooms hide the sidebar; only the views' own controls show it again.
    if (Truthy(Global("calendar_course_selector_show"_held)) &&
        Number(BuiltinVariable("room_width"_held, self)) <
            Number(Global("calendar_course_selector_show_room_width"_held)))
        SetGlobal("calendar_course_selector_show", No());

    const double room = CurrentRoom();
    if (room == kRoomDays || room == kRoomMonth || room == kRoomYear) {
        Set(self, "view_room", Num(room));
    } else if (room == kRoomDashboard) {
        Set(self, "view_room", Num(room));
        RunScript(ktl_Script_sc_download_dashboard, self);
    } else if (room == kRoomLogin) {
        SetGlobal("loaded_student_from_teacher", No());
        Set(self, "list_of_tasks_to_get_back_on_track_first_time", Yes());
    }
    RunScript(ktl_Script_sc_rm_arrange_objects, self);
    tovarin::storage::ShowPendingUpdateNote(self);
    tovarin::pickers::ShowStatementAfterRestart(self);

    const ZVRValue accounts = Global("accounts"_held);
    if (Length(accounts) < 1) return result;
    const ZVRValue account = Element(accounts, 0);
    if (Truthy(Element(account, 2)) && room == kRoomDashboard) Call(g_Func_room_goto, {Num(kRoomMonth)}, self);

    // Files the service holds older copies of: the signed-in account's are
    // queued again, in the form the save scripts queue them.
    const ZVRValue outdated = Global("files_outdated_on_server"_held);
    const std::string slash = TextOf(Global("slash"_held));
    const std::string own = TextOf(Element(account, 3)) + slash;
    const std::string password = TextOf(Element(account, 4));
    for (int i = 0; i < Number(Call(g_Func_ds_list_size, {outdated})); ++i) {
        const std::string entry = TextOf(Call(g_Func_ds_list_find_value, {outdated, Num(i)}));
        if (slash.empty() || entry.compare(0, own.size(), own) != 0) continue;
        // The service names these files; only a plain name inside the
        // account folder is sent, anything else is dropped.
        if (PlainFileName(entry.substr(own.size()))) {
            std::string upload = entry;
            upload.insert(entry.find(slash), "(" + password + ")");
            RunScript(ktl_Script_sc_upload, self, {Text(upload)});
        }
        Call(g_Func_ds_list_delete, {outdated, Num(i)});
        --i;
    }
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Other_5(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Instances of the screen being left; the records and controllers persist.
    // A room that ends with the game keeps its screen for the Game End events
    // that follow (the sidebar saves its rows in its own) and takes it along
    // afterwards: taken down here, no Game End of the screen would ever run.
    if (!g_RoomEndsWithGame) {
        std::vector<ZVRValue> leaving;
        constexpr double kAll = -3;
        const int count = int(Number(Call(g_Func_instance_number, {Num(kAll)})));
        for (int i = 0; i < count; ++i) {
            const ZVRValue instance = Call(g_Func_instance_find, {Num(kAll), Num(i)});
            CInstance* target = InstanceOf(instance);
            if (target && !Truthy(BuiltinVariable("persistent"_held, target))) leaving.push_back(instance);
        }
        for (const ZVRValue& instance : leaving) Call(g_Func_instance_destroy, {instance}, self);
    }
    if (CurrentRoom() == kRoomLogin) SetGlobal("loaded_student_from_teacher", No());
    return result;
}

// A click or a drop reached the controller: the ban on new events ends next step.
ZVRValue& ktl_Object_ob_persistent_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetAlarm(self, 3, 1);
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Other_25(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetAlarm(self, 3, 1);
    return result;
}

// Timers.

ZVRValue& ktl_Object_ob_persistent_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue layer = Call(g_Func_layer_get_id, {Text("Background")}, self);
    const ZVRValue background = Call(g_Func_layer_background_get_id, {layer}, self);
    Call(g_Func_layer_background_sprite, {background, Global("screenshot"_held)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Alarm_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    RunScript(ktl_Script_sc_load_account, self);
    RunScript(ktl_Script_sc_load_image, self);
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Alarm_2(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetAlarm(self, 2, 90);
    RunScript(ktl_Script_sc_upload_array, self);
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Alarm_3(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "ban_create_new_event", No());
    return result;
}

// The update question waits, a second at a time, for a calendar view or the
// login room with no other question or message open.
ZVRValue& ktl_Object_ob_persistent_Alarm_9(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double room = CurrentRoom();
    const bool windowOpen = InstanceExists(Num(kObjectWindowQuestion)) || InstanceExists(Num(kObjectWindowStatement));
    const bool askingRoom = room == kRoomLogin || room == kRoomDays || room == kRoomMonth || room == kRoomYear;
    if (windowOpen || !askingRoom) {
        SetAlarm(self, 9, StepsPerSecond());
        return result;
    }
    const ZVRValue question =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowQuestion)}, self);
    Set(self, "update_id", question);
    SetInstanceVariable(question, "title", Text("Tovarin update"));
    SetInstanceVariable(question, "text", Text("An update to Tovarin is available. Would you like to download it?"));
    SetInstanceVariable(question, "type", Text("update"));
    const ZVRValue yes = InstanceVariable(question, "button_0"), no = InstanceVariable(question, "button_1");
    if (InstanceOf(yes)) SetInstanceVariable(yes, "text", Text("Yes"));
    if (InstanceOf(no)) SetInstanceVariable(no, "text", Text("No"));
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Alarm_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "notification_text", Text(""));
    return result;
}

ZVRValue& ktl_Object_ob_persistent_Alarm_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    RunScript(ktl_Script_sc_load_account, self);
    RunScript(ktl_Script_sc_load_image, self);
    return result;
}
