// JSON text to and from ds_maps, structs, arrays and plain values: exact
// texts, the marker strings of values JSON cannot hold, depth limits, strict
// trailing text, filters and cycles.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/values/JsonDirectDecode.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/run/startup/Options.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tools/fuzz/json/FuzzJson.h"

namespace {

using namespace builtincall;

RValue I64(int64_t v) { return Kind(KIND_INT64, v); }

// The keys the probe filter saw, in order, and the self and other of each call.
std::vector<std::string> g_seenKeys;
std::vector<CInstance*> g_seenSelves;
std::vector<CInstance*> g_seenOthers;

void FilterProbe(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_seenKeys.push_back(argc >= 1 && KIND_OF(&args[0]) == KIND_STRING ? RValueStringText(&args[0]) : "?");
    g_seenSelves.push_back(self);
    g_seenOthers.push_back(other);
    COPY_RValue(&result, &args[1]);
}

class Json : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        // Struct member names live in the registry of a game with sub-functions.
        saved_subFunctions_ = g_subFunctionsOption;
        g_subFunctionsOption = true;
        FINALIZE_Code_Function();
        InitDataStructuresFunctions();
        InitJsonFunctions();
        Function_Add("json_test_filter", FilterProbe, 2, false);
        ASSERT_TRUE(Code_Function_Find("json_test_filter", &filter_));
        FreeAllDataStructures();
        themaps.Reset();
        thelists.Reset();
        g_seenKeys.clear();
        g_seenSelves.clear();
        g_seenOthers.clear();
        g_strictJsonHandling = true;
    }
    void TearDown() override {
        g_strictJsonHandling = true;
        FreeAllDataStructures();
        FINALIZE_Code_Function();
        BuiltinCallTest::TearDown();
        g_subFunctionsOption = saved_subFunctions_;
    }
    static BuiltinFn Named(const char* name) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        g_pFunction = &the_functions[id];
        return the_functions[id].f_routine;
    }
    int NewMap() {
        RValue r = Call(Named("ds_map_create"), {});
        return int32_t(uint32_t(r.v64));
    }
    void Add(int map, const char* key, RValue v) {
        RValue k = Str(key);
        themaps.Get(map)->Add(&k, &v);
        FREE_RValue(&k);
        FREE_RValue(&v);
    }
    std::string Encode(int map, bool pretty = false) { return TextOf(F_JsonEncode, {Num(map), Bool(pretty)}); }
    // json_decode of the text: the new map's slot.
    int Decode(const char* text) {
        RValue r = Call(F_JsonDecode, {Str(text)});
        EXPECT_EQ(KIND_OF(&r), KIND_REF);
        EXPECT_EQ(uint32_t(uint64_t(r.v64) >> 32), DS_TAG_MAP);
        return int32_t(uint32_t(r.v64));
    }
    static const RValue* Member(int map, const char* key) {
        RValue k = Str(key);
        MapStore* e = themaps.Get(map)->Find(&k);
        FREE_RValue(&k);
        return e ? &e->m_value : nullptr;
    }
    std::string Stringify(RValue v) { return TextOf(F_JsonEncodeExt, {v}); }
    int filter_ = -1;
    bool saved_subFunctions_ = false;
};

