// JSON text to and from runtime values over json-c.
#include "runtime/builtins/values/JsonFunctions.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/values/HandleFunctions.h"
#include "runtime/builtins/values/JsonDirectDecode.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/startup/Options.h"

const char* g_pJsonParseError = nullptr;

namespace {

using madevalue::Number;
using madevalue::Undefined;

// Nesting a parse accepts: deeper text is not JSON.
constexpr int kMaxDepth = 128;

// The filters of the call in progress and the keep-markers flag.
RValue* g_pJSON_KTL_InFunc = nullptr;
RValue* g_pJSON_KTL_Func = nullptr;
bool g_fInhibitConvert = false;

constexpr char kNan[] = "@@nan$$";
constexpr char kInf[] = "@@infinity$$";
constexpr char kNegInf[] = "@@-infinity$$";

// Calls a filter with (key, value); its result replaces *value. A filter
// with no self of its own runs in the global scope, as other callbacks do.
void RunFilter(RValue* filter, const char* key, RValue* value) {
    if (!filter || !RValue_IsCallable(filter)) return;
    ZVRValue k, v, out;
    ZVCreateString(&k, key ? key : "");
    COPY_RValue(&v, value);
    ZVRValue* args[2] = {&k, &v};
    CInstance* const global = reinterpret_cast<CInstance*>(g_pGlobal);
    ZVKTL_CallMethod(global, global, out, 2, *static_cast<ZVRValue*>(filter), args);
    FREE_RValue(value);
    COPY_RValue(value, &out);
}

std::string KeyText(const RValue* key) {
    if (KIND_OF(key) == KIND_STRING) return RValueStringText(key) ? RValueStringText(key) : "";
    ZVRValue in, out;
    COPY_RValue(&in, key);
    in.kind &= KIND_MASK;
    ZVRValue* args[1] = {&in};
    ZVKTL_string(nullptr, nullptr, out, 1, args);
    return KIND_OF(&out) == KIND_STRING && RValueStringText(&out) ? RValueStringText(&out) : "";
}

json_object* EncodeStruct(ZVObjectBase* obj) {
    json_object* json = json_object_new_object();
    StructJsonMembers members(json, obj);
    const char* name = nullptr;
    RValue v;
    while (members.Next(&name, &v)) {
        json_object_object_add(json, name, EncodeValue(name, &v));
        FREE_RValue(&v);
    }
    return json;
}

json_object* EncodeReal(double d) {
    if (std::isnan(d)) return json_object_new_string(kNan);
    if (std::isinf(d)) return json_object_new_string(d > 0 ? kInf : kNegInf);
    return json_object_new_double(d);
}

json_object* EncodeInt64(int64_t v) {
    if (v >= -2147483647LL && v <= 2147483646LL) return json_object_new_int64(v);
    const double d = double(v);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && int64_t(d) == v) return json_object_new_double(d);
    char text[48];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
    return json_object_new_string(text);
}

bool IsAssetTag(uint32_t tag) { return (tag & 0xFF000000u) == ASSET_REF_TAG; }

json_object* EncodeReference(const RValue* v) {
    const uint32_t tag = uint32_t(uint64_t(v->v64) >> 32);
    const int32_t id = int32_t(uint32_t(v->v64));
    std::string text = std::string("@ref ") + RefName(tag);
    if (IsAssetTag(tag)) {
        const char* name = ResourceGetName(id, eAssetType(tag & 0xFFFFFFu));
        text += std::string("(") + (name ? name : "-1") + ")";
    } else if (tag & 0x0E000000u) {
        // Containers, instances and handles carry their number.
        text += "(" + std::to_string(id) + ")";
    }
    return json_object_new_string(text.c_str());
}

