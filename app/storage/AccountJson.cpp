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

StoredDocument::StoredDocument(CInstance* self) { AddList("sync_time", {RunScript(ktl_Script_sc_time_now_utc, self)}); }

StoredDocument::~StoredDocument() {
    for (const ZVRValue& member : m_members) Call(g_Func_ds_map_destroy, {member});
}

void StoredDocument::AddList(const char* key, std::initializer_list<ZVRValue> values) { AddList(key, NewList(values)); }

void StoredDocument::AddList(const char* key, const ZVRValue& list) {
    const ZVRValue member = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {member, Text(key), list});
    m_members.push_back(member);
}

void StoredDocument::AddMap(const char* key, const ZVRValue& map) {
    const ZVRValue member = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_map, {member, Text(key), map});
    m_members.push_back(member);
}

std::string StoredDocument::Encode() const {
    std::string text = "{";
    for (const ZVRValue& member : m_members) {
        const std::string part = TextOf(Call(g_Func_json_encode, {member}));
        // "{" + the member + "}"
        if (part.size() < 2) continue;
        if (text.size() > 1) text += ",";
        text.append(part, 1, part.size() - 2);
    }
    return text + "}";
}

ZVRValue ReadStoredMap(const std::string& path) {
    std::string line;
    if (!ReadFirstLine(path, &line)) return ZVRValue{-1.0};
    return Call(g_Func_json_decode, {Text(line)});
}

bool WriteStoredText(CInstance* self, const std::string& text, const std::string& path, const char* failure) {
    if (!StoreText(path, text)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text(failure)});
        return false;
    }
    AddToIndex(path);
    return true;
}

}  // namespace tovarin::storage
