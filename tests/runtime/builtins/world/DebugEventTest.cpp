// debug_event: prefix matching of its commands, the structs it fills, the
// silent form, and the command text handed to the debugger unformatted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/world/DebugEventFunctions.h"
#include "runtime/builtins/world/EventFunctions.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/core/MadeValues.h"

namespace {

// The output and tag hooks are plain function pointers that carry no context, so what they catch
// has to go into globals, which SetUp empties for each test.
std::string g_output;
void Collect(const char* text) { g_output += text; }
std::vector<std::string> g_tags;
void Tag(int, const char* text) { g_tags.push_back(text); }

using madevalues::Bool;

class DebugEvent : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        g_output.clear();
        g_tags.clear();
        // The previous output function is kept and put back in TearDown, so the capture does not
        // outlast the test.
        m_saved = g_pOutputFunc;
        g_pOutputFunc = Collect;
        Misc_SetDebugTagHook(Tag);
    }
    void TearDown() override {
        Misc_SetDebugTagHook(nullptr);
        // The counters are global as well; an empty set removes FakeEmitters, whose numbers would
        // otherwise show in later tests.
        DebugEvent_SetResourceCounters({});
        g_pOutputFunc = m_saved;
        AssetTest::TearDown();
    }
    // Calls debug_event without an instance and returns the struct it fills. The arguments are
    // taken by value and freed after the call, so tests can build their strings in place. The
    // result must be a struct even for an unknown command.
    ZVObjectBase* Run(std::vector<RValue> args) {
        RValue result = Undef();
        F_DebugEvent(result, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) FREE_RValue(&a);
        EXPECT_EQ(KIND_OF(&result), KIND_STRUCT);
        return result.pObj;
    }
    // A struct without members may have no variable map, which counts as 0.
    static int Members(ZVObjectBase* s) { return s->m_zvvarsMap ? s->m_zvvarsMap->m_numUsed : 0; }
    // Reads a figure as a double whichever number kind holds it. A missing member gives -999,
    // which keeps it apart from a real count of 0 and from the -1 of usedMem.
    static double Member(ZVObjectBase* s, const char* name) {
        const RValue* v = s->FindValue(name);
        if (!v) return -999;
        if (KIND_OF(v) == KIND_INT64) return double(v->v64);
        if (KIND_OF(v) == KIND_INT32) return v->v32;
        return v->val;
    }
    ConsoleOutputFunc m_saved = nullptr;
};

// The three figures differ, so a swap of count, highest index and allocated size would show in the
// struct or in the printed line.
int FakeEmitters(int& highest, int& size) {
    highest = 6;
    size = 8;
    return 2;
}

TEST_F(DebugEvent, ResourceCountsFillTheStructAndSilentWritesNothing) {
    const int list = CreateDsList();
    // Only the emitter counter is named, so the others stay null and their kinds must count 0
    // without a call.
    DebugEvent_SetResourceCounters({.audioEmitters = FakeEmitters});
    ZVObjectBase* s = Run({Str("ResourceCounts"), Bool(true)});
    EXPECT_EQ(g_output, "");
    // Lower bounds are used because other lists may be alive. A list at index n needs an array of
    // at least n + 1 slots.
    EXPECT_GE(Member(s, "listCount"), 1);
    EXPECT_GE(Member(s, "listMaxIndex"), list);
    EXPECT_GE(Member(s, "listArrayAllocatedSize"), list + 1);
    EXPECT_EQ(Member(s, "audioEmitterCount"), 2);
    EXPECT_EQ(Member(s, "audioEmitterMaxIndex"), 6);
    EXPECT_EQ(Member(s, "partSystemCount"), 0) << "a kind without its module counts 0";
    for (const char* name :
         {"mapCount", "bufferCount", "vertexBufferCount", "mpGridCount", "surfaceCount", "partEmitterCount",
          "timeSourceCount", "spriteCount", "pathCount", "fontCount", "roomCount", "timelineCount"})
        EXPECT_NE(Member(s, name), -999) << name;
    EXPECT_EQ(s->FindValue("instanceCount"), nullptr) << "no room is running";
    // Without the second argument the same command also prints its figures.
    Run({Str("ResourceCounts")});
    EXPECT_NE(g_output.find("Resource Counts\n"), std::string::npos);
    EXPECT_NE(g_output.find("Audio Emitters : 2 (Max Index 6 Allocated Size 8)\n"), std::string::npos);
    DestroyDsList(list);
}