// "@ref kind(id)": a typed reference; undefined for an unknown kind or
// without "(". Asset names that name nothing of the kind give the id -1;
// numbered kinds that the handle check refuses give -1 (-4 for instances).
void DecodeHandleJSON(const char* text, RValue* out) {
    *out = Undefined();
    const char* open = std::strchr(text, '(');
    if (!open) return;
    const std::string kind(text + 5, size_t(open - (text + 5)));
    const char* close = std::strchr(open + 1, ')');
    const std::string id = close ? std::string(open + 1, size_t(close - open - 1)) : std::string(open + 1);
    const uint32_t tag = Name2Ref(kind.c_str());
    if (tag == 0xFFFFFFFFu) return;
    int32_t value = -1;
    if (IsAssetTag(tag)) {
        eAssetType found = eAssetType(-1);
        const int index = ResourceGetTypeIndex(id.c_str(), found);
        if (index >= 0 && uint32_t(found) == (tag & 0xFFFFFFu) && ValidateHandle(tag, index)) value = index;
    } else {
        char* end = nullptr;
        const long long n = std::strtoll(id.c_str(), &end, 10);
        const bool number = end != id.c_str() && n >= INT32_MIN && n <= INT32_MAX;
        value = number ? int32_t(n) : -1;
        if (!ValidateHandle(tag, value)) value = tag == reftag::kInstance ? -4 : -1;
    }
    out->kind = KIND_REF;
    out->v64 = (int64_t(tag) << 32) | int64_t(uint32_t(value));
}

// The JSON value at the depth a parse has reached, as a ds value.
void DsValue(json_object* node, RValue* out);

// Member names stay C strings: json-c keeps an object's names as
// zero-terminated texts (a name with "\u0000" ends there in json-c itself),
// and a struct's member names are variable names. Only values keep NULs.
int FillMap(json_object* node, CDS_Map* map) {
    int added = 0;
    json_object_object_foreach(node, key, val) {
        RValue k = Undefined(), v = Undefined();
        ZVCreateString(&k, key);
        DsValue(val, &v);
        if (map->Add(&k, &v)) ++added;
        FREE_RValue(&k);
        FREE_RValue(&v);
    }
    return added;
}

int NewMapFrom(json_object* node) {
    DS_AutoMutex lock;
    auto* map = new CDS_Map();
    const int slot = FindFreeDsMapIndex();
    themaps.Set(slot, map);
    FillMap(node, map);
    return slot;
}

int NewListFrom(json_object* node) {
    DS_AutoMutex lock;
    const int slot = CreateDsList();
    CDS_List* list = GetDsList(slot);
    const size_t n = json_object_array_length(node);
    for (size_t i = 0; i < n; ++i) {
        RValue v = Undefined();
        DsValue(json_object_array_get_idx(node, i), &v);
        list->Add(&v);
        FREE_RValue(&v);
    }
    return slot;
}

void Int64Value(int64_t v, RValue* out) {
    if (v >= -2147483647LL && v <= 2147483647LL) {
        *out = Number(double(v));
    } else {
        out->kind = KIND_INT64;
        out->v64 = v;
    }
}

void IntegerValue(json_object* node, RValue* out) {
    // Beyond the 64-bit range json-c keeps an unsigned (or clamped) value:
    // such an integer is a real, never a wrong int64. Only a value the
    // signed read clamps can be one (a negative one reads 0 unsigned), so
    // the usual integer is not printed to a text to find its sign.
    const int64_t v = json_object_get_int64(node);
    if (v == INT64_MAX && json_object_get_uint64(node) > uint64_t(INT64_MAX)) {
        *out = Number(double(json_object_get_uint64(node)));
        return;
    }
    Int64Value(v, out);
}

// Marker strings become the values they stand for; any other text stays text.
// The text is `length` bytes and may hold NULs (a "\u0000" escape): the
// string keeps all of them. A marker never holds one, so a text with a NUL
// before its end is never taken for a marker.
void StringValue(const char* text, size_t length, bool keepMarkers, RValue* out) {
    if (!keepMarkers && length > 0 && text[0] == '@' && std::strlen(text) == length) {
        const size_t len = length;
        if (std::strncmp(text, "@i64@", 5) == 0) {
            if (len > 10 && std::strcmp(text + len - 5, "$i64$") == 0) {
                out->kind = KIND_INT64;
                out->v64 = int64_t(std::strtoull(text + 5, nullptr, 16));
                return;
            }
        } else if (std::strncmp(text, "@ref ", 5) == 0) {
            DecodeHandleJSON(text, out);
            return;
        } else if (std::strcmp(text, kNan) == 0) {
            *out = Number(std::nan(""));
            return;
        } else if (std::strcmp(text, kInf) == 0) {
            *out = Number(INFINITY);
            return;
        } else if (std::strcmp(text, kNegInf) == 0) {
            *out = Number(-INFINITY);
            return;
        }
    }
    ZVCreateString(out, text, length);
}

