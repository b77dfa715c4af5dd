// Publishing the account's shared calendar: the events of every shared
// calendar and the planned items of every shared course, as one iCalendar
// text posted to the public-calendar service under an id made from the
// account name. The whole text is rebuilt and posted on every call; nothing
// of it is kept. Lines end with a single line feed and are never folded, no
// UID, DTSTAMP or zone block is written, and the text ends with
// "END:VCALENDAR" and no line feed. Every line break of a text value is
// written as the backslash-n pair, so no value can start a property of its
// own; other characters are written as they are.
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/PublishedCalendar.h"
#include "app/sync/SyncStamp.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"

using namespace tovarin::rt;

namespace {

constexpr const char* kEndpoint = "/public_calendars.php?";
constexpr const char* kHeader =
    "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Quillon/KTL Calendar//EN\nCALSCALE:GREGORIAN\nMETHOD:PUBLISH\n";
constexpr const char* kFooter = "END:VCALENDAR";
constexpr double kDeletedEvent = -1;
constexpr int kUtc = 1, kLocal = 0;
constexpr int kTasksColumn = 10;

// Columns of an event store row.
enum Column { kStartDate, kEndDate, kStartTime, kEndTime, kTitle, kDescription, kCalendar };

// Data the export must read is not there (no account data loaded, or an
// event row whose calendar record is gone): the export ends without a post,
// as a failed read of the store or of the record's flag would end it.
struct NothingToPublish {};

// Each line break (LF, CR LF or a lone CR, all of which end a line for a
// reader) as the two characters backslash and n.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (text[i] == '\n') {
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TwoDigits(double value) {
    const std::string text = TextOf(Call(g_Func_string, {Num(value)}));
    return text.size() == 1 ? "0" + text : text;
}

std::string IcalDate(double year, double month, double day, double hour, double minute, double second) {
    const ZVRValue moment =
        Call(g_Func_date_create_datetime, {Num(year), Num(month), Num(day), Num(hour), Num(minute), Num(second)});
    Call(g_Func_date_set_timezone, {Num(kUtc)});
    const double parts[6] = {
        Number(Call(g_Func_date_get_year, {moment})),   Number(Call(g_Func_date_get_month, {moment})),
        Number(Call(g_Func_date_get_day, {moment})),    Number(Call(g_Func_date_get_hour, {moment})),
        Number(Call(g_Func_date_get_minute, {moment})), Number(Call(g_Func_date_get_second, {moment}))};
    Call(g_Func_date_set_timezone, {Num(kLocal)});
    return TextOf(Call(g_Func_string, {Num(parts[0])})) + TwoDigits(parts[1]) + TwoDigits(parts[2]) + "T" +
           TwoDigits(parts[3]) + TwoDigits(parts[4]) + TwoDigits(parts[5]) + "Z";
}

// A stored date (a calendar day) and a time of day (minutes) in the
// published form: that clock time on that date in this zone.
std::string Moment(const ZVRValue& date, const ZVRValue& minutes) {
    const double whole = std::trunc(Number(minutes));
    const tovarin::core::LocalDate day = tovarin::core::LocalDateOf(Number(date));
    return IcalDate(day.year, day.month, day.day, std::trunc(whole / 60), std::fmod(whole, 60), 0);
}

void AppendBlock(std::string& text, const std::string& summary, const std::string& description,
                 const std::string& start, const std::string& end, const std::string& category) {
    text += "BEGIN:VEVENT\nSUMMARY:" + OneLine(summary) + "\nDESCRIPTION:" + OneLine(description) +
            "\nDTSTART:" + start + "\nDTEND:" + end + "\nCATEGORIES:" + OneLine(category) +
            "\nSTATUS:CONFIRMED\nEND:VEVENT\n";
}

// A text value as written; a number as `string` writes it; nothing else
// (a missing column) is text.
std::string AsText(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_STRING) return TextOf(value);
    double number = 0;
    return NumberOf(value, &number) ? TextOf(Call(g_Func_string, {value})) : std::string();
}

void AppendEvents(std::string& text) {
    const ZVRValue holder = Call(g_Func_instance_find, {Num(kObjectPersistentEvents), Num(0)});
    // Without the holder every event would be missing from the text, and the
    // post would empty the calendar its subscribers see.
    if (!InstanceOf(holder)) throw NothingToPublish{};
    const ZVRValue store = InstanceVariable(holder, "calendar_event");
    for (int i = 0; i < Length(store); ++i) {
        const ZVRValue row = Element(store, i);
        const ZVRValue calendar = Element(row, kCalendar);
        if (!InstanceOf(calendar)) throw NothingToPublish{};
        if (!Truthy(InstanceVariable(calendar, "share"))) continue;
        if (Number(Element(row, kStartDate)) == kDeletedEvent) continue;
        AppendBlock(text, AsText(Element(row, kTitle)), AsText(Element(row, kDescription)),
                    Moment(Element(row, kStartDate), Element(row, kStartTime)),
                    Moment(Element(row, kEndDate), Element(row, kEndTime)), AsText(InstanceVariable(calendar, "name")));
    }
}

