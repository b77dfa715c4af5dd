// Errors in the application's own code: the handler of uncaught errors, which
// leaves a report in the save area for the next start to send, and the catch
// handler of the guarded blocks, which only notes the error.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"

using namespace tovarin::rt;

namespace {

// The built-in `string` of any value; never an error, so a crash before the
// globals exist still gets its report.
std::string AsText(const ZVRValue& value) { return TextOf(Call(g_Func_string, {value})); }

std::string GlobalText(const char* name) { return GlobalExists(name) ? AsText(Global(name)) : AsText(ZVRValue{}); }

// A member of the error record; undefined when the error is no struct.
ZVRValue Member(const ZVRValue& error, const char* name) {
    if (KIND_OF(&error) != KIND_STRUCT) return ZVRValue{};
    return InstanceVariable(error, name);
}

// Each part of the time from a fresh reading, as the report has always had it.
std::string UtcNowText() {
    constexpr double kUtc = 1, kLocal = 0;
    Call(g_Func_date_set_timezone, {Num(kUtc)});
    auto part = [](CompiledFuncRef& getter) { return AsText(Call(getter, {Call(g_Func_date_current_datetime, {})})); };
    const std::string year = part(g_Func_date_get_year), month = part(g_Func_date_get_month),
                      day = part(g_Func_date_get_day), hour = part(g_Func_date_get_hour),
                      minute = part(g_Func_date_get_minute), second = part(g_Func_date_get_second);
    Call(g_Func_date_set_timezone, {Num(kLocal)});
    return year + "/" + month + "/" + day + " " + hour + ":" + minute + ":" + second;
}

std::string Report(const ZVRValue& error, const ZVRValue& info) {
    std::string text = "Fatal error\n";
    text += "Date Time: " + UtcNowText() + "\n";
    text += "Version: " + GlobalText("version") + "\n";
    const double room = Number(BuiltinVariable("room"_held), -1);
    const ZVRValue accounts = GlobalExists("accounts") ? Global("accounts"_held) : ZVRValue{};
    if (room != kRoomLogin && Length(accounts) >= 1)
        text += "Account: " + AsText(Element(Element(accounts, 0), 3)) + "\n";
    text += "Room: " + AsText(Call(g_Func_room_get_name, {Num(room)})) + "\n\n";
    // A thrown value that is no error record is reported as itself.
    text += (KIND_OF(&error) == KIND_STRUCT ? AsText(Member(error, "longMessage")) : AsText(error)) + "\n";
    text += AsText(Member(error, "script")) + "\n";
    text += AsText(Member(error, "stacktrace")) + "\n";
    const bool haveInfo = Number(info, -1) >= 0;
    const ZVRValue udid = haveInfo ? Call(g_Func_ds_map_find_value, {info, Text("udid")}) : ZVRValue{};
    text += "UDID: " + AsText(udid) + "\n";
    text += std::string(62, '-') + "\n";
    return text;
}

void WriteTo(const ZVRValue& handle, const std::string& report) {
    if (Number(handle, -1) < 0) return;
    Call(g_Func_file_text_write_string, {handle, Text(report)});
    Call(g_Func_file_text_close, {handle});
}

// The runtime calls the handler as a function value.
void HandlerEntry(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    std::vector<ZVRValue*> pointers;
    for (int i = 0; i < argc; ++i) pointers.push_back(static_cast<ZVRValue*>(&args[i]));
    ZVRValue out;
    ktl_Script_anon_31_sc_error(self, other, out, argc, pointers.empty() ? nullptr : pointers.data());
    static_cast<ZVRValue&>(result) = out;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_anon_31_sc_error) {
    (void)other;
    const ZVRValue& error = Argument(argc, args, 0);
    RunScript(ktl_Script_sc_show_message, self,
              {Text("Tovarin encountered a fatal crash. We will work on fixing this ASAP.")});
    const ZVRValue info = Call(g_Func_os_get_info, {});
    const std::string report = Report(error, info);
    const ZVRValue all = Call(g_Func_file_text_open_append, {Text("crash.txt")});
    if (Number(all, -1) >= 0) {
        WriteTo(all, report);
        RunScript(ktl_Script_sc_add_to_list_of_files, self, {Text("crash.txt")});
    }
    WriteTo(RunScript(ktl_Script_sc_file_text_open_write, self, {Text("crash_current.txt")}), report);
    // The program ends after the handler, without the run's end that would
    // release a held batch (a download batch holds the index file back): what
    // was indexed meanwhile, the reports too, goes to the index file now.
    tovarin::storage::ReleaseIndexWrites();
    return Return(result, Num(0));
}

// Not called by the application: runs once before the first room and hands
// the handler to the runtime.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_error) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_GlobalScript_sc_error) {
    (void)other, (void)argc, (void)args;
    ZVRValue handler;
    handler.pObj = JS_SetupFunction(HandlerEntry, 1, false);
    handler.kind = KIND_STRUCT;
    Call(g_Func_exception_unhandled_handler, {handler}, self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_error_soft) {
    (void)other, (void)argc, (void)args;
    Call(g_Func_show_debug_message, {Text("Tovarin encountered a soft crash. We will work on fixing this ASAP.")},
         self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_error_soft)
