// Extension packages read from an "EXTN" chunk, their native functions
// loaded from the fixture library and reached by id, method and name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/platform/native/NativeCalls.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "tests/support/core/MadeValues.h"
#include "tests/support/core/ScriptTableFixture.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/gamedata/ExtensionChunk.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"

namespace {
namespace ExtensionPackagesTestLocal {

// Writes the chunk's records bottom-up into a data file image.
struct ChunkBuilder {
    // The eight zero bytes also keep every record away from offset 0, so an offset of 0 can stand
    // for an absent entry.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0);  // offset 0 stays "no text"
    // Each writer takes this before it appends and returns it as the record's offset, counted from
    // the start of the image.
    uint32_t Here() const { return uint32_t(bytes.size()); }
    // Adds the text, its terminator and zeros up to a multiple of 4, so the words that follow stay
    // aligned: "libtfix.so" takes 10 + 1 bytes and is padded to 12.
    uint32_t Text(const std::string& t) {
        uint32_t at = Here();
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        while (bytes.size() % 4) bytes.push_back(0);
        return at;
    }
    // Stores each word with its lowest byte first: 0x01020304 becomes 04 03 02 01.
    uint32_t Words(const std::vector<uint32_t>& words) {
        uint32_t at = Here();
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
        return at;
    }
    // A record is six words and then one word per argument, so a function with two arguments takes
    // 8 words, or 32 bytes.
    uint32_t Function(const std::string& name, int id, int kind, int result, const std::string& ext,
                      std::vector<uint32_t> args) {
        // The Text calls append to the image while this list is built, so the strings are complete
        // before Words takes the record's own offset. Calling Words first would put text in the
        // middle of a record.
        std::vector<uint32_t> w = {Text(name),       uint32_t(id), uint32_t(kind),
                                   uint32_t(result), Text(ext),    uint32_t(args.size())};
        w.insert(w.end(), args.begin(), args.end());
        return Words(w);
    }
    uint32_t File(const std::string& name, const std::string& init, int kind, std::vector<uint32_t> functions,
                  const std::string& final = "") {
        // The final function's name is stored before the init function's, the reverse of the
        // parameters. An empty name is stored as offset 0 rather than as an empty text.
        std::vector<uint32_t> w = {Text(name), final.empty() ? 0 : Text(final), init.empty() ? 0 : Text(init),
                                   uint32_t(kind), uint32_t(functions.size())};
        w.insert(w.end(), functions.begin(), functions.end());
        return Words(w);
    }
    // The value is stored as base64 text whatever its kind; the kind tells the loader how to read
    // the decoded text. The encoded form has to fit the 256-byte array.
    uint32_t Option(const std::string& name, const std::string& value, int kind) {
        char encoded[256];
        base64_encode(value.data(), int(value.size()), encoded, sizeof encoded);
        return Words({Text(name), Text(encoded), uint32_t(kind)});
    }
    uint32_t Package(const std::string& folder, const std::string& name, const std::string& version,
                     std::vector<uint32_t> files, std::vector<uint32_t> options) {
        // A list is its count followed by the offsets. Both lists are written before the package
        // record, which holds only their offsets.
        std::vector<uint32_t> fl = {uint32_t(files.size())};
        fl.insert(fl.end(), files.begin(), files.end());
        uint32_t fileList = Words(fl);
        std::vector<uint32_t> ol = {uint32_t(options.size())};
        ol.insert(ol.end(), options.begin(), options.end());
        uint32_t optionList = Words(ol);
        return Words({Text(folder), Text(name), Text(version), Text("Cls"), fileList, optionList});
    }
    // The chunk body; returns its offset.
    uint32_t Body(std::vector<uint32_t> packages) {
        std::vector<uint32_t> w = {uint32_t(packages.size())};
        w.insert(w.end(), packages.begin(), packages.end());
        // The body is written last, so it runs to the end of the image. Load and the damaged-chunk
        // test both rely on that.
        return Words(w);
    }
    // The loader gets the whole image as well as the body's place in it, because the offsets in
    // the records count from the start of the image.
    int Load(uint32_t body) { return Extension_Load(bytes.data(), bytes.size(), body, bytes.size() - body); }
};

std::vector<std::string> g_lines;
void Collect(const char* text) { g_lines.emplace_back(text); }
// DLL_SetDisabledQuery takes a plain function, which can't capture a test's state, so the answer
// is kept in a global.
bool g_disabled = false;
bool Disabled() { return g_disabled; }

using madevalues::Number;

// Each test loads a chunk, lets Extension_PrePrepare load its libraries and then calls into them.
// The fixture keeps its own handle on the same library to read the counters that those calls
// change.
class Extensions : public ::testing::Test {
protected:
    void SetUp() override {
        // Values and structs the tests make name their variables, on the main thread.
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        g_fNoErrorWindow = true;
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = Collect;
        g_lines.clear();
        g_disabled = false;
        DLL_SetDisabledQuery(Disabled);
        Platform_SetBundleFolder(KESTOVA_TFIX_DIR);
        // Opening a library that is already loaded, or loading it again later, gives the same copy
        // within a process. So the variables found through this handle are the ones the package's
        // functions use.
        m_own = ::dlopen(KESTOVA_TFIX_DIR "libtfix.so", RTLD_NOW);
        ASSERT_NE(m_own, nullptr);
        // The library can stay loaded from one test to the next, so its counters are set back to 0
        // here.
        for (const char* c : {"tfix_entry_calls", "tfix_ext_init_calls"}) *static_cast<int*>(::dlsym(m_own, c)) = 0;
    }
    void TearDown() override {
        // The packages and their libraries are let go before the fixture closes its own handle at
        // the end.
        Extension_Reset();
        DLL_Reset();
        Extension_SetFunctionCaller(nullptr);
        DLL_SetDisabledQuery(nullptr);
        Platform_SetBundleFolder("");
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        g_fNoErrorWindow = false;
        // The options below are changed by single tests but put back here, so they are restored
        // even when an assertion ends a test early.
        g_subFunctionsOption = false;
        Code_Variable_Reset();
        ClearWhiteLists();
        // The variable is removed before the path prefixes are reset, the same order in which the
        // test that sets it works.
        test_env::Unset("XDG_DATA_HOME");
        Platform_ResetPrePends();
        ::dlclose(m_own);
    }
    // The name has to be an int that the library exports, since the address found is read
    // directly.
    int Counter(const char* name) { return *static_cast<int*>(::dlsym(m_own, name)); }

