// Texts bound for the web service: the escaping of the four characters a
// form body reserves, the sync stamp of stored files, and the upload queue.
#include <ctime>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {

struct Escape {
    const char* plain;
    const char* escaped;
};
constexpr Escape kEscapes[] = {
    {"&", "QwErTy[AND]"}, {"=", "QwErTy[EQUALS]"}, {"+", "QwErTy[PLUS]"}, {"%", "QwErTy[PERCENT]"}};

constexpr double kUtc = 1, kLocalTime = 0;

}  // namespace

namespace tovarin::sync {

std::string SafeForServer(const std::string& text) {
    std::string out = text;
    for (const Escape& e : kEscapes) out = ReplaceAll(out, e.plain, e.escaped);
    return out;
}

std::string SafeForServerReverse(const std::string& text) {
    std::string out = text;
    for (const Escape& e : kEscapes) out = ReplaceAll(out, e.escaped, e.plain);
    return out;
}

std::string RequestText(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_STRING) return TextOf(value);
    if (KIND_OF(&value) == KIND_BOOL) return value.val != 0 ? "1" : "0";
    return TextOf(Call(g_Func_string, {value}));
}

int64_t SyncStampAt(std::time_t utcSeconds) {
    std::tm fields{};
    if (!gmtime_r(&utcSeconds, &fields)) return 0;
    const int64_t secondOfYear =
        int64_t(fields.tm_yday) * 86400 + int64_t(fields.tm_hour) * 3600 + fields.tm_min * 60 + fields.tm_sec;
    return SyncStamp(int64_t(fields.tm_year) + 1900, secondOfYear);
}

}  // namespace tovarin::sync

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_safe_for_server) {
    (void)self, (void)other;
    return Return(result, Text(tovarin::sync::SafeForServer(tovarin::sync::RequestText(Argument(argc, args, 0)))));
}
TOVARIN_GLOBAL_SCRIPT(sc_safe_for_server)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_safe_for_server_reverse) {
    (void)self, (void)other;
    return Return(result,
                  Text(tovarin::sync::SafeForServerReverse(tovarin::sync::RequestText(Argument(argc, args, 0)))));
}
TOVARIN_GLOBAL_SCRIPT(sc_safe_for_server_reverse)

// The clock is read once (two readings across a year end would pair the old
// year with the new year's second 0), and the second of the year is padded to
// eight digits, so stamps grow across the turn of a year and compare as plain
// numbers: the service compares them so to keep the newer copy of a file.
// The date built-ins break the reading down in UTC and are always left in
// local time, whatever the caller had set.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_time_now_utc) {
    (void)self, (void)other, (void)argc, (void)args;
    Call(g_Func_date_set_timezone, {Num(kUtc)});
    const ZVRValue now = Call(g_Func_date_current_datetime, {});
    const double year = Number(Call(g_Func_date_get_year, {now}));
    const double second = Number(Call(g_Func_date_get_second_of_year, {now}));
    Call(g_Func_date_set_timezone, {Num(kLocalTime)});
    return Return(result, ZVRValue{double(tovarin::sync::SyncStamp(int64_t(year), int64_t(second)))});
}
TOVARIN_GLOBAL_SCRIPT(sc_time_now_utc)

// Queues a saved account file (account(password)/file) on the controller.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_upload) {
    (void)other;
    std::string path = tovarin::sync::RequestText(Argument(argc, args, 0));
    const std::string slash = TextOf(Global("slash"_held));
    if (!slash.empty() && slash != "/") path = ReplaceAll(path, slash, "/");
    const ZVRValue controller = Call(g_Func_instance_find, {ZVRValue{double(kObjectPersistent)}, ZVRValue{0.0}}, self);
    if (Number(controller, -4) < 0) return result;
    ZVRValue queue = InstanceVariable(controller, "upload_array");
    if (KIND_OF(&queue) != KIND_ARRAY) queue = Array({});
    SetElement(queue, Length(queue), Text(path));

    // A teacher's calendar goes to every student as well.
    const std::string ending = "calendar.events";
    const bool teacher = !Truthy(Element(Element(Global("accounts"_held), 0), 2));
    // The teacher's own file is found from the account name: the reference's
    // brackets cannot be told apart from brackets in the name or password.
    std::string local;
    if (teacher && path.size() >= ending.size() &&
        path.compare(path.size() - ending.size(), ending.size(), ending) == 0 &&
        tovarin::storage::AccountFilePath(self, ending, &local)) {
        ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
            const std::string name = tovarin::sync::RequestText(InstanceVariable(student, "username"));
            const std::string password = tovarin::sync::RequestText(InstanceVariable(student, "password"));
            RunScript(ktl_Script_sc_file_copy, self, {Text(local), Text(name + slash + "teacher_calendar.events")});
            SetElement(queue, Length(queue), Text(name + "(" + password + ")/teacher_calendar.events"));
        });
    }
    SetInstanceVariable(controller, "upload_array", queue);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_upload)