// A JSON string node's whole text: json-c keeps its length, NULs included.
void NodeString(json_object* node, bool keepMarkers, RValue* out) {
    const char* text = json_object_get_string(node);
    const int length = json_object_get_string_len(node);
    StringValue(text ? text : "", text && length > 0 ? size_t(length) : 0, keepMarkers, out);
}

void DsValue(json_object* node, RValue* out) {
    switch (json_object_get_type(node)) {
        case json_type_null:
            *out = Undefined();
            break;
        case json_type_boolean:
            *out = Number(json_object_get_boolean(node) ? 1.0 : 0.0);
            break;
        case json_type_double:
            *out = Number(json_object_get_double(node));
            break;
        case json_type_int:
            IntegerValue(node, out);
            break;
        case json_type_string:
            NodeString(node, false, out);
            break;
        case json_type_object:
            *out = Number(NewMapFrom(node));
            out->kind |= DS_MARK_MAP;
            break;
        case json_type_array:
            *out = Number(NewListFrom(node));
            out->kind |= DS_MARK_LIST;
            break;
    }
}

}  // namespace

void JsonDecodedString(const char* text, size_t length, RValue* out) { StringValue(text, length, false, out); }
void JsonDecodedInteger(int64_t value, RValue* out) { Int64Value(value, out); }

namespace {

// Parses the whole text; null when it is not JSON (reason in
// g_pJsonParseError). `strict` refuses anything but blanks after the value.
//
// The tokener is handed exactly the text's bytes. A value that only ends
// with the text (a number, or one followed by a line comment, which json-c
// closes only at a line feed) is then finished by a line feed and a
// terminator of our own: handing it the text's terminator instead let a
// comment consume that and read on past the text. A block comment or a
// string still open after that is an error, not a value.
// True when [p, end) ends inside a block comment (outside strings): json-c
// hands back a number, found complete only at the next character, after
// reading on into a comment that the text never closes.
bool EndsInsideBlockComment(const char* p, const char* end) {
    char quote = 0;
    for (; p < end; ++p) {
        if (quote) {
            if (*p == '\\' && p + 1 < end)
                ++p;
            else if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '/') {
            while (p < end && *p != '\n') ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            constexpr std::string_view kCommentClose = "*/";
            const char* close = std::search(p + 2, end, kCommentClose.begin(), kCommentClose.end());
            if (close == end) return true;
            p = close + 1;
        }
    }
    return false;
}

json_object* ParseText(const char* text, bool strict) {
    g_pJsonParseError = nullptr;
    json_tokener* tok = json_tokener_new_ex(kMaxDepth);
    if (!tok) {
        g_pJsonParseError = "out of memory";
        return nullptr;
    }
    const size_t length = std::strlen(text);
    if (length > size_t(INT32_MAX)) {
        json_tokener_free(tok);
        g_pJsonParseError = "JSON text too long";
        return nullptr;
    }
    json_object* tree = json_tokener_parse_ex(tok, text, int(length));
    json_tokener_error err = json_tokener_get_error(tok);
    const char* rest = text + std::min(json_tokener_get_parse_end(tok), length);
    if (!tree && err == json_tokener_continue) {
        static const char kEnd[2] = {'\n', '\0'};
        tree = json_tokener_parse_ex(tok, kEnd, int(sizeof kEnd));
        err = json_tokener_get_error(tok);
        rest = text + length;
        if (!tree && err == json_tokener_continue) err = json_tokener_error_parse_eof;
    }
    // Most texts hold no comment at all: only those are walked character by character.
    if (tree && std::string_view(text, size_t(rest - text)).find("/*") != std::string_view::npos &&
        EndsInsideBlockComment(text, rest)) {
        json_object_put(tree);
        tree = nullptr;
        err = json_tokener_error_parse_eof;
    }
    if (tree) {
        while (*rest && std::isspace(static_cast<unsigned char>(*rest))) ++rest;
        if (strict && *rest) {
            json_object_put(tree);
            tree = nullptr;
            g_pJsonParseError = "extra characters at the end of JSON";
        }
    } else if (err != json_tokener_success) {
        g_pJsonParseError = json_tokener_error_desc(err);
    }
    json_tokener_free(tok);
    return tree;
}

void ParseExt(RValue* result, const char* key, json_object* node);

void ParseObjectExt(RValue* result, json_object* node) {
    JS_StandardBuiltInObjectConstructor(*result, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = result->pObj;
    json_object_object_foreach(node, name, val) {
        RValue v = Undefined();
        ParseExt(&v, name, val);
        if (obj) Variable_SetValue_Direct(obj, Code_Variable_FindAlloc_Slot_From_Name(obj, name), ARRAY_INDEX_NONE, &v);
        FREE_RValue(&v);
    }
}

void ParseArrayExt(RValue* result, json_object* node) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    result->kind = KIND_ARRAY;
    result->flags = 0;
    result->pRefArray = a;
    const size_t n = json_object_array_length(node);
    for (size_t i = n; i-- > 0;) {
        RValue v = Undefined();
        const std::string key = std::to_string(i);
        ParseExt(&v, key.c_str(), json_object_array_get_idx(node, i));
        SET_RValue(result, &v, nullptr, int32_t(i));
        FREE_RValue(&v);
    }
}

void ParseExt(RValue* result, const char* key, json_object* node) {
    switch (node ? json_object_get_type(node) : json_type_null) {
        case json_type_null:
            *result = Undefined();
            break;
        case json_type_boolean:
            result->kind = KIND_BOOL;
            result->val = json_object_get_boolean(node) ? 1.0 : 0.0;
            break;
        case json_type_double:
            *result = Number(json_object_get_double(node));
            break;
        case json_type_int:
            IntegerValue(node, result);
            break;
        case json_type_string:
            NodeString(node, g_fInhibitConvert, result);
            break;
        case json_type_object:
            ParseObjectExt(result, node);
            break;
        case json_type_array:
            ParseArrayExt(result, node);
            break;
    }
    RunFilter(g_pJSON_KTL_Func, key, result);
}

std::string TreeText(json_object* tree, bool pretty) {
    const char* text = json_object_to_json_string_ext(tree, pretty ? JSON_C_TO_STRING_PRETTY : 0);
    return text ? text : "null";
}

}  // namespace

