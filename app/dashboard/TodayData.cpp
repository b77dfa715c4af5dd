// The dashboard's day data (`sc_dashboard_today_data`), run on the "today"
// panel: for every person shown in the sidebar whose folder is indexed, a
// settings row (breaks, weekdays off, school start and end) from the
// person's own preferences file, and a today row for each course-work item
// planned on the shown day and each calendar or imported calendar event
// covering it, read straight from the person's stored files.
//
// Invariants: every call rebuilds `today_array` and `settings_array` from
// the files; the record list of each today row (element 5) is made here,
// belongs to `today_array` and is destroyed by the next call (or by the
// panel's end); the lists and maps decoded from files never outlive the
// call. Course-work rows always carry at least one task name and flag.
// Rows come person by person in sidebar order; within a person course
// files first, then calendar and ".ics" files, each in index order. A
// course file without "settings" ends the pass, keeping the rows so far.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/dashboard/TodayFileCache.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/IcalReader.h"
#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using namespace tovarin::dashboard;

namespace {

constexpr int kRecordElement = 5;
constexpr int kStartEntry = 7, kEndEntry = 8;
constexpr int kProgressValue = 5, kTasksValue = 10, kPlannedDayValue = 11;
constexpr int kFileAttribute = 0;
constexpr double kBufferString = 11;

enum Kind { kCourseWork = 0, kCalendarEvent = 1, kImportedEvent = 2 };

bool EndsWith(const std::string& text, const char* ending) {
    const std::string e(ending);
    return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

void Append(ZVRValue& array, const ZVRValue& value) { SetElement(array, Length(array), value); }

ZVRValue CopyArray(const ZVRValue& source) {
    ZVRValue copy = Array({});
    for (int k = 0; k < Length(source); ++k) Append(copy, Element(source, k));
    return copy;
}

struct Person {
    int index = 0;
    ZVRValue color;
    std::string folder;  // ends with the separator
};

struct Pass {
    CInstance* self;
    double day;
    ZVRValue knownColors;
    ZVRValue today = Array({});
    ZVRValue settings = Array({});
    bool ended = false;
};

// The colour of the first known pair whose key passes the test, else the fallback.
template <typename F>
ZVRValue KnownColor(const Pass& pass, const ZVRValue& fallback, F matches) {
    for (int r = 0; r < Length(pass.knownColors); ++r) {
        const ZVRValue row = Element(pass.knownColors, r);
        if (matches(TextOf(Element(row, 0)))) return Element(row, 1);
    }
    return fallback;
}

std::string FolderOf(const std::string& path, const std::string& slash) {
    const size_t cut = path.rfind(slash);
    return cut == std::string::npos ? "" : path.substr(0, cut + slash.size());
}

// A list text read into a new list (empty when the text is none).
ZVRValue ReadList(const ZVRValue& text) {
    const ZVRValue list = NewList();
    if (IsText(text)) Call(g_Func_ds_list_read, {list, text});
    return list;
}

bool IsTrue(const ZVRValue& value) {
    double n = 0;
    return NumberOf(value, &n) && n == 1;
}

ZVRValue CopyList(const ZVRValue& source) {
    const ZVRValue copy = NewList();
    Call(g_Func_ds_list_copy, {copy, source});
    return copy;
}

ZVRValue SettingsRow(CInstance* self, const Person& person) {
    ZVRValue breaks = CopyArray(Global("breaks"_held));
    ZVRValue weekdays = CopyArray(Global("weekday_off_default"_held));
    ZVRValue start = Global("school_start_time_default"_held), end = Global("school_end_time_default"_held);
    std::string line;
    const std::string path = person.folder + "preferences.info";
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) {
        breaks = Array({});
    } else if (ReadStoredFile(path, &line)) {
        const ZVRValue map = DecodeJson(tovarin::shared::decipher(tovarin::sync::SafeForServerReverse(line)));
        if (Number(map, kNoMap) != kNoMap) {
            if (MemberIsList(map, "time")) {
                const ZVRValue time = Member(map, "time");
                for (int k = 0; k < kDaysPerWeek; ++k) SetElement(weekdays, k, ListItem(time, k));
                start = ListItem(time, kStartEntry);
                end = ListItem(time, kEndEntry);
            }
            if (MemberIsList(map, "breaks")) {
                const ZVRValue stored = Member(map, "breaks");
                breaks = Array({});
                for (int k = 0; k < ListSize(stored); ++k) Append(breaks, ListItem(stored, k));
            }
            DestroyMap(map);
        }
    }
    return Array({Num(person.index), breaks, weekdays, start, end});
}

void ReadCourse(Pass& pass, const Person& person, const std::string& path) {
    std::string line;
    if (!ReadStoredFile(path, &line)) return;
    // A text that is no JSON object is skipped, not read as a file without "settings".
    const ZVRValue map = DecodeJsonObject(line);
    if (Number(map, kNoMap) == kNoMap) return;
    if (!MemberIsMap(map, "settings")) {
        DestroyMap(map);
        pass.ended = true;
        return;
    }
    const ZVRValue settings = Member(map, "settings");
    // The file is the student's: a "main" of another shape gives no name,
    // as a number there would name some unrelated list.
    const std::string name = tovarin::sync::SafeForServerReverse(
        MemberIsList(settings, "main") ? TextOf(ListItem(Member(settings, "main"), 0)) : std::string());
    const ZVRValue color = KnownColor(pass, person.color, [&](const std::string& key) { return key == path; });
    if (MemberIsMap(map, "content")) {
        const ZVRValue content = Member(map, "content");
        const int count = int(Number(Call(g_Func_ds_map_size, {content})));
        for (int c = 0; c < count; ++c) {
            const std::string key = std::to_string(c);
            if (!MemberIsList(content, key)) continue;
            const ZVRValue row = Member(content, key);
            double planned = 0;
            if (!NumberOf(ListItem(row, kPlannedDayValue), &planned) || planned != pass.day) continue;
            const ZVRValue tasks = ReadList(ListItem(row, kTasksValue));
            const ZVRValue progress = ReadList(ListItem(row, kProgressValue));
            ZVRValue names = Array({}), done = Array({});
            const int taskCount = ListSize(tasks);
            if (taskCount == 0) {
                Append(names, Text("Completed"));
                Append(done, Bool(IsTrue(ListItem(progress, 0))));
            }
            for (int k = 0; k < taskCount; ++k) {
                Append(names, Text(tovarin::sync::SafeForServerReverse(TextOf(ListItem(tasks, k)))));
                Append(done, Bool(IsTrue(ListItem(progress, k))));
            }
            Call(g_Func_ds_list_destroy, {tasks});
            Call(g_Func_ds_list_destroy, {progress});
            Append(pass.today, Array({Num(person.index), Text(path), Text(name), color, Num(kCourseWork), CopyList(row),
                                      names, done}));
        }
    }
    DestroyMap(map);
}

// A ".events" file read straight from its decoded map, for files the
// cache cannot keep.
void ReadCalendarUncached(Pass& pass, const Person& person, const std::string& path, const std::string& line,
                          const std::vector<std::string>& groups, const std::string& slash) {
    const ZVRValue map = DecodeJson(line);
    if (Number(map, kNoMap) == kNoMap) return;
    const std::string folder = FolderOf(path, slash);
    for (const std::string& group : groups) {
        if (group.empty() || !MemberIsMap(map, group)) continue;
        const ZVRValue events = Member(map, group);
        const int count = int(Number(Call(g_Func_ds_map_size, {events})));
        for (int e = 0; e < count; ++e) {
            const std::string key = std::to_string(e);
            if (!MemberIsList(events, key)) continue;
            const ZVRValue row = Member(events, key);
            double from = 0, to = 0;
            if (!NumberOf(ListItem(row, 0), &from) || !NumberOf(ListItem(row, 1), &to)) continue;
            if (from > pass.day || to < pass.day) continue;
            const ZVRValue color = KnownColor(pass, Global("accent"_held),
                                              [&](const std::string& k) { return k + "_events" == folder + group; });
            Append(pass.today,
                   Array({Num(person.index), Text(path), Text(group), color, Num(kCalendarEvent), CopyList(row)}));
        }
    }
    DestroyMap(map);
}

// The file decoded into native rows for the groups asked; false when a row
// holds a value no cache entry may keep.
bool KeepCalendar(const ZVRValue& map, const std::vector<std::string>& groups, KeptCalendar* kept) {
    for (const std::string& group : groups) {
        KeptCalendar::Group& g = kept->groups.emplace_back();
        if (group.empty() || !MemberIsMap(map, group)) continue;
        g.present = true;
        const ZVRValue events = Member(map, group);
        const int count = int(Number(Call(g_Func_ds_map_size, {events})));
        for (int e = 0; e < count; ++e) {
            const std::string key = std::to_string(e);
            if (!MemberIsList(events, key)) continue;
            KeptCalendarRow& row = g.rows.emplace_back();
            if (!KeepList(Member(events, key), &row.values)) return false;
            if (row.values.size() > 0) row.hasFrom = NumberOf(MadeValue(row.values[0]), &row.from);
            if (row.values.size() > 1) row.hasTo = NumberOf(MadeValue(row.values[1]), &row.to);
        }
    }
    return true;
}

// Reads a ".events" file through the cache: decoded again only when its
// text (or the calendar groups) changed since the last pass.
void ReadCalendar(Pass& pass, const Person& person, const std::string& path, const std::string& slash) {
    std::string line;
    if (!ReadStoredFile(path, &line)) return;
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    const ZVRValue types = InstanceOf(holder) ? InstanceVariable(holder, "calendar_types") : Array({});
    std::vector<std::string> groups;
    std::string key = line;
    for (int t = 0; t < 2; ++t) {
        groups.push_back(TextOf(Element(Element(types, t), 0)));
        key += '\0' + groups.back();
    }
    const KeptCalendar* kept = CalendarCache().Find(path, key);
    if (!kept) {
        KeptCalendar fresh;
        const ZVRValue map = DecodeJson(line);
        if (Number(map, kNoMap) == kNoMap) return;
        const bool keepable = KeepCalendar(map, groups, &fresh);
        DestroyMap(map);
        if (!keepable) {
            // Rows with nested values are copied from the decoded file as they stand.
            CalendarCache().Forget(path);
            ReadCalendarUncached(pass, person, path, line, groups, slash);
            return;
        }
        kept = CalendarCache().Store(path, std::move(key), std::move(fresh));
    }
    const std::string folder = FolderOf(path, slash);
    for (size_t t = 0; t < groups.size(); ++t) {
        const std::string& group = groups[t];
        if (!kept->groups[t].present) continue;
        for (const KeptCalendarRow& row : kept->groups[t].rows) {
            if (!row.hasFrom || !row.hasTo || row.from > pass.day || row.to < pass.day) continue;
            const ZVRValue color = KnownColor(pass, Global("accent"_held),
                                              [&](const std::string& k) { return k + "_events" == folder + group; });
            const ZVRValue record = NewList();
            for (const KeptValue& v : row.values) ListAdd(record, MadeValue(v));
            Append(pass.today, Array({Num(person.index), Text(path), Text(group), color, Num(kCalendarEvent), record}));
        }
    }
}

// The whole file as one text, read in one go.
std::string WholeText(const std::string& path) {
    const ZVRValue buffer = Call(g_Func_buffer_load, {Text(path)});
    if (Number(buffer, -1) < 0) return "";
    std::string text;
    if (Number(Call(g_Func_buffer_get_size, {buffer})) > 0)
        text = TextOf(Call(g_Func_buffer_read, {buffer, Num(kBufferString)}));
    Call(g_Func_buffer_delete, {buffer});
    return text;
}

// What the reader hands out for the text, in its order.
KeptIcal KeepIcal(const std::string& text) {
    KeptIcal kept;
    std::string calendar;
    tovarin::sync::IcalVisitor visitor;
    visitor.calendarName = [&](const std::string& name) { calendar = name; };
    visitor.badValue = [&](const std::string& line, size_t) {
        KeptIcal::Item& item = kept.items.emplace_back();
        item.kind = KeptIcal::Item::Kind::BadValue;
        item.badLine = line;
    };
    visitor.event = [&](const tovarin::sync::IcalEvent& e) {
        KeptIcal::Item& item = kept.items.emplace_back();
        item.calendar = calendar;
        item.event = e;
    };
    tovarin::sync::ReadIcal(text, visitor);
    return kept;
}

// Reads an ".ics" file through the cache: read again only when its text or
// the time zone (local times depend on it) changed since the last pass. A
// bad value is reported on every pass, as reading the file would.
void ReadImported(Pass& pass, const Person& person, const std::string& path, const std::string& slash) {
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, pass.self, {Text(path)}))) return;
    const std::string folder = FolderOf(path, slash);
    std::string text = WholeText(path);
    const char* zone = std::getenv("TZ");
    // Series are laid out over the span around today: a new day reads again.
    const std::string key = text + '\0' + (zone ? "=" + std::string(zone) : std::string()) + '\0' +
                            std::to_string(tovarin::core::TodayDayNumber());
    const KeptIcal* kept = IcalCache().Find(path, key);
    if (!kept) kept = IcalCache().Store(path, key, KeepIcal(text));
    for (const KeptIcal::Item& item : kept->items) {
        if (item.kind == KeptIcal::Item::Kind::BadValue) {
            RunScript(ktl_Script_sc_corrupt, pass.self, {Text(path + ": " + item.badLine)});
            continue;
        }
        const tovarin::sync::IcalEvent& e = item.event;
        if (e.startDate > pass.day || e.endDate < pass.day) continue;
        const std::string& calendar = item.calendar;
        const ZVRValue color = KnownColor(pass, Global("accent"_held), [&](const std::string& k) {
            return k == folder + "g_" + calendar || k == folder + calendar;
        });
        const ZVRValue record = NewList({Num(e.startDate), Num(e.endDate), Num(e.startMinute), Num(e.endMinute),
                                         Text(e.summary), Text(e.description)});
        Append(pass.today, Array({Num(person.index), Text(path), Text(calendar), color, Num(kImportedEvent), record}));
    }
}