TEST_F(Json, MapsEncodeToExactTextInIterationOrder) {
    struct Case {
        const char* key;
        RValue value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"n", Num(5), "{\"n\":5.0}"},
        {"r", Num(0.1), "{\"r\":0.10000000000000001}"},
        {"s", Str("a/b\n"), "{\"s\":\"a\\/b\\n\"}"},
        {"b", Bool(true), "{\"b\":true}"},
        {"u", Undef(), "{\"u\":null}"},
        {"i", I64(int64_t(1) << 40), "{\"i\":1099511627776.0}"},
        {"m", I64(2147483647), "{\"m\":2147483647.0}"},
        {"k", I64(7), "{\"k\":7}"},
        {"big", I64((int64_t(1) << 53) + 1), "{\"big\":\"@i64@20000000000001$i64$\"}"},
        {"nan", Num(std::nan("")), "{\"nan\":\"@@nan$$\"}"},
        {"inf", Num(-INFINITY), "{\"inf\":\"@@-infinity$$\"}"},
    };
    for (const Case& c : cases) {
        const int map = NewMap();
        Add(map, c.key, c.value);
        EXPECT_EQ(Encode(map), c.text) << c.key;
    }
    const int empty = NewMap();
    EXPECT_EQ(Encode(empty), "{}");
    EXPECT_EQ(Encode(empty, true), "{\n}");
    const int two = NewMap();
    Add(two, "a", Num(1));
    Add(two, "b", Num(2));
    std::string order;
    for (MapStore* e = themaps.Get(two)->FindFirst(); e; e = themaps.Get(two)->FindNext(&e->m_key))
        order += std::string("\"") + RValueStringText(&e->m_key) + "\":" + (e->m_value.val == 1 ? "1.0" : "2.0") + ",";
    order.pop_back();
    EXPECT_EQ(Encode(two), "{" + order + "}");
    EXPECT_EQ(Encode(two, true).find(": "), std::string::npos);
    EXPECT_EQ(TextOf(F_JsonEncode, {Num(99)}), "");
}

TEST_F(Json, ANestedMapIsAnObjectOnlyWhenMarked) {
    const int outer = NewMap(), inner = NewMap();
    Add(inner, "x", Num(1));
    RValue r = Call(Named("ds_map_add_map"), {Num(outer), Str("in"), Num(inner)});
    FREE_RValue(&r);
    Add(outer, "plain", Num(inner));
    const std::string text = Encode(outer);
    EXPECT_NE(text.find("\"in\":{\"x\":1.0}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"plain\":1.0"), std::string::npos) << text;
}

TEST_F(Json, AMapHoldingItselfEncodesNullInside) {
    const int map = NewMap();
    RValue self = Num(map);
    self.kind |= DS_MARK_MAP;
    Add(map, "me", self);
    EXPECT_EQ(Encode(map), "{\"me\":null}");
    // Clear the self reference before teardown destroys nested containers.
    RValue k = Str("me");
    MapStore* e = themaps.Get(map)->Find(&k);
    FREE_RValue(&k);
    e->m_value.kind = KIND_UNDEFINED;
}

TEST_F(Json, DecodeWrapsNonObjectsInDefault) {
    const int list = Decode("[1,2]");
    const RValue* d = Member(list, "default");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->kind & DS_MARK_LIST);
    CDS_List* l = GetDsList(int(d->val));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Size(), 2);
    EXPECT_EQ(l->GetValue(1)->val, 2);

    for (const char* text : {"hello", "null"}) {
        const RValue* s = Member(Decode(text), "default");
        ASSERT_NE(s, nullptr) << text;
        ASSERT_EQ(KIND_OF(s), KIND_STRING) << text;
        EXPECT_STREQ(RValueStringText(s), text);
    }
    const RValue* five = Member(Decode("5"), "default");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(KIND_OF(five), KIND_NUMBER);
    EXPECT_EQ(five->val, 5);
}