// The slot of a marked nested container: held as a number or as a typed
// reference (what "ds_map_create" returns), the reference's low half then.
// A number outside the slots' range names no container (-1).
static int NestedSlot(const RValue* v) {
    if (KIND_OF(v) == KIND_REF) return int32_t(uint32_t(v->v64));
    const double d = v->val;
    return d >= 0 && d <= double(INT32_MAX) ? int(d) : -1;
}

json_object* EncodeValue(const char* name, RValue* value) {
    RValue filtered = Undefined();
    RValue* v = value;
    if (g_pJSON_KTL_InFunc && RValue_IsCallable(g_pJSON_KTL_InFunc)) {
        COPY_RValue(&filtered, value);
        RunFilter(g_pJSON_KTL_InFunc, name ? name : "", &filtered);
        v = &filtered;
    }
    DS_AutoMutex lock;
    json_object* out = nullptr;
    if (v->kind & (DS_MARK_MAP | DS_MARK_LIST)) {
        const int nested = NestedSlot(v);
        out = (v->kind & DS_MARK_MAP) ? EncodeDSMap(nested) : EncodeDSList(nested);
    } else {
        switch (KIND_OF(v)) {
            case KIND_NUMBER:
                out = EncodeReal(v->val);
                break;
            case KIND_STRING: {
                // The record's length, not the first NUL, ends the text: a NUL
                // inside is written as "\u0000".
                const RefString* r = v->pRefString;
                out = r && r->m_thing ? json_object_new_string_len(r->m_thing, int(r->size()))
                                      : json_object_new_string("");
                break;
            }
            case KIND_ARRAY: {
                RefDynamicArrayOfRValue* a = v->pRefArray;
                if (!a || STRING_HasBeenVisited(a)) break;
                STRING_AddVisited(a);
                out = json_object_new_array();
                for (int32_t i = 0; i < a->m_length; ++i) {
                    const std::string key = std::to_string(i);
                    json_object_array_add(out, EncodeValue(key.c_str(), &a->m_items[i]));
                }
                STRING_RemoveVisited(a);
                break;
            }
            case KIND_PTR:
                if (v->ptr) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%p", v->ptr);
                    out = json_object_new_string(text);
                }
                break;
            case KIND_STRUCT:
                if (!v->pObj || STRING_HasBeenVisited(v->pObj)) break;
                STRING_AddVisited(v->pObj);
                out = EncodeStruct(v->pObj);
                STRING_RemoveVisited(v->pObj);
                break;
            case KIND_INT32:
                out = json_object_new_int(v->v32);
                break;
            case KIND_INT64:
                out = EncodeInt64(v->v64);
                break;
            case KIND_BOOL:
                out = json_object_new_boolean(v->val != 0.0);
                break;
            case KIND_REF:
                out = EncodeReference(v);
                break;
            default:
                break;
        }
    }
    FREE_RValue(&filtered);
    return out;
}

