// `sc_courses_are_identical`: whether a student's copy of a course still
// holds the teacher's values, and if not, which categories differ.
//
// Each course file is flattened into one list: 14 values per row of
// "content" (keys "0", "1", ... below its key count; a missing key is
// skipped, a short row padded with undefined), then the first ten values of
// "settings"."main". Value j of row i sits at 14 * i + j; the settings are
// the last ten. The plan's three values (11 to 13: the planned day and its
// minutes) are left out on both sides, read as undefined: each side plans
// its own copy (a pushed copy starts with no plan, and the student's
// planning fills it in), so a plan says nothing of whether the student's
// copy is still the teacher's course, and no category ever named it. For
// the same reason the end of a course planned by hand (settings value 3
// while value 5 is "manual") is left out: that end is its plan's last day.
// Row width, row count and settings count come from the first
// file and are lowered by the second, so the comparison never names a
// column neither file holds. Any failure (a file that cannot be read, a
// line that is not JSON, a position past a list's end) gives the fixed
// "unknown" answer and a soft-crash notice, never a wrong "identical".
#include <algorithm>
#include <string>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"

using namespace tovarin::rt;

namespace {

constexpr int kRowValues = 14;
constexpr int kFirstPlanValue = 11;  // values 11 to 13 of a row: each side's own plan
constexpr int kSettingsValues = 10;
constexpr int kSettingsEnd = 3, kSettingsScheduleType = 5;
constexpr const char* kPlannedByHand = "manual";
constexpr const char* kHeader = "Differences were found in the following categories:";
constexpr const char* kUnknown = "Differences are unknown:";

// The category a row column is named by; null for the columns that are not.
const char* ColumnCategory(int column) {
    switch (column) {
        case 0:
            return "Assignment Names";
        case 1:
            return "Assignment Descriptions";
        case 2:
            return "Est. Time";
        case 3:
            return "Due date";
        case 4:
            return "Mark Weight";
        case 5:
            return "Student Progress";
        case 9:
            return "Grades";
        case 10:
            return "Tasks";
        default:
            return nullptr;
    }
}

struct Counts {
    int rowWidth = 0, rowCount = 0, settingsCount = 0;
    bool countsDiffer = false;
};

// A value of a list in the runtime's order; undefined past its end.
ZVRValue ListValue(const ZVRValue& list, int index) { return Call(g_Func_ds_list_find_value, {list, Num(index)}); }
int Size(CompiledFuncRef& sizeOf, const ZVRValue& structure) { return int(Number(Call(sizeOf, {structure}))); }

void AppendRows(const ZVRValue& content, std::vector<ZVRValue>* flat) {
    const int keys = Size(g_Func_ds_map_size, content);
    for (int key = 0; key < keys; ++key) {
        const ZVRValue row = Call(g_Func_ds_map_find_value, {content, Text(std::to_string(key))});
        if (row.kind == KIND_UNDEFINED) continue;
        for (int j = 0; j < kRowValues; ++j) flat->push_back(j < kFirstPlanValue ? ListValue(row, j) : ZVRValue{});
    }
}

void AppendSettings(const ZVRValue& main, std::vector<ZVRValue>* flat) {
    const ZVRValue type = ListValue(main, kSettingsScheduleType);
    const bool byHand = type.kind == KIND_STRING && TextOf(type) == kPlannedByHand;
    for (int k = 0; k < kSettingsValues; ++k)
        flat->push_back(byHand && k == kSettingsEnd ? ZVRValue{} : ListValue(main, k));
}

ZVRValue DecodeFirstLine(const ZVRValue& path) {
    const ZVRValue file = Call(g_Func_file_text_open_read, {path});
    const ZVRValue line = Call(g_Func_file_text_read_string, {file});
    const ZVRValue decoded = Call(g_Func_json_decode, {line});
    Call(g_Func_file_text_close, {file});
    return decoded;
}

ZVRValue Lookup(const ZVRValue& map, const char* key) { return Call(g_Func_ds_map_find_value, {map, Text(key)}); }

std::vector<ZVRValue> ReadFirst(const ZVRValue& path, Counts* counts) {
    std::vector<ZVRValue> flat;
    const ZVRValue map = DecodeFirstLine(path);
    if (Number(map, kNoMap) != kNoMap) {
        const ZVRValue content = Lookup(map, "content");
        if (content.kind != KIND_UNDEFINED && Truthy(Call(g_Func_ds_map_exists, {content, Text("0")}))) {
            counts->rowWidth = Size(g_Func_ds_list_size, Lookup(content, "0"));
            counts->rowCount = Size(g_Func_ds_map_size, content);
            AppendRows(content, &flat);
        }
        const ZVRValue settings = Lookup(map, "settings");
        if (settings.kind != KIND_UNDEFINED) {
            const ZVRValue main = Lookup(settings, "main");
            counts->settingsCount = Size(g_Func_ds_list_size, main);
            AppendSettings(main, &flat);
        }
    }
    Call(g_Func_ds_map_destroy, {map});
    return flat;
}

std::vector<ZVRValue> ReadSecond(const ZVRValue& path, Counts* counts) {
    std::vector<ZVRValue> flat;
    const ZVRValue map = DecodeFirstLine(path);
    if (Number(map, kNoMap) != kNoMap) {
        const ZVRValue content = Lookup(map, "content");
        if (content.kind != KIND_UNDEFINED) {
            const int keys = Size(g_Func_ds_map_size, content);
            counts->countsDiffer = counts->rowCount != keys;
            counts->rowCount = std::min(counts->rowCount, keys);
            AppendRows(content, &flat);
        }
        const ZVRValue settings = Lookup(map, "settings");
        if (settings.kind != KIND_UNDEFINED) {
            const ZVRValue main = Lookup(settings, "main");
            counts->settingsCount = std::min(counts->settingsCount, Size(g_Func_ds_list_size, main));
            AppendSettings(main, &flat);
        }
    }
    Call(g_Func_ds_map_destroy, {map});
    return flat;
}

// A position past either list's end is an error, as an index read would be.
struct PastTheEnd {};
const ZVRValue& At(const std::vector<ZVRValue>& flat, long position) {
    if (position < 0 || position >= long(flat.size())) throw PastTheEnd{};
    return flat[size_t(position)];
}

std::string Compare(const std::vector<ZVRValue>& first, const std::vector<ZVRValue>& second, const Counts& counts) {
    if (first.size() == second.size()) {
        bool same = true;
        for (size_t i = 0; i < first.size() && same; ++i) same = first[i] == second[i];
        if (same) return "";
    }
    std::string answer = kHeader;
    for (int column = 0; column < counts.rowWidth; ++column) {
        for (int row = 0; row < counts.rowCount; ++row) {
            const long position = long(kRowValues) * row + column;
            if (At(first, position) == At(second, position)) continue;
            if (const char* category = ColumnCategory(column)) answer += std::string("\n") + category;
            break;
        }
    }
    for (int k = 0; k < counts.settingsCount; ++k) {
        if (At(first, long(first.size()) - 1 - k) == At(second, long(second.size()) - 1 - k)) continue;
        answer += "\nSettings";
        break;
    }
    if (counts.countsDiffer) answer += "\nNumber of assignments";
    return answer;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_courses_are_identical) {
    (void)other;
    const ZVRValue firstPath = argc > 0 ? *args[0] : ZVRValue{};
    const ZVRValue secondPath = argc > 1 ? *args[1] : ZVRValue{};
    const int32_t depth = g_ContextStackTop;
    const std::vector<ZVObjectBase*> entries(g_ContextStack, g_ContextStack + (depth > 0 ? depth : 0));
    auto restore = [&] {
        for (size_t i = 0; i < entries.size(); ++i) g_ContextStack[i] = entries[i];
        g_ContextStackTop = depth;
    };
    try {
        Counts counts;
        const std::vector<ZVRValue> first = ReadFirst(firstPath, &counts);
        const std::vector<ZVRValue> second = ReadSecond(secondPath, &counts);
        result = Text(Compare(first, second, counts));
    } catch (const ZVKTLException& error) {
        restore();
        RunScript(ktl_Script_sc_error_soft, self, {static_cast<const ZVRValue&>(error.GetExceptionObject())});
        result = Text(kUnknown);
    } catch (const PastTheEnd&) {
        RunScript(ktl_Script_sc_error_soft, self, {Text("index out of range")});
        result = Text(kUnknown);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_courses_are_identical)
