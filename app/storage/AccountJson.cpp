/*
 * Picks containers of a required kind out of decoded files and builds file texts with a fixed
 * member order. StoredDocument puts each added list or map in a ds map of its own, which Encode
 * turns into text and the destructor destroys together with the container inside.
 */
#include "app/storage/AccountJson.h"

#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"

using namespace tovarin::rt;

namespace tovarin::storage {

ZVRValue MemberList(const ZVRValue& map, const std::string& key) {
    if (!Truthy(Call(g_Func_ds_map_is_list, {map, Text(key)}))) return ZVRValue{};
    return Member(map, key);
}

ZVRValue MemberMap(const ZVRValue& map, const std::string& key) {
    if (!Truthy(Call(g_Func_ds_map_is_map, {map, Text(key)}))) return ZVRValue{};
    return Member(map, key);
}

int ListLength(const ZVRValue& list) { return Present(list) ? ListSize(list) : 0; }

int MapSize(const ZVRValue& map) { return Present(map) ? int(Number(Call(g_Func_ds_map_size, {map}))) : 0; }

bool Present(const ZVRValue& value) { return KIND_OF(&value) != KIND_UNDEFINED; }

StoredDocument::StoredDocument(CInstance* self) { AddList("sync_time", {RunScript(ktl_Script_sc_time_now_utc, self)}); }

StoredDocument::~StoredDocument() {
    for (const ZVRValue& member : m_members) Call(g_Func_ds_map_destroy, {member});
}

void StoredDocument::AddList(const char* key, std::initializer_list<ZVRValue> values) { AddList(key, NewList(values)); }

// The document owns the list from here on, so the caller must not destroy it.
void StoredDocument::AddList(const char* key, const ZVRValue& list) {
    const ZVRValue member = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {member, Text(key), list});
    m_members.push_back(member);
}

// The map may still be filled after this call, as sc_save_calendars does, because its content is
// read in Encode.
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
        // A size of 1 means only the opening brace is there, so the first member gets no comma.
        if (text.size() > 1) text += ",";
        // Drops the part's outer braces: {"a":[1]} and {"b":[2]} join as {"a":[1],"b":[2]}.
        text.append(part, 1, part.size() - 2);
    }
    return text + "}";
}

ZVRValue ReadStoredMap(const std::string& path) {
    ZVRValue line;
    if (!ReadFirstLineText(path, &line)) return ZVRValue{-1.0};
    return Call(g_Func_json_decode, {line});
}

}  // namespace tovarin::storage
