// What the account's own files share: where a file of the signed-in account
// lives and how it is queued, the refusal of names that would leave the
// account's folder, whole-file writes entered in the index, the ds
// containers a stored JSON file is built from, and the escapes that carry
// characters the cipher cannot through it.
#pragma once

#include <initializer_list>
#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::storage {

// Field `field` of row `row` of `accounts` (undefined when absent).
ZVRValue AccountField(int row, int field);
// The folder separator the application uses (`slash`, "/" when unset).
std::string Slash();
// True when the relative path stays where it is put: not empty, not
// absolute, no "\" and no ".." component.
bool StaysInside(const std::string& path);
// folder + slash + file for row 0; false (reported through sc_corrupt) when
// there is no signed-in row or the path would leave its folder.
bool AccountFilePath(CInstance* self, const std::string& file, std::string* path);
// Queues the file of row 0 for the web service: account(password)/file.
void UploadAccountFile(CInstance* self, const std::string& file);
// Writes the text as the file's whole content and enters the path in the
// index; a failed write is reported through sc_corrupt with `what`.
bool WriteStoredFile(CInstance* self, const std::string& path, const std::string& text, const std::string& what);
// The first line of a file (stored files are one line); false when absent.
bool ReadStoredFile(const std::string& path, std::string* line);
// The same as the runtime's text, for a reader that only decodes it.
bool ReadStoredText(const std::string& path, ZVRValue* line);

// The teacher flag of an account file is the web service's own: when the
// account file downloaded to `downloaded` and the local one at `local`
// disagree on it, the local file is written again with the downloaded one's
// flag, its other fields and its stamp kept. True when the local file changed.
bool TakeTeacherFlag(CInstance* self, const std::string& downloaded, const std::string& local);

// ds containers, as stored JSON files are made of.
ZVRValue NewList(std::initializer_list<ZVRValue> values = {});
void ListAdd(const ZVRValue& list, const ZVRValue& value);
int ListSize(const ZVRValue& list);
ZVRValue ListItem(const ZVRValue& list, int i);
ZVRValue Member(const ZVRValue& map, const std::string& key);
// True when the map's member is a list (or a map) the decoder made.
bool MemberIsList(const ZVRValue& map, const std::string& key);
bool MemberIsMap(const ZVRValue& map, const std::string& key);
bool ItemIsList(const ZVRValue& list, int i);
// Element i of a list when it is a plain value; undefined past the end and
// for a nested list or map, whose handle would read as a number.
ZVRValue PlainItem(const ZVRValue& list, int i);
bool IsUndefined(const ZVRValue& value);
bool IsText(const ZVRValue& value);
// A decoded JSON text: the map, or -1 when the decoder failed.
ZVRValue DecodeJson(const std::string& text);
ZVRValue DecodeJson(const ZVRValue& text);
// A decoded JSON object: the map, or -1 when the text is no JSON object. The
// decoder never fails: a text that is not JSON, or whose top level is not an
// object, comes back as a map holding it under its one member "default",
// which a reader would otherwise take for a file lacking its members.
ZVRValue DecodeJsonObject(const std::string& text);
std::string EncodeJson(const ZVRValue& map);
void DestroyMap(const ZVRValue& map);

// A text the cipher keeps whole: "\" doubled and every character outside
// the codes 32-126 written as "\u" and four hex digits (two for characters
// beyond the first 65536). The reverse leaves any other "\" as it is, so
// texts stored before the escapes read as they did.
std::string EscapeForCipher(const std::string& text);
std::string UnescapeFromCipher(const std::string& text);
// A JSON text with every character outside 32-126 as a JSON "\u" escape.
std::string JsonInPrintable(const std::string& json);

}  // namespace tovarin::storage