    // One package "Fix" in folder `folder`: a native file with tfix_ext_add
    // (id 3) and tfix_ext_init (id 4, the init function), a kind-5 file with
    // id 5, and options.
    int LoadFixture(const char* folder, const std::string& init = "tfix_ext_init", const std::string& final = "") {
        ChunkBuilder b;
        uint32_t add = b.Function("ext_add", 3, 12, 2, "tfix_ext_add", {2, 2});
        uint32_t initF = b.Function("ext_init", 4, 12, 2, "tfix_ext_init", {});
        // This names the same native function as ext_add, so a different outcome for id 5 comes
        // from the kind of its file and not from a missing symbol.
        uint32_t noop = b.Function("ext_noop", 5, 12, 2, "tfix_ext_add", {2, 2});
        uint32_t native = b.File("libtfix.so", init, 1, {add, initF}, final);
        uint32_t dummy = b.File("other.so", "", 5, {noop});
        uint32_t script = b.File("source.ktl", "", 2, {});
        // "on" and "lower" differ only in the capital letter, which decides whether a kind 0
        // option reads as true.
        std::vector<uint32_t> options = {b.Option("on", "True", 0), b.Option("lower", "true", 0),
                                         b.Option("rate", "2.5", 1), b.Option("key", "abc#1", 2)};
        uint32_t p = b.Package(folder, "Fix", "1.2.3", {native, dummy, script}, options);
        // The first package offset is 0, an empty slot, so "Fix" gets index 1. The tests expect
        // that index, which shows that empty slots are counted.
        int loaded = b.Load(b.Body({0, p}));
        // The builder is local, so a copy is kept for the test that damages the image.
        m_image = b;
        return loaded;
    }
    void* m_own = nullptr;
    ChunkBuilder m_image;
};

TEST_F(Extensions, NativeFunctionRunsByIndexByIdAndAsMethod) {
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    // The highest id in the package, not the number of functions: the ids are 3, 4 and 5.
    EXPECT_EQ(Extension_MaxFunction(), 5);
    RValue args[2] = {Number(2), Number(40)};
    // Starting from -1 makes a call that never writes its result visible.
    RValue result = Number(-1);
    EXPECT_EQ(Extension_Call_DLL_Function(nullptr, nullptr, 3, 2, args, &result), 1);
    EXPECT_DOUBLE_EQ(result.val, 42);
    result = Number(-1);
    // Here the id carries the 500000 offset, which leads to the same function as the plain 3
    // above.
    Ext_Call(nullptr, nullptr, 500003, 2, args, &result);
    EXPECT_DOUBLE_EQ(result.val, 42);
    // The core's road (function table and method values) goes through the
    // installed caller.
    ASSERT_NE(g_pExtensionFunctionCaller, nullptr);
    result = Number(-1);
    g_pExtensionFunctionCaller(nullptr, nullptr, 3, 2, args, &result);
    EXPECT_DOUBLE_EQ(result.val, 42);
    // Compiled code's road: the name resolves to 500000 + id and the call
    // goes through the function table.
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("ext_add", &id));
    EXPECT_EQ(id, 500003);
    EXPECT_EQ(Function_GetArguments(id), 2);
    RValue idValue = Number(id);
    // A plain number counts as callable when it is the id of an extension function.
    EXPECT_TRUE(RValue_IsCallable(&idValue));
    ZVRValue zargs[2];
    zargs[0].val = 5;
    zargs[0].kind = KIND_NUMBER;
    zargs[1].val = 6;
    zargs[1].kind = KIND_NUMBER;
    // This road takes an array of pointers to the arguments, while the calls above take the values
    // one after another.
    ZVRValue* argv[2] = {&zargs[0], &zargs[1]};
    ZVRValue zresult;
    ZVKTL_CallExtensionFunction(nullptr, nullptr, zresult, 2, id, argv);
    EXPECT_DOUBLE_EQ(zresult.val, 11);
    // As a method value.
    ZVRValue callee;
    callee.val = id;
    callee.kind = KIND_NUMBER;
    ZVRValue mresult;
    ZVKTL_CallMethod(nullptr, nullptr, mresult, 2, callee, argv);
    EXPECT_DOUBLE_EQ(mresult.val, 11);
    EXPECT_EQ(Extension_Function_GetId("ext_add"), 3);
    // The lookup accepts the native name as well as the game's name. Ids 3 and 5 both have this
    // native name, and the first one loaded is the answer.
    EXPECT_EQ(Extension_Function_GetId("tfix_ext_add"), 3);
    EXPECT_EQ(Extension_Function_GetArguments(3), 2);
    // An unknown id gives -100 instead of a count.
    EXPECT_EQ(Extension_Function_GetArguments(77), -100);
    EXPECT_STREQ(Extension_Function_GetName(4), "ext_init");
}

TEST_F(Extensions, AKindFiveFileLeavesTheResultAlone) {
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    RValue args[2] = {Number(2), Number(40)};
    RValue result = Number(-7);
    // The return value 0 says that nothing was called, and the result keeps its -7.
    EXPECT_EQ(Extension_Call_DLL_Function(nullptr, nullptr, 5, 2, args, &result), 0);
    EXPECT_DOUBLE_EQ(result.val, -7);
    EXPECT_EQ(Extension_Function_GetKind(5), 5);
    // An id that no package has is answered in the same way, without an error.
    EXPECT_EQ(Extension_Call_DLL_Function(nullptr, nullptr, 99, 2, args, &result), 0);
}

TEST_F(Extensions, EntryPointGetsTheInterfaceTableOnce) {
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    // The package lists three files, but the library's entry point runs once.
    EXPECT_EQ(Counter("tfix_entry_calls"), 1);
    // 800 bytes are 100 pointers of 8 bytes each.
    EXPECT_EQ(*static_cast<size_t*>(::dlsym(m_own, "tfix_entry_size")), 800u);
    // The library gets the address of the variable itself, so it sees later changes to the value.
    EXPECT_EQ(*static_cast<void**>(::dlsym(m_own, "tfix_entry_55")), static_cast<void*>(&g_HTTP_ID));
}

TEST_F(Extensions, LibrariesReadOptionsThroughTheInterfaceTable) {
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    // The entries are untyped pointers, so each cast below has to repeat the exact signature of
    // the function in that slot; the compiler can't check it.
    void* const* e = Extension_RunnerInterface().entries;
    ASSERT_NE(e[94], nullptr);
    auto getValue = reinterpret_cast<void (*)(RValue*, const char*, const char*)>(e[94]);
    auto getString = reinterpret_cast<const char* (*)(const char*, const char*)>(e[95]);
    auto getReal = reinterpret_cast<double (*)(const char*, const char*)>(e[96]);
    RValue r{};
    r.kind = KIND_UNDEFINED;
    getValue(&r, "Fix", "key");
    ASSERT_EQ(KIND_OF(&r), KIND_STRING);
    EXPECT_STREQ(RValueStringText(&r), "abc#1");
    FREE_RValue(&r);
    EXPECT_STREQ(getString("Fix", "key"), "abc#1");
    // The option was stored as "2.5" but is kept as a number, and turning it back into text writes
    // two decimals.
    EXPECT_STREQ(getString("Fix", "rate"), "2.50") << "numbers in the runtime's text form";
    EXPECT_DOUBLE_EQ(getReal("Fix", "rate"), 2.5);
    EXPECT_DOUBLE_EQ(getReal("Fix", "on"), 1);
    // A package that does not exist gives 0 or the text "undefined", not an error.
    EXPECT_DOUBLE_EQ(getReal("NoSuchPackage", "rate"), 0);
    EXPECT_STREQ(getString("NoSuchPackage", "rate"), "undefined");
}

TEST_F(Extensions, OptionsAndVersionReadInTheProgramsOwnFolderWithoutLoading) {
    // Only the folder differs from the other tests. With this one the records are read but no
    // library is opened, so the call to id 3 returns 0.
    ASSERT_EQ(LoadFixture("ZuvoGames"), 0);
    Extension_PrePrepare();
    EXPECT_EQ(Counter("tfix_entry_calls"), 0);
    EXPECT_EQ(DLL_FunctionCount(), 0);
    RValue r{};
    EXPECT_EQ(Extension_Call_DLL_Function(nullptr, nullptr, 3, 0, nullptr, &r), 0);
    int fix = Extension_FindName("Fix");
    ASSERT_EQ(fix, 1);
    Extension_GetVersion(fix, &r);
    EXPECT_STREQ(RValueStringText(&r), "1.2.3");
    Extension_Option_GetCount(fix, &r);
    EXPECT_DOUBLE_EQ(r.val, 4);
    struct Case {
        const char* option;
        uint32_t kind;
        double number;
        const char* text;
    } cases[] = {
        {"on", KIND_BOOL, 1, nullptr},    {"lower", KIND_BOOL, 0, nullptr},       {"rate", KIND_NUMBER, 2.5, nullptr},
        {"key", KIND_STRING, 0, "abc#1"}, {"absent", KIND_UNDEFINED, 0, nullptr},
    };
    // Only "True" with a capital reads as true; "true" gives a boolean that is false. An option
    // that does not exist gives undefined, so its number is not compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Extension_Option_GetValue(fix, c.option, &r);
        ASSERT_EQ(KIND_OF(&r), c.kind);
        if (c.text) {
            EXPECT_STREQ(RValueStringText(&r), c.text);
        } else if (c.kind != KIND_UNDEFINED) {
            EXPECT_DOUBLE_EQ(r.val, c.number);
        }
    }
    FREE_RValue(&r);
    // Index 7 lies past the two slots of the chunk and gives undefined.
    Extension_GetVersion(7, &r);
    EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
}