TEST_F(DebugEvent, CommandsMatchByTheirPrefixInOrder) {
    ZVObjectBase* used = Run({Str("GetUsedMem")});
    EXPECT_EQ(Member(used, "usedMem"), -1);
    EXPECT_EQ(Members(Run({Str("Dump")})), 0) << "too short for DumpMemory";
    EXPECT_EQ(g_output, "");
    EXPECT_EQ(Members(Run({Str("NoSuchCommand")})), 0);
    // The next command changes a global that turns warnings into errors, so the old value is put
    // back right after the check.
    const uint8_t savedWarning = g_ForceErrorOnWarning;
    // The text departs from the command's name near its end and still matches, since only a
    // leading part is compared.
    Run({Str("ErrorOnWarniXYZ")});
    EXPECT_EQ(g_ForceErrorOnWarning, 1);
    g_ForceErrorOnWarning = savedWarning;
    // The on and off forms share their first eight letters, so the compared prefix has to reach
    // past them to tell the two apart.
    Run({Str("VMTraceOn")});
    EXPECT_TRUE(g_fVMDebug);
    Run({Str("VMTraceOff")});
    EXPECT_FALSE(g_fVMDebug);
    Run({Str("VMBadRefsIgnore")});
    EXPECT_TRUE(g_fJSIgnoreBadRefs);
    Run({Str("VMBadRefsCrash")});
    EXPECT_FALSE(g_fJSIgnoreBadRefs);
    // Every command reaches the debugger as it stands, never as a format.
    Run({Str("%s%n")});
    ASSERT_FALSE(g_tags.empty());
    EXPECT_EQ(g_tags.back(), "%s%n");
}

TEST_F(DebugEvent, DumpMemoryTakesEveryTextStartingWithItsSixLetters) {
    ZVObjectBase* loud = Run({Str("DumpMemoryNow")});
    // The text is copied before the silent run, because the buffer must be empty to show that this
    // run prints nothing.
    const std::string printed = g_output;
    g_output.clear();
    ZVObjectBase* silent = Run({Str("DumpMe"), Bool(true)});
    EXPECT_EQ(g_output, "");
    // Silence affects only the printing: both runs fill in the same number of figures.
    EXPECT_EQ(Members(loud), Members(silent));
    EXPECT_GT(Members(loud), 0) << "the memory manager has figures to report";
    // Each figure that is there was printed with its line.
    if (loud->FindValue("totalUsed")) {
        EXPECT_NE(printed.find("Total memory used = "), std::string::npos);
    }
    if (loud->FindValue("peakUsage")) {
        EXPECT_NE(printed.find("Peak memory used = "), std::string::npos);
    }
}

TEST_F(DebugEvent, InstancesAreListedWithTheirObjectNames) {
    Load({Obj("Card"), Obj("Deck")});
    Run_Room = new CRoom();
    // Deck is object 1 but is added first. The listing begins with it, so it follows the order in
    // the room and not the object index.
    Run_Room->AddInstance(0, 0, 1);
    Run_Room->AddInstance(0, 0, 0);
    g_output.clear();
    Run({Str("DumpInstances")});
    EXPECT_EQ(g_output, "Instance 0 of type Deck\nInstance 1 of type Card\n");
    g_output.clear();
    ZVObjectBase* s = Run({Str("ResourceCounts"), Bool(true)});
    // With a running room the struct gains this member, which the first test finds absent.
    EXPECT_EQ(Member(s, "instanceCount"), 2);
}

}  // namespace