json_object* EncodeDSMap(int index) {
    DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(index);
    if (!map || STRING_HasBeenVisited(map)) return nullptr;
    STRING_AddVisited(map);
    json_object* out = json_object_new_object();
    for (MapStore* e = map->FindFirst(); e; e = map->FindNext(&e->m_key)) {
        const std::string name = KeyText(&e->m_key);
        json_object_object_add(out, name.c_str(), EncodeValue(name.c_str(), &e->m_value));
    }
    STRING_RemoveVisited(map);
    return out;
}

json_object* EncodeDSList(int index) {
    DS_AutoMutex lock;
    CDS_List* list = GetDsList(index);
    if (!list || STRING_HasBeenVisited(list)) return nullptr;
    STRING_AddVisited(list);
    json_object* out = json_object_new_array();
    for (int i = 0; i < list->Size(); ++i) {
        const std::string key = std::to_string(i);
        // Encoding only reads the element (a filter works on its own copy).
        json_object_array_add(out, EncodeValue(key.c_str(), const_cast<RValue*>(list->GetValue(i))));
    }
    STRING_RemoveVisited(list);
    return out;
}

void DSMapToJSON(int map, char** text) {
    DS_AutoMutex lock;
    if (!themaps.Get(map)) return;
    json_object* tree = EncodeDSMap(map);
    std::free(*text);
    *text = strdup(TreeText(tree, false).c_str());
    json_object_put(tree);
}

int JSONToDSMap(const char* text, int index) {
    json_object* tree = text ? ParseText(text, false) : nullptr;
    if (!tree) return -1;
    int result = -1;
    if (json_object_get_type(tree) == json_type_object) {
        DS_AutoMutex lock;
        if (index < 0) {
            result = NewMapFrom(tree);
        } else if (CDS_Map* map = themaps.Get(index)) {
            FillMap(tree, map);
        }
    }
    json_object_put(tree);
    return result;
}

bool JsonParse(RValue* result, const char* text) {
    FREE_RValue(result);
    *result = Undefined();
    json_object* tree = ParseText(text ? text : "", g_strictJsonHandling);
    if (!tree) return g_pJsonParseError == nullptr;
    ParseExt(result, "", tree);
    json_object_put(tree);
    return true;
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int map = argc >= 1 ? ZVGetInt32(args, 0) : -1;
    const bool pretty = argc >= 2 && ZVGetBool(args, 1);
    std::string text;
    {
        DS_AutoMutex lock;
        if (themaps.Get(map)) {
            json_object* tree = EncodeDSMap(map);
            text = TreeText(tree, pretty);
            json_object_put(tree);
        }
    }
    ZVCreateString(&result, text.c_str());
}