TEST_F(Extensions, DisabledLoadsNoLibraryAndCallsNoEntryPoint) {
    // Set before the chunk is loaded, so the query already answers yes at every later step.
    g_disabled = true;
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    EXPECT_EQ(Counter("tfix_entry_calls"), 0);
    RValue args[2] = {Number(2), Number(40)};
    RValue result = Number(-1);
    Extension_Call_DLL_Function(nullptr, nullptr, 3, 2, args, &result);
    // The result is overwritten with 0 here, unlike a call into a kind 5 file, which leaves it as
    // it was.
    EXPECT_EQ(result.val, 0);
    // Initialisation still succeeds although the init function is not run, as the counter below
    // shows.
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_EQ(Counter("tfix_ext_init_calls"), 0);
}

TEST_F(Extensions, InitialisationCallsTheNativeFunction) {
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    EXPECT_TRUE(Extension_Initialize());
    // The init function was named in the file record by its native name, and it runs in
    // Extension_Initialize, after the library has been loaded.
    EXPECT_EQ(Counter("tfix_ext_init_calls"), 1);
}

TEST_F(Extensions, AMissingInitialisationFunctionIsAnError) {
    ASSERT_EQ(LoadFixture("fixdir", "nowhere_init"), 0);
    Extension_PrePrepare();
    std::string message;
    try {
        Extension_Initialize();
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    // The message may arrive in the exception or on the console, so both are searched as one text.
    for (const std::string& l : g_lines) message += l;
    EXPECT_NE(message.find("Could not locate initialization function nowhere_init"), std::string::npos) << message;
    EXPECT_EQ(Counter("tfix_ext_init_calls"), 0);
}

// After the modules' links the table a library receives has no empty slot.
TEST_F(Extensions, EveryEntryOfTheInterfaceTableIsFilled) {
    const ZVRunnerInterface& table = Extension_RunnerInterface();
    // Collecting the indices first makes a failure list every empty slot at once.
    std::vector<int> empty;
    for (int i = 0; i < kRunnerInterfaceEntries; ++i)
        if (!table.entries[i]) empty.push_back(i);
    EXPECT_EQ(empty, std::vector<int>{});
}

// The fixture library builds and reads values, a buffer and a ds_map, and
// uses locks, whitelists, file names and lookups, all through the table its
// entry point received.
TEST_F(Extensions, ALibraryReachesTheRuntimeThroughItsTable) {
    const std::string area = ::testing::TempDir() + "tfix_area";
    // The variable is set before the prefixes are reset, so that the save folder lies in the
    // test's own area when the library asks for a file name.
    test_env::Set("XDG_DATA_HOME", area.c_str());
    Platform_ResetPrePends();
    g_subFunctionsOption = true;  // member names come from the registry, as in current data files
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    Extension_PrePrepare();
    ASSERT_EQ(Counter("tfix_entry_calls"), 1);
    auto fixture = [this](const char* name) { return ::dlsym(m_own, name); };

    RValue made{};
    made.kind = KIND_UNDEFINED;
    // The library's test functions return 0 when all their steps worked.
    ASSERT_EQ(reinterpret_cast<int (*)(RValue*)>(fixture("tfix_iface_make"))(&made), 0);
    ASSERT_EQ(KIND_OF(&made), KIND_STRUCT);
    // The struct belongs to `made`. This pointer and `list` below must not be used after `made` is
    // freed.
    ZVObjectBase* s = made.pObj;
    EXPECT_EQ(s->FindValue("x")->val, 1.5);
    EXPECT_STREQ(RValueStringText(s->FindValue("name")), "ann");
    EXPECT_EQ(KIND_OF(s->FindValue("on")), KIND_BOOL);
    EXPECT_EQ(KIND_OF(s->FindValue("small")), KIND_INT32);
    EXPECT_EQ(s->FindValue("small")->v32, 7);
    EXPECT_EQ(KIND_OF(s->FindValue("big")), KIND_INT64);
    // 2 to the power 40 does not fit 32 bits, so a value cut on its way through the table would
    // fail here.
    EXPECT_EQ(s->FindValue("big")->v64, int64_t(1) << 40);
    const RValue* list = s->FindValue("list");
    ASSERT_EQ(KIND_OF(list), KIND_ARRAY);
    ASSERT_EQ(list->pRefArray->m_length, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->pRefArray->m_items[i].val, i + 1);
    // The same struct goes back to the library, which reads it through the table.
    EXPECT_EQ(reinterpret_cast<int (*)(RValue*)>(fixture("tfix_iface_read"))(&made), 0);
    FREE_RValue(&made);

    int buffer = -1;
    EXPECT_EQ(reinterpret_cast<int (*)(int*)>(fixture("tfix_iface_buffer"))(&buffer), 0);
    // The library leaves the buffer to its caller, and there is one to free only when an id came
    // back.
    if (buffer >= 0) FreeIBuffer(buffer);

    int map = -1;
    EXPECT_EQ(reinterpret_cast<int (*)(int*)>(fixture("tfix_iface_map"))(&map), 0);
    {
        // Held for as long as the map pointer is in use; the block ends before the library is
        // asked to destroy the map.
        DS_AutoMutex lock;
        CDS_Map* m = GetDsMap(map);
        ASSERT_NE(m, nullptr);
        RValue key{};
        ZVCreateString(&key, "on");
        ASSERT_NE(m->Find(&key), nullptr);
        EXPECT_EQ(KIND_OF(&m->Find(&key)->m_value), KIND_BOOL);
        // The key is used twice, so its first string is released before the second is made.
        FREE_RValue(&key);
        ZVCreateString(&key, "n");
        ASSERT_NE(m->Find(&key), nullptr);
        EXPECT_EQ(m->Find(&key)->m_value.val, 5);
        FREE_RValue(&key);
    }
    reinterpret_cast<void (*)(int)>(fixture("tfix_iface_destroy_map"))(map);
    EXPECT_EQ(GetDsMap(map), nullptr);

    // The file has to exist in the save area before the library looks it up by name.
    ASSERT_TRUE(LoadSave::WriteFile("tfix_saved.txt", "saved", 5));
    char path[512] = "";
    EXPECT_EQ(reinterpret_cast<int (*)(const char*, char*, int)>(fixture("tfix_iface_misc"))("tfix_saved.txt", path,
                                                                                             int(sizeof path)),
              0);
    EXPECT_EQ(std::string(path), LoadSave::_GetSaveFileName("tfix_saved.txt"));

    // A struct argument that is none raises the running built-in's error.
    const ZVRunnerInterface& table = Extension_RunnerInterface();
    auto structArgument = reinterpret_cast<RValue* (*)(RValue*, int)>(table.entries[93]);
    RValue args[2] = {Number(1), Number(2)};
    std::string message;
    try {
        // The index counts from 0 and the message from 1, so index 1 is reported as argument 2.
        structArgument(args, 1);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_NE(message.find("argument 2 incorrect type (number) expecting a struct (object)"), std::string::npos)
        << message;
    // A request without a URL makes no record.
    auto httpGet = reinterpret_cast<int32_t (*)(const char*, void*, void*, void*)>(table.entries[33]);
    EXPECT_EQ(httpGet(nullptr, nullptr, nullptr, nullptr), -1);
}

// An initialisation or finalisation script runs in a temporary instance at
// (0, 0) with id 0: of the dummy object, and of object 0 at finalisation.
struct SeenSelf {
    // Tells a script that never ran from one that ran without an instance. The other fields start
    // at -1 because 0 is an expected value.
    bool ran = false;
    bool same = false;
    int object = -1, id = -1;
    float x = -1, y = -1;
};
SeenSelf g_seen;

// Stands in for a compiled script: it copies what it needs out of the instance, which is temporary
// and can't be looked at after the call.
ZVRValue& RecordSelf(CInstance* self, CInstance* other, ZVRValue& result, int, ZVRValue**) {
    g_seen.ran = true;
    g_seen.same = self == other;
    if (self) {
        g_seen.object = self->i_objectindex;
        g_seen.id = self->i_id;
        g_seen.x = self->i_x;
        g_seen.y = self->i_y;
    }
    return result;
}

TEST_F(Extensions, InitAndFinalScriptsRunInATemporaryInstance) {
    // The package names the scripts without the "ktl_Script_" prefix that they carry in the table.
    // The table object has to live until Extension_Finalize has run.
    TestScriptTable scripts({{"ktl_Script_fix_begin", 0, RecordSelf}, {"ktl_Script_fix_end", 1, RecordSelf}});
    const int savedDummy = g_DummyObjectIndex;
    // Any index but 0 will do: it tells the dummy object used at initialisation from the object 0
    // used at finalisation.
    g_DummyObjectIndex = 7;
    ASSERT_EQ(LoadFixture("fixdir", "fix_begin", "fix_end"), 0);
    Extension_PrePrepare();
    g_seen = SeenSelf();
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_TRUE(g_seen.ran);
    EXPECT_TRUE(g_seen.same);
    EXPECT_EQ(g_seen.object, 7);
    EXPECT_EQ(g_seen.id, 0);
    EXPECT_EQ(g_seen.x, 0);
    EXPECT_EQ(g_seen.y, 0);
    // Cleared so that the checks on finalisation can't pass on what initialisation recorded.
    g_seen = SeenSelf();
    EXPECT_TRUE(Extension_Finalize());
    EXPECT_TRUE(g_seen.ran);
    EXPECT_EQ(g_seen.object, 0);
    EXPECT_EQ(g_seen.id, 0);
    g_DummyObjectIndex = savedDummy;
}

// Offsets and counts that leave the data file load nothing and never crash.
TEST_F(Extensions, DamagedChunksAreRefused) {
    ASSERT_EQ(LoadFixture("fixdir"), 0);
    std::vector<uint8_t> good = m_image.bytes;
    uint32_t body = uint32_t(good.size()) - 12;  // count 2, then two offsets
    // Both values are chosen to wrap in 32-bit arithmetic: a count of 0x40000000 times 4 bytes
    // gives 0, and 0xFFFFFFF0 plus 16 gives 0. The offset at body + 8 is that of "Fix", the second
    // slot.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"package count", body, 0x40000000},
        {"package offset", body + 8, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        EXPECT_EQ(Extension_Load(bad.data(), bad.size(), body, bad.size() - body), -1);
        // The good chunk loaded at the start is gone too, so a refused load leaves no packages
        // rather than the old ones.
        EXPECT_EQ(Extension_FindName("Fix"), -1);
    }
    // The undamaged image loads again with the same 12-byte length, so the refusals above were due
    // to the changed words alone.
    EXPECT_EQ(Extension_Load(good.data(), good.size(), body, 12), 0);
    EXPECT_EQ(Extension_FindName("Fix"), 1);
    // A chunk that runs past the end of the file.
    EXPECT_EQ(Extension_Load(good.data(), good.size(), good.size() - 2, 12), -1);
}

// The data-file writer's chunk is what the loader reads: functions by id,
// the init function, options decoded from their stored form, the version.
TEST_F(Extensions, AChunkFromTheDataFileWriterLoadsAndRuns) {
    using namespace gamedata;
    ExtensionPackageRecord p;
    p.folder = "fixdir";
    p.name = "Fix";
    p.version = "2.0.1";
    p.className = "FixClass";
    ExtensionFileRecord native;
    native.fileName = "libtfix.so";
    native.initFunction = "tfix_ext_init";
    native.functions = {{"ext_add", 3, 12, 2, "tfix_ext_add", {2, 2}}, {"ext_init", 4, 12, 2, "tfix_ext_init", {}}};
    ExtensionFileRecord script;
    script.fileName = "source.ktl";
    script.kind = 2;
    p.files = {native, script};
    p.options = {{"on", "True", 0}, {"rate", "2.5", 1}, {"key", "a b=c?", 2}};
    GameDataWriter w;
    writeExtensionChunk(w, {p});
    w.stringChunk();
    const std::vector<uint8_t> file = w.finish();
    const ChunkList chunks = WalkChunks(file);
    ASSERT_TRUE(chunks.error.empty()) << chunks.error;
    // Points into `chunks`, which therefore has to outlive it.
    const ChunkInfo* extn = nullptr;
    for (const ChunkInfo& c : chunks.chunks)
        if (c.tag == "EXTN") extn = &c;
    ASSERT_NE(extn, nullptr);

    // The loader gets the whole file and the place of the chunk in it, as ChunkBuilder::Load does
    // with its image.
    ASSERT_EQ(Extension_Load(file.data(), file.size(), extn->offset, extn->length), 0);
    Extension_PrePrepare();
    // This package has no kind 5 file, so its highest id is 4.
    EXPECT_EQ(Extension_MaxFunction(), 4);
    RValue args[2] = {Number(20), Number(22)};
    RValue result = Number(-1);
    EXPECT_EQ(Extension_Call_DLL_Function(nullptr, nullptr, 3, 2, args, &result), 1);
    EXPECT_DOUBLE_EQ(result.val, 42);
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_EQ(Counter("tfix_ext_init_calls"), 1);
    const int fix = Extension_FindName("Fix");
    ASSERT_GE(fix, 0);
    RValue r{};
    Extension_GetVersion(fix, &r);
    EXPECT_STREQ(RValueStringText(&r), "2.0.1");
    Extension_Option_GetValue(fix, "key", &r);
    ASSERT_EQ(KIND_OF(&r), KIND_STRING);
    // The space, "=" and "?" come back unchanged, since the writer stores the value encoded.
    EXPECT_STREQ(RValueStringText(&r), "a b=c?");
    Extension_Option_GetValue(fix, "rate", &r);
    EXPECT_DOUBLE_EQ(r.val, 2.5);
    FREE_RValue(&r);
    EXPECT_EQ(extensionBase64(""), "");
    // Padding fills the last group of four: 2 bytes leave one "=", while 4 bytes are one full
    // group and a single byte, which leaves two.
    EXPECT_EQ(extensionBase64("ab"), "YWI=");
    EXPECT_EQ(extensionBase64("abcd"), "YWJjZA==");
}

}  // namespace ExtensionPackagesTestLocal
}  // namespace