TEST_F(Json, DecodeRestoresMarkersAndIntegerRanges) {
    const int map = Decode(
        "{\"nan\":\"@@nan$$\",\"big\":\"@i64@20000000000001$i64$\",\"short\":\"@i64@$i64$\",\"open\":\"@i64@123456$\","
        "\"m\":2147483647.0,\"wide\":4294967296,\"t\":true,\"huge\":10000000000000000000}");
    EXPECT_TRUE(std::isnan(Member(map, "nan")->val));
    EXPECT_EQ(KIND_OF(Member(map, "big")), KIND_INT64);
    EXPECT_EQ(Member(map, "big")->v64, (int64_t(1) << 53) + 1);
    EXPECT_EQ(KIND_OF(Member(map, "short")), KIND_STRING);
    EXPECT_EQ(KIND_OF(Member(map, "open")), KIND_STRING);
    EXPECT_EQ(KIND_OF(Member(map, "m")), KIND_NUMBER);
    EXPECT_EQ(KIND_OF(Member(map, "wide")), KIND_INT64);
    EXPECT_EQ(KIND_OF(Member(map, "t")), KIND_NUMBER);
    EXPECT_EQ(Member(map, "t")->val, 1);
    // Beyond the signed 64-bit range: a real with the magnitude, not a clamped int64.
    EXPECT_EQ(KIND_OF(Member(map, "huge")), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(Member(map, "huge")->val, 1e19);
}

TEST_F(Json, NestingIsLimited) {
    auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    const std::string ok = nested(100), deep = nested(129);
    const RValue* d = Member(Decode(ok.c_str()), "default");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->kind & DS_MARK_LIST);
    const RValue* s = Member(Decode(deep.c_str()), "default");
    ASSERT_EQ(KIND_OF(s), KIND_STRING);

    RValue parsed = Call(F_JsonDecodeExt, {Str(ok.c_str())});
    EXPECT_EQ(KIND_OF(&parsed), KIND_ARRAY);
    FREE_RValue(&parsed);
    EXPECT_EQ(ErrorOf(F_JsonDecodeExt, {Str(deep.c_str())}).rfind("JSON parse error : ", 0), 0u);
}

// Found by fuzz_json: an array at the deepest nesting the reader takes went
// under "default" one level deeper, and the map's text no longer decoded.
TEST_F(Json, AValuePutUnderDefaultStaysWithinTheNestingLimit) {
    auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    const std::string deepest = nested(128), below = nested(127);
    const RValue* kept = Member(Decode(below.c_str()), "default");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->kind & DS_MARK_LIST);
    const int map = Decode(deepest.c_str());
    const RValue* text = Member(map, "default");
    ASSERT_EQ(KIND_OF(text), KIND_STRING);
    EXPECT_EQ(RValueStringText(text), deepest);
    for (int slot : {map, Decode(below.c_str())}) {
        const std::string encoded = Encode(slot);
        EXPECT_GE(JSONToDSMap(encoded.c_str(), -1), 0) << encoded.size();
    }
    // An object that deep is the map itself, not put under "default".
    const std::string object = std::string(127, '[').insert(0, "{\"a\":") + std::string(127, ']') + "}";
    EXPECT_EQ(Member(Decode(object.c_str()), "default"), nullptr);
}

TEST_F(Json, ParseErrorsAndStrictTrailingText) {
    EXPECT_EQ(ErrorOf(F_JsonDecodeExt, {Str("1 2")}), "JSON parse error : extra characters at the end of JSON");
    EXPECT_EQ(ErrorOf(F_JsonDecodeExt, {Num(1)}), "json_parse : expects a string argument");
    EXPECT_EQ(ErrorOf(F_JsonDecodeExt, {Str("{\"a\":")}).rfind("JSON parse error : ", 0), 0u);
    EXPECT_EQ(ErrorOf(F_JsonEncodeExt, {}), "json_stringify expects a parameter");
    EXPECT_EQ(Number(F_JsonDecodeExt, {Str("1 \n\t")}), 1);
    g_strictJsonHandling = false;
    EXPECT_EQ(Number(F_JsonDecodeExt, {Str("1 2")}), 1);
    RValue null = Call(F_JsonDecodeExt, {Str("null")});
    EXPECT_EQ(KIND_OF(&null), KIND_UNDEFINED);
}

// A map followed by a line comment that ends with the text decodes; one
// followed by a block comment never closed is not JSON, and json_decode
// keeps the text.
TEST_F(Json, AMapEndingInACommentDecodesOnlyWhenTheCommentIsClosed) {
    const int map = Decode("{\"a\":2}//");
    ASSERT_NE(Member(map, "a"), nullptr);
    EXPECT_EQ(Member(map, "a")->val, 2);
    const RValue* kept = Member(Decode("{\"a\":2}/*"), "default");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(KIND_OF(kept), KIND_STRING);
    EXPECT_STREQ(RValueStringText(kept), "{\"a\":2}/*");
}

