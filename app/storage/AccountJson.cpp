#include "app/storage/AccountJson.h"

#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"

using namespace tovarin::gml;

namespace tovarin::storage {

namespace {

ZVRValue AccountField(int field) { return Element(Element(Global("accounts"), 0), field); }

std::string FieldText(int field) {
    const ZVRValue value = AccountField(field);
    return KIND_OF(&value) == KIND_STRING ? TextOf(value) : TextOf(Call(g_Func_string, {value}));
}

}  // namespace

std::string AccountFolder() { return FieldText(3) + TextOf(Global("slash")); }

std::string UploadReference(const std::string& name) {
    return FieldText(3) + "(" + FieldText(4) + ")" + TextOf(Global("slash")) + name;
}

bool PlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

ZVRValue NewList(std::initializer_list<ZVRValue> values) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (const ZVRValue& v : values) Call(g_Func_ds_list_add, {list, v});
    return list;
}

ZVRValue Member(const ZVRValue& map, const std::string& key) {
    return Call(g_Func_ds_map_find_value, {map, Text(key)});
}

ZVRValue Item(const ZVRValue& list, int index) {
    return Call(g_Func_ds_list_find_value, {list, ZVRValue{double(index)}});
}

ZVRValue MemberList(const ZVRValue& map, const std::string& key) {
    if (!Truthy(Call(g_Func_ds_map_is_list, {map, Text(key)}))) return ZVRValue{};
    return Member(map, key);
}

ZVRValue MemberMap(const ZVRValue& map, const std::string& key) {
    if (!Truthy(Call(g_Func_ds_map_is_map, {map, Text(key)}))) return ZVRValue{};
    return Member(map, key);
}

int ListSize(const ZVRValue& list) { return Present(list) ? int(Number(Call(g_Func_ds_list_size, {list}))) : 0; }

int MapSize(const ZVRValue& map) { return Present(map) ? int(Number(Call(g_Func_ds_map_size, {map}))) : 0; }

bool Present(const ZVRValue& value) { return KIND_OF(&value) != KIND_UNDEFINED; }

void AddList(const ZVRValue& map, const char* key, std::initializer_list<ZVRValue> values) {
    Call(g_Func_ds_map_add_list, {map, Text(key), NewList(values)});
}

ZVRValue NewStoredMap(CInstance* self) {
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    AddList(map, "sync_time", {RunScript(ktl_Script_sc_time_now_utc, self)});
    return map;
}

ZVRValue ReadStoredMap(const std::string& path) {
    std::string line;
    if (!ReadFirstLine(path, &line)) return ZVRValue{-1.0};
    return Call(g_Func_json_decode, {Text(line)});
}

bool WriteStoredMap(CInstance* self, const ZVRValue& map, const std::string& path, const char* failure) {
    const std::string text = TextOf(Call(g_Func_json_encode, {map}));
    Call(g_Func_ds_map_destroy, {map});
    if (!StoreText(path, text)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text(failure)});
        return false;
    }
    AddToIndex(path);
    return true;
}

}  // namespace tovarin::storage