// A planned date: a date-time number the scheduler wrote, not a gap (-1,
// undefined) left for an item it did not place.
bool PlannedDate(const ZVRValue& date) {
    double value = 0;
    return KIND_OF(&date) != KIND_BOOL && NumberOf(date, &value) && std::isfinite(value) && value > 0;
}

// The item's description with its non-empty tasks listed below it.
std::string WithTasks(std::string description, const ZVRValue& tasksText, const ZVRValue& tasks) {
    Call(g_Func_ds_list_clear, {tasks});
    if (KIND_OF(&tasksText) == KIND_STRING) Call(g_Func_ds_list_read, {tasks, tasksText});
    const int count = int(Number(Call(g_Func_ds_list_size, {tasks})));
    for (int j = 0; j < count; ++j) {
        const std::string task = AsText(Call(g_Func_ds_list_find_value, {tasks, Num(j)}));
        if (task.empty()) continue;
        if (j == 0) {
            if (!description.empty()) description += "\n\n";
            description += "Tasks:";
        }
        description += "\n - " + task;
    }
    return description;
}

void AppendCourses(std::string& text, const ZVRValue& tasks) {
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
        if (!Truthy(InstanceVariable(course, "share"))) return;
        const ZVRValue dates = InstanceVariable(course, "course_ai_dates");
        if (KIND_OF(&dates) != KIND_ARRAY) return;
        const ZVRValue content = InstanceVariable(course, "course_content");
        const ZVRValue starts = InstanceVariable(course, "start_times");
        const ZVRValue ends = InstanceVariable(course, "end_times");
        const std::string category = AsText(InstanceVariable(course, "course_name"));
        for (int i = 0; i < Length(dates); ++i) {
            const ZVRValue date = Element(dates, i);
            if (!PlannedDate(date)) continue;
            const ZVRValue item = Element(content, i);
            const std::string description = WithTasks(AsText(Element(item, 1)), Element(item, kTasksColumn), tasks);
            AppendBlock(text, AsText(Element(item, 0)), description, Moment(date, Element(starts, i)),
                        Moment(date, Element(ends, i)), category);
        }
    });
}

}  // namespace

namespace tovarin::sync {

// The published calendar's text, built from the shared data as it is now;
// false when no account data is loaded or an event's calendar record is gone.
bool BuildPublishedCalendar(std::string* text) {
    const ZVRValue tasks = Call(g_Func_ds_list_create, {});
    *text = kHeader;
    bool built = true;
    try {
        AppendEvents(*text);
        AppendCourses(*text, tasks);
        *text += kFooter;
    } catch (const NothingToPublish&) {
        built = false;
    }
    Call(g_Func_ds_list_destroy, {tasks});
    return built;
}

}  // namespace tovarin::sync

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_date_to_ical_format) {
    (void)self, (void)other;
    double parts[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) parts[i] = Number(Argument(argc, args, i));
    return Return(result, Text(IcalDate(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5])));
}
TOVARIN_GLOBAL_SCRIPT(sc_date_to_ical_format)

// The whole export runs under one guard: a script error of any step ends it
// with the context stack put back, nothing reported and nothing posted.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ical_save_to_cloud) {
    (void)other, (void)argc, (void)args;
    const int32_t depth = g_ContextStackTop;
    const std::vector<ZVObjectBase*> entries(g_ContextStack, g_ContextStack + (depth > 0 ? depth : 0));
    try {
        std::string text;
        if (!tovarin::sync::BuildPublishedCalendar(&text)) return result;
        // Without a signed-in account there is no one to publish for.
        const std::string account = TextOf(Element(Element(Global("accounts"_held), 0), 3));
        if (account.empty()) return result;
        const std::string userId =
            TextOf(Call(g_Func_string_lettersdigits, {Call(g_Func_base64_encode, {Text(account)})}));
        const std::string body = "action=upload_calendar&user_id=" + userId +
                                 "&calendar_content=" + tovarin::sync::SafeForServer(text) +
                                 "&key=" + tovarin::core::ServiceAccessKey();
        Call(g_Func_http_post_string, {Text(tovarin::core::PublicCalendarAddress() + kEndpoint), Text(body)}, self);
    } catch (const ZVKTLException&) {
        for (size_t i = 0; i < entries.size(); ++i) g_ContextStack[i] = entries[i];
        g_ContextStackTop = depth;
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ical_save_to_cloud)
