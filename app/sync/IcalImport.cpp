// Importing a calendar's ".ics" file: every event block becomes a row of the
// calendar event store for that calendar (never saved to the account's own
// calendar file), and the calendar takes the file's display name. The
// reader knows only the event block's start, end, title and description,
// and the calendar's zone name, whose fixed offset shifts every timed value
// read after it; everything else is skipped line by line. Lines match by
// prefix at their first character, case counts, nothing is trimmed.
// After the file, the open calendar view is refreshed.
#include <cstdlib>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "app/sync/TimeZones.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectSelector = 6;
constexpr int kObjectDaysTop = 28;
constexpr int kObjectMonth = 51;
constexpr int kObjectYear = 75;
constexpr int kUserLayout = 0;
constexpr int kLastMinute = 1439;
constexpr int kMinutesPerDay = 1440;
constexpr size_t kCalendarNameStart = 13;  // "X-WR-CALNAME:"
constexpr size_t kZoneNameStart = 14;      // "X-WR-TIMEZONE:"
constexpr size_t kDescriptionStart = 12;   // "DESCRIPTION:"
constexpr size_t kSummaryStart = 8;        // "SUMMARY:"

// The row's columns.
enum Column { kStartDate, kEndDate, kStartTime, kEndTime, kTitle, kDescription };

bool Begins(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int Field(const std::string& text, size_t from, size_t count) { return std::atoi(text.substr(from, count).c_str()); }

// The date (a whole day number) and minutes of a DTSTART or DTEND line; the
// property's parameters and the value's own zone are not read: the zone
// offset of the file (0 without one) shifts a timed value, rolling the date
// over midnight. A value without its digits in place is passed over whole.
bool ParseMoment(const std::string& line, int offset, double* date, double* minutes) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string value = line.substr(colon + 1);
    if (!Digits(value, 0, 8)) return false;
    double day = tovarin::core::LocalDayNumber({Field(value, 0, 4), Field(value, 4, 2), Field(value, 6, 2)});
    double time = 0;
    if (value.find('T') != std::string::npos) {
        if (!Digits(value, 9, 4)) return false;
        time = Field(value, 9, 2) * 60 + Field(value, 11, 2);
        if (offset != 0) {
            time += offset;
            if (time < 0) {
                time += kMinutesPerDay;
                day -= 1;
            } else if (time > kLastMinute) {
                time -= kMinutesPerDay;
                day += 1;
            }
        }
    }
    *date = day;
    *minutes = time;
    return true;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct Reader {
    ZVRValue handle;
    bool End() const { return Truthy(Call(g_Func_file_text_eof, {handle})); }
    std::string Line() const { return TextOf(Call(g_Func_file_text_read_string, {handle})); }
    void Next() const { Call(g_Func_file_text_readln, {handle}); }
};

// One event block, entered on its "BEGIN:VEVENT" line: row `row` of the
// store is written in full first, then filled as the block is read.
void ReadEvent(const Reader& file, ZVRValue& store, int row, const ZVRValue& calendar, int offset) {
    SetElement(store, row,
               Array({Num(0), Num(0), Num(0), Num(0), Text(""), Text(""), calendar, ZVRValue::Bool(false),
                      ZVRValue::Bool(false)}));
    double startDate = 0, endDate = 0, startTime = 0, endTime = 0;
    std::string title, description;
    file.Next();
    std::string line = file.Line();
    while (line != "END:VEVENT" && !file.End()) {
        if (Begins(line, "DTSTART"))
            ParseMoment(line, offset, &startDate, &startTime);
        else if (Begins(line, "DTEND"))
            ParseMoment(line, offset, &endDate, &endTime);
        else if (Begins(line, "DESCRIPTION:"))
            description = ReplaceAll(line.substr(kDescriptionStart), "\\n", "\n");
        else if (Begins(line, "SUMMARY:"))
            title = line.substr(kSummaryStart);
        // "RRULE:" and every other line: no recurrence is expanded, so a
        // repeating event stays one row for its own start and end.
        file.Next();
        line = file.Line();
    }
    // An all-day event ends at midnight of the day after its last.
    if (endTime == 0 && endDate > startDate) {
        endDate -= 1;
        endTime = kLastMinute;
    }
    ZVRValue filled = Element(store, row);
    SetElement(filled, kStartDate, Num(startDate));
    SetElement(filled, kEndDate, Num(endDate));
    SetElement(filled, kStartTime, Num(startTime));
    SetElement(filled, kEndTime, Num(endTime));
    SetElement(filled, kTitle, Text(title));
    SetElement(filled, kDescription, Text(description));
    SetElement(store, row, filled);
}

void Rename(const ZVRValue& calendar, const std::string& name) {
    SetInstanceVariable(calendar, "name", Text(name));
    double id = -1;
    NumberOf(calendar, &id);
    ForEachInstance(kObjectSelector, [&](const ZVRValue& selector) {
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
    const double room = Number(BuiltinVariable("room", self), -1);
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
    const Reader file{Call(g_Func_file_text_open_read, {path})};
    if (Number(file.handle, -1) < 0) return result;
    if (!InstanceOf(holder)) {
        Call(g_Func_file_text_close, {file.handle});
        return result;
    }
    ZVRValue store = InstanceVariable(holder, "calendar_event");
    if (KIND_OF(&store) != KIND_ARRAY) store = Array({});
    int row = Length(store);
    int offset = 0;
    while (!file.End()) {
        const std::string line = file.Line();
        if (line == "BEGIN:VEVENT")
            ReadEvent(file, store, row++, calendar, offset);
        else if (Begins(line, "X-WR-CALNAME:"))
            Rename(calendar, line.substr(kCalendarNameStart));
        else if (Begins(line, "X-WR-TIMEZONE:"))
            offset = tovarin::sync::ZoneOffsetMinutes(line.substr(kZoneNameStart));
        file.Next();
    }
    Call(g_Func_file_text_close, {file.handle});
    SetInstanceVariable(holder, "calendar_event", store);
    RefreshView(self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ical_load)