// Each text is placed so that its terminator is the last readable byte
// before a page the process may not read: a parser that reads one byte past
// the text ends the test.
TEST_F(Json, TextsEndingInsideACommentOrStringReadNothingPastThem) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* area =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
    auto atPageEnd = [&](const char* text) {
        const size_t bytes = std::strlen(text) + 1;
        char* at = area + page - bytes;
        std::memcpy(at, text, bytes);
        return at;
    };
    struct Case {
        const char* text;
        bool parses;
        double value;
    };
    const Case cases[] = {
        // A line comment ends with the text; a block comment or string left open is an error.
        {"1//", true, 1},         {"1 //", true, 1},           {"1/*", false, 0},
        {"1 /* open", false, 0},  {"\"open", false, 0},        {"[1]//", true, 1},
        {"1 // done\n", true, 1}, {"1 /* closed */", true, 1}, {"1", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue out{};
        const bool ok = JsonParse(&out, atPageEnd(c.text));
        EXPECT_EQ(ok, c.parses);
        if (ok && c.parses) {
            if (KIND_OF(&out) == KIND_ARRAY)
                EXPECT_EQ(ARRAY_RVAL_RValue(&out, 0)->val, c.value);
            else
                EXPECT_EQ(REAL_RValue(&out), c.value);
        } else {
            EXPECT_NE(g_pJsonParseError, nullptr);
        }
        FREE_RValue(&out);
    }
    // json_decode of such a text keeps it as the "default" text, as for any text that is not JSON.
    const RValue* kept = Member(Decode("1/*"), "default");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(KIND_OF(kept), KIND_STRING);
    munmap(area, 2 * page);
}

// Numbers far outside the integer range are written as reals; one marked as
// a nested container names none and is written as null.
TEST_F(Json, HugeNumbersEncodeAsRealsAndNameNoContainer) {
    const int map = Decode("{\"big\":1e19,\"small\":-1e300}");
    const int back = Decode(Encode(map).c_str());
    ASSERT_NE(Member(back, "big"), nullptr);
    EXPECT_DOUBLE_EQ(Member(back, "big")->val, 1e19);
    EXPECT_DOUBLE_EQ(Member(back, "small")->val, -1e300);

    const int holder = NewMap();
    RValue marked = Num(1e19);
    marked.kind |= DS_MARK_MAP;
    Add(holder, "m", marked);
    EXPECT_EQ(Encode(holder), "{\"m\":null}");
}

TEST_F(Json, ParseKeepsMarkersOnlyWhenAsked) {
    RValue nan = Call(F_JsonDecodeExt, {Str("\"@@nan$$\"")});
    ASSERT_EQ(KIND_OF(&nan), KIND_NUMBER);
    EXPECT_TRUE(std::isnan(nan.val));
    EXPECT_EQ(TextOf(F_JsonDecodeExt, {Str("\"@@nan$$\""), Undef(), Bool(true)}), "@@nan$$");
    RValue big = Call(F_JsonDecodeExt, {Str("\"@i64@20000000000001$i64$\"")});
    EXPECT_EQ(KIND_OF(&big), KIND_INT64);
    EXPECT_EQ(big.v64, (int64_t(1) << 53) + 1);
    EXPECT_EQ(Stringify(I64((int64_t(1) << 53) + 1)), "\"@i64@20000000000001$i64$\"");
    EXPECT_EQ(Stringify(I64(-2)), "-2");
}

TEST_F(Json, ParseFilterSeesElementsLastFirstThenTheWhole) {
    RValue r = Call(F_JsonDecodeExt, {Str("[1,2]"), Num(filter_)});
    EXPECT_EQ(g_seenKeys, (std::vector<std::string>{"1", "0", ""}));
    FREE_RValue(&r);
}

