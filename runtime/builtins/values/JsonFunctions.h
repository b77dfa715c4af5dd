// JSON text to and from runtime values: "json_encode" / "json_decode" over
// ds_maps (nested containers kept in the ds tables and recognised by marks)
// and "json_stringify" / "json_parse" over structs, arrays and plain values.
// Values JSON cannot hold travel as marker strings ("@@nan$$",
// "@@infinity$$", "@@-infinity$$", "@i64@<hex>$i64$").
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

struct json_object;

// The tree of one value (the caller releases it with json_object_put); name
// is the member name or index text under which it is met, null at the top.
json_object* EncodeValue(const char* name, RValue* value);
json_object* EncodeDSMap(int map);
json_object* EncodeDSList(int list);

// When the map exists, replaces *text (freed with the system's free first)
// with a new copy (malloc) of its plain JSON text; otherwise leaves it.
void DSMapToJSON(int map, char** text);
// Parses text: -1 when not JSON. index < 0: a new map from the top-level
// object, its index returned; index >= 0: the members are added to that map
// (present keys keep their value) and -1 returned.
int JSONToDSMap(const char* text, int index);

// The values "json_decode" makes of a JSON string of `length` bytes (NULs
// kept; marker strings become the values they stand for) and of a JSON
// integer, shared with the reader of JsonDirectDecode.h.
void JsonDecodedString(const char* text, size_t length, RValue* out);
void JsonDecodedInteger(int64_t value, RValue* out);

// The reader "json_parse" uses: true with the value in *result, or false with
// the reason in g_pJsonParseError. Other layers are handed this function.
bool JsonParse(RValue* result, const char* text);
extern const char* g_pJsonParseError;

BuiltinFunction F_JsonEncode;
BuiltinFunction F_JsonDecode;
BuiltinFunction F_JsonEncodeExt;
BuiltinFunction F_JsonDecodeExt;

// Registers the four built-ins (part of the file family's registration).
void InitJsonFunctions();