// The person's files: course files first, then calendars and imported
// calendars, each in index order.
std::vector<std::string> PersonFiles(CInstance* self, const std::string& folder) {
    std::vector<std::string> names;
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder), Num(kFileAttribute)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self)))
        names.push_back(name);
    std::vector<std::string> files;
    for (const std::string& n : names)
        if (EndsWith(n, ".course")) files.push_back(folder + n);
    for (const std::string& n : names)
        if (EndsWith(n, ".events") || EndsWith(n, ".ics")) files.push_back(folder + n);
    return files;
}

void ReadPerson(Pass& pass, const Person& person, const std::string& slash) {
    Append(pass.settings, SettingsRow(pass.self, person));
    for (const std::string& path : PersonFiles(pass.self, person.folder)) {
        if (EndsWith(path, ".course"))
            ReadCourse(pass, person, path);
        else if (EndsWith(path, ".events"))
            ReadCalendar(pass, person, path, slash);
        else
            ReadImported(pass, person, path, slash);
        if (pass.ended) return;
    }
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dashboard_today_data) {
    (void)other, (void)argc, (void)args;
    const ZVRValue old = InstanceVariable(Me(self), "today_array");
    for (int r = 0; r < Length(old); ++r) Call(g_Func_ds_list_destroy, {Element(Element(old, r), kRecordElement)});
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    Pass pass{self, dashboard ? Number(InstanceVariable(Me(dashboard), "date_showing")) : 0,
              dashboard ? InstanceVariable(Me(dashboard), "known_colors") : Array({})};
    const std::string slash = Slash();
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    const int rows = int(Number(RunScript(ktl_Script_sc_array_length, self, {list})));
    for (int i = 0; i < rows && !pass.ended; ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (!InstanceOf(record) || !Truthy(InstanceVariable(record, "show"))) continue;
        const ZVRValue username = InstanceVariable(record, "username");
        if (!Truthy(RunScript(ktl_Script_sc_directory_exists, self, {username}))) continue;
        ReadPerson(pass, Person{i, InstanceVariable(record, "color"), TextOf(username) + slash}, slash);
    }
    Set(self, "today_array", pass.today);
    Set(self, "settings_array", pass.settings);
    CalendarCache().DropUnused();
    IcalCache().DropUnused();
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dashboard_today_data)
