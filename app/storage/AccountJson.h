// What the JSON files of an account's calendars, view, sidebar and
// assignment patterns add to the account files' kit: members of a decoded
// file that must be containers of one kind, lengths that take a missing
// member as empty, and a file text whose members keep their written order.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/storage/AccountFileKit.h"

namespace tovarin::storage {

// A member that is a nested list (or map) of the decoded file; undefined for
// a missing member and for one of another shape, so a damaged file never
// has a plain number taken for a container.
ZVRValue MemberList(const ZVRValue& map, const std::string& key);
ZVRValue MemberMap(const ZVRValue& map, const std::string& key);
// Sizes of what MemberList and MemberMap give; 0 for undefined.
int ListLength(const ZVRValue& list);
int MapSize(const ZVRValue& map);
bool Present(const ZVRValue& value);

// A stored file's members in the order they are added. Each member is
// encoded on its own and the texts are joined, so the file reads in the
// order its format gives whatever order a map keeps its keys in. It
// starts with "sync_time" holding the current stamp.
class StoredDocument {
public:
    explicit StoredDocument(CInstance* self);
    ~StoredDocument();
    StoredDocument(const StoredDocument&) = delete;
    StoredDocument& operator=(const StoredDocument&) = delete;
    void AddList(const char* key, std::initializer_list<ZVRValue> values);
    // Takes over a ds_list or ds_map made by the caller.
    void AddList(const char* key, const ZVRValue& list);
    void AddMap(const char* key, const ZVRValue& map);
    std::string Encode() const;

private:
    std::vector<ZVRValue> m_members;  // one-member maps, in order
};

// Decodes a stored file's first line: the map, or -1 (read as a decoder
// failure) when the line cannot be read or decoded. Whether the file exists
// is the caller's question.
ZVRValue ReadStoredMap(const std::string& path);

}  // namespace tovarin::storage