TEST_F(Json, StructsRoundTripAndSelfReferencesEncodeNull) {
    RValue s = Call(F_JsonDecodeExt, {Str("{\"a\":1,\"b\":[true,\"x\"]}")});
    ASSERT_EQ(KIND_OF(&s), KIND_STRUCT);
    RValue a = Undef();
    ASSERT_TRUE(Variable_GetValue_Direct(s.pObj, Code_Variable_Find_Slot_From_Name(s.pObj, "a"), ARRAY_INDEX_NONE, &a,
                                         false, false));
    EXPECT_EQ(a.val, 1);
    const std::string text = TextOf(F_JsonEncodeExt, {s});
    EXPECT_NE(text.find("\"a\":1"), std::string::npos) << text;
    EXPECT_NE(text.find("\"b\":[true,\"x\"]"), std::string::npos) << text;

    RValue loop = Call(F_JsonDecodeExt, {Str("{\"k\":2}")});
    RValue selfRef = loop;
    Variable_SetValue_Direct(loop.pObj, Code_Variable_FindAlloc_Slot_From_Name(loop.pObj, "me"), ARRAY_INDEX_NONE,
                             &selfRef);
    const std::string cyc = TextOf(F_JsonEncodeExt, {loop});
    EXPECT_NE(cyc.find("\"me\":null"), std::string::npos) << cyc;
    EXPECT_NE(cyc.find("\"k\":2"), std::string::npos) << cyc;
}

// The whole bytes of a string value (its record's length, NULs included).
std::string Bytes(const RValue& v) {
    const RefString* r = v.pRefString;
    return r && r->m_thing ? std::string(r->m_thing, r->size()) : std::string();
}

TEST_F(Json, AnEscapedNulKeepsTheWholeStringBothWays) {
    const std::string expected("x\0y", 3);
    RValue s = Call(F_JsonDecodeExt, {Str("{\"a\":\"x\\u0000y\"}")});
    ASSERT_EQ(KIND_OF(&s), KIND_STRUCT);
    RValue a = Undef();
    ASSERT_TRUE(Variable_GetValue_Direct(s.pObj, Code_Variable_Find_Slot_From_Name(s.pObj, "a"), ARRAY_INDEX_NONE, &a,
                                         false, false));
    ASSERT_EQ(KIND_OF(&a), KIND_STRING);
    EXPECT_EQ(Bytes(a), expected);
    // Written back, the NUL is an escape again and the rest is still there.
    EXPECT_EQ(TextOf(F_JsonEncodeExt, {a}), "\"x\\u0000y\"");
    FREE_RValue(&a);

    const RValue* m = Member(Decode("{\"a\":\"x\\u0000y\"}"), "a");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(KIND_OF(m), KIND_STRING);
    EXPECT_EQ(Bytes(*m), expected);
    // A marker followed by a NUL and more text is text, not the marker.
    RValue nanish = Call(F_JsonDecodeExt, {Str("\"@@nan$$\\u0000x\"")});
    ASSERT_EQ(KIND_OF(&nanish), KIND_STRING);
    EXPECT_EQ(Bytes(nanish), std::string("@@nan$$\0x", 9));
    FREE_RValue(&nanish);
}

TEST_F(Json, StringifyFilterSeesContainersBeforeMembers) {
    RValue arr = Array({Num(1), Num(2)});
    RValue r = Call(F_JsonEncodeExt, {arr, Bool(false), Num(filter_)});
    EXPECT_EQ(std::string(RValueStringText(&r)), "[1.0,2.0]");
    EXPECT_EQ(g_seenKeys, (std::vector<std::string>{"", "0", "1"}));
    FREE_RValue(&r);
}

