// Importing a calendar's ".ics" file: every event block becomes a row of the
// calendar event store for that calendar (never saved to the account's own
// calendar file), and the calendar takes the file's display name. The
// reader knows only the event block's start, end, title and description;
// everything else is skipped line by line.
#include <cstdlib>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectSelector = 6;
constexpr int kLastMinute = 1439;

bool Begins(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int Field(const std::string& text, size_t from, size_t count) { return std::atoi(text.substr(from, count).c_str()); }

// The date (a whole day number) and minutes of a DTSTART or DTEND line; the
// property's parameters and the value's zone are not read. A value without
// its digits in place is passed over.
bool ParseMoment(const std::string& line, double* date, double* minutes) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string value = line.substr(colon + 1);
    if (!Digits(value, 0, 8)) return false;
    *date = tovarin::core::LocalDayNumber({Field(value, 0, 4), Field(value, 4, 2), Field(value, 6, 2)});
    *minutes = 0;
    if (value.find('T') != std::string::npos) {
        if (!Digits(value, 9, 4)) return false;
        *minutes = Field(value, 9, 2) * 60 + Field(value, 11, 2);
    }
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

// One event block, entered on its "BEGIN:VEVENT" line.
ZVRValue ReadEvent(const Reader& file, const ZVRValue& calendar) {
    double startDate = 0, endDate = 0, startTime = 0, endTime = 0;
    std::string title, description;
    file.Next();
    std::string line = file.Line();
    while (line != "END:VEVENT" && !file.End()) {
        if (Begins(line, "DTSTART"))
            ParseMoment(line, &startDate, &startTime);
        else if (Begins(line, "DTEND"))
            ParseMoment(line, &endDate, &endTime);
        else if (Begins(line, "DESCRIPTION:"))
            description = ReplaceAll(line.substr(12), "\\n", "\n");
        else if (Begins(line, "SUMMARY:"))
            title = line.substr(8);
        file.Next();
        line = file.Line();
    }
    // An all-day event ends at midnight of the day after its last.
    if (endTime == 0 && endDate > startDate) {
        endDate -= 1;
        endTime = kLastMinute;
    }
    return Array({Num(startDate), Num(endDate), Num(startTime), Num(endTime), Text(title), Text(description), calendar,
                  ZVRValue::Bool(false), ZVRValue::Bool(false)});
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

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ical_load) {
    (void)other;
    const ZVRValue path = Argument(argc, args, 0), calendar = Argument(argc, args, 1);
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {path}))) return result;
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    const Reader file{Call(g_Func_file_text_open_read, {path})};
    if (!InstanceOf(holder) || Number(file.handle, -1) < 0) return result;
    ZVRValue store = InstanceVariable(holder, "calendar_event");
    if (KIND_OF(&store) != KIND_ARRAY) store = Array({});
    int row = Length(store);
    while (!file.End()) {
        const std::string line = file.Line();
        if (line == "BEGIN:VEVENT")
            SetElement(store, row++, ReadEvent(file, calendar));
        else if (Begins(line, "X-WR-CALNAME:"))
            Rename(calendar, line.substr(13));
        file.Next();
    }
    Call(g_Func_file_text_close, {file.handle});
    SetInstanceVariable(holder, "calendar_event", store);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ical_load)
