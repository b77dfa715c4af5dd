// The course colour pairs of the dashboard, `sc_dashboard_known_colors`:
// for every student shown in the sidebar, one [path, colour] pair per row of
// the student's own sidebar colour file ("ccs.info"), in the sidebar's
// student order and the file's "order" within a student. A row whose course
// file exists gets the ".course" path the data scripts look courses up by.
//
// Invariants: `known_colors` is emptied and rebuilt on every run; a student
// who is hidden, has no folder, no colour file, a file that does not decode
// or no "order" list adds no pair; every decoded map is destroyed, whatever
// the file holds. A pair whose colour the file lacks takes the student's own
// colour.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/storage/AccountJson.h"

using namespace tovarin::rt;
using namespace tovarin::dashboard;

namespace {

constexpr int kRowRecord = 2;
inline constexpr const char* kColourFile = "ccs.info";
inline constexpr const char* kCourseExtension = ".course";

bool FileExists(CInstance* self, const std::string& path) {
    return Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}));
}

// The decoded map of the file's first line, or -1 when it does not decode.
ZVRValue DecodeFirstLine(CInstance* self, const std::string& path) {
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(path)}, self);
    if (Number(handle, -1) < 0) return Num(-1);
    const ZVRValue line = Call(g_Func_file_text_read_string, {handle}, self);
    Call(g_Func_file_text_close, {handle}, self);
    const ZVRValue map = Call(g_Func_json_decode, {line}, self);
    double id = -1;
    if (!NumberOf(map, &id) || id < 0 || !Truthy(Call(g_Func_ds_exists, {map, Num(kDsTypeMap)}, self))) return Num(-1);
    return map;
}

// A colour list shorter than "order" (never written so) leaves the student's own colour.
ZVRValue ColourAt(CInstance* self, const ZVRValue& colours, int j, const ZVRValue& fallback) {
    if (KIND_OF(&colours) == KIND_UNDEFINED || j >= int(Number(Call(g_Func_ds_list_size, {colours}, self))))
        return fallback;
    return Call(g_Func_ds_list_find_value, {colours, Num(j)}, self);
}

// Destroys a decoded map when its reader is done with it, however it ends.
class DecodedMap {
public:
    DecodedMap(CInstance* self, const ZVRValue& map) : m_self(self), m_map(map) {}
    ~DecodedMap() { Call(g_Func_ds_map_destroy, {m_map}, m_self); }
    DecodedMap(const DecodedMap&) = delete;
    DecodedMap& operator=(const DecodedMap&) = delete;

private:
    CInstance* m_self;
    ZVRValue m_map;
};

void AddStudent(CInstance* self, const std::string& folder, const ZVRValue& ownColour, ZVRValue& pairs) {
    const std::string slash = TextOf(Global("slash"_held));
    const ZVRValue map = DecodeFirstLine(self, folder + slash + kColourFile);
    if (Number(map, -1) < 0) return;
    const DecodedMap owned(self, map);
    // The file comes from the student's account: a member of another shape
    // is taken as missing, as a number there would name some unrelated list.
    const ZVRValue colours = tovarin::storage::MemberList(map, "colors");
    const ZVRValue order = tovarin::storage::MemberList(map, "order");
    if (KIND_OF(&order) != KIND_UNDEFINED) {
        const int count = int(Number(Call(g_Func_ds_list_size, {order}, self)));
        for (int j = 0; j < count; ++j) {
            const ZVRValue raw = Call(g_Func_ds_list_find_value, {order, Num(j)}, self);
            const std::string id = TextOf(RunScript(ktl_Script_sc_safe_for_server_reverse, self, {raw}));
            std::string path = folder + slash + id;
            if (FileExists(self, path + kCourseExtension)) path += kCourseExtension;
            SetElement(pairs, Length(pairs), Array({Text(path), ColourAt(self, colours, j, ownColour)}));
        }
    }
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_dashboard_known_colors) {
    (void)other, (void)argc, (void)args;
    ZVRValue pairs = Array({});
    if (CInstance* sidebar = FirstInstance(kObjectSidebar)) {
        const ZVRValue list = FieldOf(sidebar, "list"_held);
        const int rows = int(Number(RunScript(ktl_Script_sc_array_length, self, {list})));
        for (int i = 0; i < rows; ++i) {
            const ZVRValue record = Element(Element(list, i), kRowRecord);
            if (!Exists(record) || !Truthy(InstanceVariable(record, "show"))) continue;
            const std::string folder = TextOf(InstanceVariable(record, "username"));
            if (!Truthy(RunScript(ktl_Script_sc_directory_exists, self, {Text(folder)}))) continue;
            if (!FileExists(self, folder + TextOf(Global("slash"_held)) + kColourFile)) continue;
            AddStudent(self, folder, InstanceVariable(record, "color"), pairs);
        }
    }
    SetField(self, "known_colors", pairs);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_dashboard_known_colors)