// A filter given as a function, with no self of its own, runs in the global
// scope both ways: the global object is its self and its other.
TEST_F(Json, FiltersRunWithTheGlobalObjectAsSelf) {
    ZVObjectBase* const savedGlobal = g_pGlobal;
    ZVObjectBase* const global = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    g_pGlobal = global;
    struct Case {
        const char* name;
        std::function<RValue()> run;
    };
    const Case cases[] = {
        {"json_parse",
         [&] {
             return Call(F_JsonDecodeExt, {Str("[1]"), Num(filter_)});
         }},
        {"json_stringify",
         [&] {
             return Call(F_JsonEncodeExt, {Array({Num(1)}), Bool(false), Num(filter_)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seenSelves.clear();
        g_seenOthers.clear();
        RValue r = c.run();
        FREE_RValue(&r);
        EXPECT_EQ(g_seenSelves.size(), 2u);
        for (CInstance* self : g_seenSelves) EXPECT_EQ(self, reinterpret_cast<CInstance*>(global));
        for (CInstance* other : g_seenOthers) EXPECT_EQ(other, reinterpret_cast<CInstance*>(global));
    }
    g_pGlobal = savedGlobal;
}

TEST_F(Json, MapTextHelpers) {
    const int map = JSONToDSMap("{\"a\":1}", -1);
    ASSERT_GE(map, 0);
    EXPECT_EQ(Member(map, "a")->val, 1);
    EXPECT_EQ(JSONToDSMap("{\"a\":2,\"b\":3}", map), -1);
    EXPECT_EQ(Member(map, "a")->val, 1);  // present keys keep their value
    EXPECT_EQ(Member(map, "b")->val, 3);
    EXPECT_EQ(JSONToDSMap("not json", -1), -1);
    char* text = nullptr;
    DSMapToJSON(map, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("\"b\":3.0"), std::string::npos);
    free(text);
}

TEST_F(Json, ReferencesTravelAsRefStrings) {
    const int map = NewMap();
    RValue ref = Kind(KIND_REF, (int64_t(DS_TAG_MAP) << 32) | uint32_t(map));
    EXPECT_EQ(Stringify(ref), "\"@ref ds_map(" + std::to_string(map) + ")\"");
    struct Case {
        const char* text;
        uint32_t kind;
        int64_t payload;
    };
    const std::vector<Case> cases = {
        {"\"@ref ds_map(0)\"", KIND_REF, (int64_t(DS_TAG_MAP) << 32) | 0},
        {"\"@ref ds_map(7)\"", KIND_REF, (int64_t(DS_TAG_MAP) << 32) | 0xFFFFFFFFu},  // no such map
        {"\"@ref ds_map\"", KIND_UNDEFINED, 0},
        {"\"@ref nothing(1)\"", KIND_UNDEFINED, 0},
    };
    for (const Case& c : cases) {
        RValue r = Call(F_JsonDecodeExt, {Str(c.text)});
        EXPECT_EQ(KIND_OF(&r), c.kind) << c.text;
        if (c.kind == KIND_REF) {
            EXPECT_EQ(r.v64, c.payload) << c.text;
        }
    }
}

TEST_F(Json, TheFuzzSeedsDecodeWithoutFault) {
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_JSON_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FuzzJsonOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

}  // namespace

namespace {

// Every value of a decoded map as text: kinds with their marks, the exact
// bits of numbers, strings byte for byte, and each nested container's index
// with its own values, in iteration order.
std::string DumpValue(const RValue* v);

std::string DumpList(int slot) {
    CDS_List* list = GetDsList(slot);
    if (!list) return "<no list " + std::to_string(slot) + ">";
    std::string out = "L" + std::to_string(slot) + "[";
    for (int i = 0; i < list->Size(); ++i) out += DumpValue(list->GetValue(i)) + ",";
    return out + "]";
}

std::string DumpMap(int slot) {
    CDS_Map* map = themaps.Get(slot);
    if (!map) return "<no map " + std::to_string(slot) + ">";
    std::string out = "M" + std::to_string(slot) + "{";
    for (MapStore* e = map->FindFirst(); e; e = map->FindNext(&e->m_key))
        out += DumpValue(&e->m_key) + ":" + DumpValue(&e->m_value) + ",";
    return out + "}";
}

std::string DumpValue(const RValue* v) {
    if (!v) return "<null>";
    const uint32_t kind = KIND_OF(v);
    std::string out = "k" + std::to_string(v->kind) + "f" + std::to_string(v->flags) + "=";
    if (kind == KIND_STRING) {
        const RefString* s = v->pRefString;
        return out + "'" + (s && s->m_thing ? std::string(s->m_thing, s->size()) : std::string()) + "'";
    }
    out += std::to_string(v->v64);
    if (v->kind & DS_MARK_MAP) out += DumpMap(int(v->val));
    if (v->kind & DS_MARK_LIST) out += DumpList(int(v->val));
    return out;
}

}  // namespace

// json_decode reads a plain JSON object straight into the containers, and
// json-c reads anything else: either way the maps, lists, their indices and
// every value are those the conversion of json-c's tree makes (JSONToDSMap
// below), and the direct reader leaves nothing made when it passes a text on.
TEST_F(Json, DecodeGivesWhatTheTreeGivesForEveryKindOfText) {
    const std::string many = [] {
        std::string t = "{\"numbers\":[";
        for (int i = 0; i < 300; ++i) t += std::to_string(i * 7) + ".5,";
        t += "1],\"objects\":[";
        for (int i = 0; i < 300; ++i)
            t += "{\"id\":" + std::to_string(i) + ",\"name\":\"item" + std::to_string(i) + "\"},";
        return t + "{}]}";
    }();
    struct Text {
        const char* text;
        bool direct;  // read by the direct reader, else passed on to json-c
    };
    std::vector<Text> texts;
    for (const char* text : {
             "{}",
             " \t\r\n{ } \n",
             "{\"a\":1,\"b\":-2.5e3,\"c\":\"x\",\"d\":true,\"e\":false,\"f\":null,\"g\":[],\"h\":{}}",
             "{\"nest\":{\"list\":[1,[2,[3,{\"deep\":[]}]],{\"k\":\"v\"}],\"after\":7},\"last\":[{},{}]}",
             "{\"zero\":0,\"negzero\":-0,\"neg\":-2147483647,\"min\":-2147483648,\"max\":2147483647,\"wide\":"
             "2147483648,"
             "\"big\":999999999999999999,\"nbig\":-999999999999999999,\"frac\":0.1,\"exp\":1E5,\"tiny\":5e-324,"
             "\"over\":1e400,\"negexp\":-1.25e-2}",
             "{\"esc\":\"\\\"\\\\\\/"
             "\\b\\f\\n\\r\\t\",\"u\":\"\\u00e9\\u4e2d\\u0041\",\"pair\":\"\\ud83d\\ude00\",\"nul\":\"a\\u0000b\","
             "\"raw\":\"caf\xc3\xa9 \xff\xfe\",\"\":\"empty name\",\"space in name\":1}",
             "{\"nan\":\"@@nan$$\",\"inf\":\"@@infinity$$\",\"i64\":\"@i64@20000000000001$i64$\",\"short\":\"@i64@1$"
             "i64$\","
             "\"ref\":\"@ref ds_map(0)\",\"norefkind\":\"@ref nothing(3)\"}",
             "{\"sync_time\":[2026100],\"main\":[\"1\",\"ann\",\"\",\"ann@example.org\",\"b3BlbnNlc2FtZQ==\",\"1\"]}",
             many.c_str(),
         })
        texts.push_back({text, true});
    for (const char* text : {
             "{\"a\":1 /* a comment */}",
             "{\"a\":1} // trailing comment",
             "{'a':1}",
             "{\"a\":\"\\x41\"}",
             "{\"a\":\"\\ud83d\"}",
             "{\"a\":\"\\ude00\"}",
             "{\"a\":\"tab\there\"}",
             "{\"k\\u0000ey\":1}",
             "{\"a\":01}",
             "{\"a\":+1}",
             "{\"a\":.5}",
             "{\"a\":1.}",
             "{\"a\":0x10}",
             "{\"a\":12345678901234567890}",
             "{\"a\":-12345678901234567890}",
             "{\"a\":NaN}",
             "{\"a\":Infinity}",
             "{\"a\":True}",
             "{\"a\":[1,2,]}",
             "{\"a\":1,}",
             "{\"a\":1,\"a\":2}",
             "{\"a\":{\"x\":1},\"a\":[2]}",
             "{\"a\":1}trailing",
             "{\"a\":1}{\"b\":2}",
             "\xef\xbb\xbf{\"bom\":1}",
             "{\"a\":1",
             "{\"a\"}",
             "{\"a\":\"unterminated}",
             "[1,2]",
             "hello",
         })
        texts.push_back({text, false});
    for (const auto& [text, expectDirect] : texts) {
        SCOPED_TRACE(text);
        FreeAllDataStructures();
        themaps.Reset();
        thelists.Reset();
        // Something made first, so that indices are taken from a table in use.
        const int before = NewMap();
        const int direct = JsonDecodeObjectDirect(text, std::strlen(text));
        EXPECT_EQ(direct >= 0, expectDirect);
        if (direct < 0) {
            int maps = 0, lists = 0, highest = 0, length = 0;
            maps = CountDsMapEntries(highest, length);
            lists = CountDsListEntries(highest, length);
            EXPECT_EQ(maps, 1) << "the direct reader left a map behind";
            EXPECT_EQ(lists, 0) << "the direct reader left a list behind";
        }
        const std::string directDump = direct >= 0 ? DumpMap(direct) : "";
        if (direct >= 0) DestroyDsMap(direct, false);
        const int tree = JSONToDSMap(text, -1);
        if (direct >= 0) {
            EXPECT_EQ(tree, direct) << "the same index";
            EXPECT_EQ(tree >= 0 ? DumpMap(tree) : "", directDump);
        }
        // Through the built-in either way: what json-c's tree gives.
        if (tree >= 0) {
            const std::string treeDump = DumpMap(tree);
            DestroyDsMap(tree, false);
            const int decoded = Decode(text);
            EXPECT_EQ(decoded, tree);
            EXPECT_EQ(DumpMap(decoded), treeDump);
        }
        DestroyDsMap(before, false);
    }
}

// The texts the fuzzer keeps read the same both ways whenever the direct
// reader takes them.
TEST_F(Json, TheFuzzSeedsDecodeDirectlyAsTheTreeDecodesThem) {
    size_t direct = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_JSON_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string text(bytes.c_str());  // up to a NUL, as a string value holds it
        FreeAllDataStructures();
        themaps.Reset();
        thelists.Reset();
        const int slot = JsonDecodeObjectDirect(text.c_str(), text.size());
        if (slot < 0) continue;
        ++direct;
        const std::string dump = DumpMap(slot);
        DestroyDsMap(slot, false);
        const int tree = JSONToDSMap(text.c_str(), -1);
        EXPECT_EQ(tree, slot) << entry.path();
        EXPECT_EQ(DumpMap(tree), dump) << entry.path();
    }
    EXPECT_GT(direct, 0u);
}

namespace {

std::string FixtureText(const std::string& name) {
    std::ifstream in(std::string(KESTOVA_JSON_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// An account file as the application stores it (objects of 0 to 15 members,
// nested maps and lists, escapes, non-ASCII text, every kind of number)
// decodes and encodes to the very bytes it always has, and so does the map's
// own text form: the member order a stored file is written back in is the
// maps' iteration order, whatever form a map keeps its members in.
TEST_F(Json, AStoredAccountFileEncodesToTheSameBytes) {
    const std::string stored = FixtureText("account.info");
    const int map = Decode(stored.c_str());
    const std::string encoded = Encode(map);
    RValue written = Call(Named("ds_map_write"), {Num(map)});
    const std::string text = RValueStringText(&written);
    FREE_RValue(&written);
    EXPECT_EQ(encoded, FixtureText("account.info.encoded"));
    EXPECT_EQ(text, FixtureText("account.info.maptext"));
    // Read back, the encoded text encodes to itself.
    EXPECT_EQ(Encode(Decode(encoded.c_str())), encoded);
}
