// What the writers and readers of an account's JSON files share: the
// account folder and upload references of row 0 of `accounts`, maps and
// lists of the stored form, and reading or writing one stored file whole.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "app/core/Gml.h"

namespace tovarin::storage {

// The signed-in account's folder with its trailing `slash` ("ann@x.org/").
std::string AccountFolder();
// The reference a saved account file is queued under:
// account + "(" + password + ")" + slash + name.
std::string UploadReference(const std::string& name);
// A name that stays one file inside a folder: not empty, no separator, no
// leading dot (so neither "." nor ".." nor a hidden file), no control byte.
bool PlainName(const std::string& name);

ZVRValue NewList(std::initializer_list<ZVRValue> values = {});
ZVRValue Member(const ZVRValue& map, const std::string& key);
ZVRValue Item(const ZVRValue& list, int index);
// A member that is a nested list (or map) of the decoded file; undefined for
// a missing member and for one of another shape, so a damaged file never
// has a plain number taken for a container.
ZVRValue MemberList(const ZVRValue& map, const std::string& key);
ZVRValue MemberMap(const ZVRValue& map, const std::string& key);
// Sizes of what MemberList and MemberMap give; 0 for undefined.
int ListSize(const ZVRValue& list);
int MapSize(const ZVRValue& map);
bool Present(const ZVRValue& value);
// A list built from `values` added to the map under the key.
void AddList(const ZVRValue& map, const char* key, std::initializer_list<ZVRValue> values = {});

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

// Writes the text as the file's whole content and enters the file in the
// index. A write that fails leaves the earlier file whole, reports
// `failure` through `sc_corrupt` and returns false.
bool WriteStoredText(CInstance* self, const std::string& text, const std::string& path, const char* failure);

}  // namespace tovarin::storage