// Whether the tree nests arrays and objects `levels` deep or more (the
// outermost one is level 1, as the tokener counts its depth).
static bool NestsAtLeast(json_object* node, int levels) {
    const json_type type = node ? json_object_get_type(node) : json_type_null;
    if (type != json_type_array && type != json_type_object) return false;
    if (levels <= 1) return true;
    if (type == json_type_array) {
        const size_t n = json_object_array_length(node);
        for (size_t i = 0; i < n; ++i)
            if (NestsAtLeast(json_object_array_get_idx(node, i), levels - 1)) return true;
        return false;
    }
    json_object_object_foreach(node, name, value) {
        (void)name;
        if (NestsAtLeast(value, levels - 1)) return true;
    }
    return false;
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The usual text, a JSON object as json_encode writes it, is read straight
    // into the containers; any other is read by json-c.
    if (KIND_OF(&args[0]) == KIND_STRING && RValueStringText(&args[0])) {
        const char* text = RValueStringText(&args[0]);
        const int slot = JsonDecodeObjectDirect(text, std::strlen(text));
        if (slot >= 0) {
            FREE_RValue(&result);
            result.kind = KIND_REF;
            result.v64 = (int64_t(DS_TAG_MAP) << 32) | int64_t(uint32_t(slot));
            return;
        }
    }
    json_object* top = json_object_new_object();
    if (KIND_OF(&args[0]) == KIND_STRING && RValueStringText(&args[0])) {
        const char* text = RValueStringText(&args[0]);
        json_object* tree = ParseText(text, false);
        // A value that is no object goes one level down, under "default": one
        // already at the deepest nesting the reader takes would make a map
        // whose text json_encode writes and json_decode then refuses. It is
        // kept as its text, as a text too deep to read is.
        if (tree && json_object_get_type(tree) != json_type_object && NestsAtLeast(tree, kMaxDepth)) {
            json_object_put(tree);
            tree = nullptr;
        }
        if (tree && json_object_get_type(tree) == json_type_object) {
            json_object_put(top);
            top = tree;
        } else {
            json_object_object_add(top, "default", tree ? tree : json_object_new_string(text));
        }
    } else {
        json_object_object_add(top, "default", json_object_new_double(REAL_RValue(&args[0])));
    }
    const int slot = NewMapFrom(top);
    json_object_put(top);
    FREE_RValue(&result);
    result.kind = KIND_REF;
    result.v64 = (int64_t(0x2000002) << 32) | int64_t(uint32_t(slot));
}

void F_JsonEncodeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        ZVError("json_stringify expects a parameter");
        return;
    }
    const bool pretty = argc >= 2 && ZVGetBool(args, 1);
    RValue* previous = g_pJSON_KTL_InFunc;
    if (argc >= 3) g_pJSON_KTL_InFunc = &args[2];
    json_object* tree = nullptr;
    try {
        tree = EncodeValue(nullptr, &args[0]);
    } catch (...) {
        g_pJSON_KTL_InFunc = previous;
        throw;
    }
    g_pJSON_KTL_InFunc = previous;
    const std::string text = TreeText(tree, pretty);
    json_object_put(tree);
    ZVCreateString(&result, text.c_str());
}

void F_JsonDecodeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING) {
        ZVError("json_parse : expects a string argument");
        return;
    }
    RValue* previousFilter = g_pJSON_KTL_Func;
    const bool previousKeep = g_fInhibitConvert;
    if (argc >= 2 && KIND_OF(&args[1]) != KIND_UNDEFINED) g_pJSON_KTL_Func = &args[1];
    if (argc >= 3) g_fInhibitConvert = ZVGetBool(args, 2);
    bool ok = false;
    try {
        ok = JsonParse(&result, RValueStringText(&args[0]));
    } catch (...) {
        g_pJSON_KTL_Func = previousFilter;
        g_fInhibitConvert = previousKeep;
        throw;
    }
    g_pJSON_KTL_Func = previousFilter;
    g_fInhibitConvert = previousKeep;
    if (!ok) ZVError("JSON parse error : %s", g_pJsonParseError ? g_pJsonParseError : "");
}

void InitJsonFunctions() {
    // Struct members met by the core's own encoder go through the full one.
    Structs_SetValueEncoder([](RValue* v) { return EncodeValue(nullptr, v); });
    // Texts queued with a callable for the next delivery arrive parsed.
    AsyncEvents_SetJsonReader(JsonParse);
    Function_Add("json_encode", F_JsonEncode, -1, false);
    Function_Add("json_decode", F_JsonDecode, 1, false);
    Function_Add("json_stringify", F_JsonEncodeExt, -1, false);
    Function_Add("json_parse", F_JsonDecodeExt, 1, false);
}
