// `ob_persistent_events`, the account data holder: one persistent instance
// per signed-in account. Its Create loads the account's files in a fixed
// order (preferences, imported calendars, courses, calendar events, the
// imported calendars' events, the view); it holds the calendar event store,
// the course date range and the scheduler's free time; its asynchronous
// event installs a freshly downloaded public calendar.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountJson.h"
#include "app/sync/PlacedCourses.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string IdText(const ZVRValue& id) {
    return KIND_OF(&id) == KIND_STRING ? TextOf(id) : TextOf(Call(g_Func_string, {id}));
}

// The course ids of the folder's ".course" files, in index order; only the
// file index is asked, so a course file it does not list is not loaded. A
// file named ".course" alone is what a record that had lost its id (read
// from a file without rows) was saved as: it names no course, and reading
// it would show that course twice.
ZVRValue CourseList(CInstance* self, const std::string& folder) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    const std::string ending = ".course";
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder), Num(0)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self))) {
        if (EndsWith(name, ending) && name.size() > ending.size())
            Call(g_Func_ds_list_add, {list, Text(name.substr(0, name.size() - ending.size()))});
    }
    return list;
}

// The downloaded file a finished request wrote, with its folder, as the
// runtime reports it; true when it is `relative` inside the save area.
bool NamesFile(const std::string& reported, const std::string& relative) {
    return reported == relative || EndsWith(reported, "/" + relative);
}

// A download is a calendar when it opens and its first line (after a byte
// order mark) opens one; an error page or an empty reply is not.
bool HoldsCalendar(const std::string& path) {
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(path)});
    if (Number(handle, -1) < 0) return false;
    const bool empty = Truthy(Call(g_Func_file_text_eof, {handle}));
    std::string first = empty ? std::string() : TextOf(Call(g_Func_file_text_read_string, {handle}));
    Call(g_Func_file_text_close, {handle});
    if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
    return !empty && first.rfind("BEGIN:VCALENDAR", 0) == 0;
}

}  // namespace

ZVRValue& ktl_Object_ob_persistent_events_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = BuiltinVariable("id"_held, self);
    SetInstanceVariable(me, "calendar_types",
                        Array({Array({Text("impactful_events"), Global("impactful_id"_held)}),
                               Array({Text("neutral_events"), Global("neutral_id"_held)})}));
    SetInstanceVariable(me, "calendar_event", Array({}));
    SetInstanceVariable(me, "earliest_course_date", Num(-1));
    SetInstanceVariable(me, "latest_course_date", Num(-1));
    SetInstanceVariable(me, "file", Num(0));
    SetInstanceVariable(me, "time_free_array", Array({}));

    RunScript(ktl_Script_sc_load_preferences, self);
    RunScript(ktl_Script_sc_load_icals, self);

    const std::string folder = TextOf(AccountField(0, 3)) + Slash();
    // Every course file is read now, those a download just placed among them.
    tovarin::sync::ForgetPlacedCourses(FirstInstance(kObjectPersistent));
    const ZVRValue courses = CourseList(self, folder);
    RunScript(ktl_Script_sc_load_courses, self, {courses});
    Call(g_Func_ds_list_destroy, {courses});

    RunScript(ktl_Script_sc_load_calendars, self);

    ForEachInstance(kObjectCalendar, [&](const ZVRValue& calendar) {
        if (!Truthy(InstanceVariable(calendar, "google"))) return;
        // An id that would lead out of the account folder names no file of it.
        std::string path;
        if (AccountFilePath(self, IdText(InstanceVariable(calendar, "unique_id")) + ".ics", &path))
            RunScript(ktl_Script_sc_ical_load, self, {Text(path), calendar});
    });

    SetInstanceVariable(me, "uninitiated", ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_load_view, self);
    return result;
}

// A finished public-calendar download. It replaces the calendar's file and
// events only when the service answered with a calendar; the calendar is
// the one whose file the download was written to, whatever has happened
// to the list of imported calendars since it started.
ZVRValue& ktl_Object_ob_persistent_events_Other_62(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = BuiltinVariable("id"_held, self);
    const ZVRValue reply = BuiltinVariable("async_load"_held, self);
    const ZVRValue requests = InstanceVariable(me, "file");
    const int count = int(Number(RunScript(ktl_Script_sc_array_length, self, {requests}), 0));
    const ZVRValue id = Call(g_Func_ds_map_find_value, {reply, Text("id")});
    for (int i = 0; i < count; ++i) {
        double wanted = 0, got = 0;
        if (!NumberOf(Element(requests, i), &wanted) || !NumberOf(id, &got) || wanted != got) continue;
        if (Number(Call(g_Func_ds_map_find_value, {reply, Text("status")}), -1) != 0) continue;
        if (Number(Call(g_Func_ds_map_find_value, {reply, Text("http_status")}), 0) != 200) continue;
        const std::string written = TextOf(Call(g_Func_ds_map_find_value, {reply, Text("result")}));

        const ZVRValue calendars = Global("google_id"_held);
        for (int c = 0; c < Length(calendars); ++c) {
            const ZVRValue calendar = Element(calendars, c);
            const std::string uid = IdText(InstanceVariable(calendar, "unique_id"));
            std::string base;
            if (!StaysInside(uid) || !AccountFilePath(self, uid, &base) || !NamesFile(written, base + "_new.ics"))
                continue;
            if (!HoldsCalendar(base + "_new.ics")) break;
            // The rename replaces the old file, so a failed rename keeps it.
            if (!Truthy(RunScript(ktl_Script_sc_file_rename, self, {Text(base + "_new.ics"), Text(base + ".ics")})))
                break;
            RunScript(ktl_Script_sc_delete_calendar_events, self, {calendar});
            RunScript(ktl_Script_sc_ical_load, self, {Text(base + ".ics"), calendar});
            RunScript(ktl_Script_sc_save_icals, self);
            break;
        }
    }
    return result;
}
