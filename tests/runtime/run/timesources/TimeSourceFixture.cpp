// The time-source tests' fixture and environment.
#include "tests/runtime/run/timesources/TimeSourceFixture.h"

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "tests/support/core/RunningGameEnvironment.h"

// Records what the callbacks under test do and drives the time-source module frame by frame. The
// environment registers the recording built-in once for the whole run, while each test's SetUp
// rebuilds the roots and clears the shared globals. Frames then advances the clock and updates the
// sources, whose callbacks end in Record, which appends to g_calls stamped with g_frame. Console
// text collects separately in g_output through the output hook.
std::vector<CallRecord> g_calls;
int64_t g_frame = 0;
void (*g_onCall)() = nullptr;

namespace {

std::string g_output;
int g_recordIndex = -1;

void Capture(const char* text) { g_output += text; }

// The call is stored before the hook runs, so it is counted even when g_onCall throws or destroys
// the source that is firing.
void Record(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CallRecord r{g_frame, {}};
    for (int i = 0; i < argc; ++i) r.args.push_back(REAL_RValue(&args[i]));
    g_calls.push_back(r);
    if (g_onCall) g_onCall();
}

class TimeSourceEnvironment : public RunningGameEnvironment {
public:
    void SetUp() override {
        RunningGameEnvironment::SetUp();
        InitTimeFunctions();
        Function_Add("test_record_call", Record, -1, true);
        // The index depends on how many functions were registered earlier, so it is looked up by
        // name and kept for Index().
        Code_Function_Find("test_record_call", &g_recordIndex);
    }
    void TearDown() override {
        FINALIZE_Time_Main();
        RunningGameEnvironment::TearDown();
    }
};

// The initializer runs before main, and googletest takes ownership of the environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TimeSourceEnvironment);

}  // namespace

namespace tstest {

// Makes a new method object on every call, so tests can follow the lifetime of one apart from
// another.
RValue Method() {
    RValue v;
    v.pObj = JS_SetupFunction(Record, -1, false);
    v.flags = 0;
    v.kind = KIND_STRUCT;
    return v;
}

RValue Index() { return Num(g_recordIndex); }

RValue Array(std::initializer_list<double> items) {
    RValue v;
    v.pRefArray = ARRAY_RefAlloc();
    v.flags = 0;
    v.kind = KIND_ARRAY;
    int i = 0;
    for (double d : items) {
        RValue n = Num(d);
        SET_RValue_Array(&v, &n, nullptr, i++);
    }
    return v;
}

// Runs the routine directly without comparing the argument count with f_argnumb, so count errors
// seen by tests come from the built-in itself. An unknown name fails the test and gives undefined.
RValue Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    RValue result = Undefined();
    if (id < 0) return result;
    g_pFunction = &the_functions[id];
    the_functions[id].f_routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    g_pFunction = nullptr;
    return result;
}

std::string ErrorOf(const char* name, std::vector<RValue> args) {
    try {
        RValue r = Call(name, std::move(args));
        FREE_RValue(&r);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// The upper 32 bits of the value hold the reference type and the lower 32 the id. The -2 stays
// distinct from -1, which a refused creation returns inside a proper reference.
int32_t IdOf(const RValue& v) {
    if (KIND_OF(&v) != KIND_REF || static_cast<uint32_t>(uint64_t(v.v64) >> 32) != REF_TIME_SOURCE) return -2;
    return v.v32;
}

}  // namespace tstest

void TimeSourceTest::SetUp() {
    // Finalizing first drops whatever an earlier test left, and the new roots make created ids
    // start at 3 again.
    FINALIZE_Time_Main();
    INITIALIZE_Time_Main();
    g_calls.clear();
    g_frame = 0;
    g_onCall = nullptr;
    g_output.clear();
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = Capture;
    // The first frame start only sets the clock's base.
    TimeSources_FrameStart(m_clock);
}

void TimeSourceTest::TearDown() {
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
    g_onCall = nullptr;
    FINALIZE_Time_Main();
}

void TimeSourceTest::Frames(int count, int64_t micros) {
    for (int i = 0; i < count; ++i) {
        // The frame number rises before the update, so callbacks in the first frame record 1. With
        // the default step, Frames(3) moves the clock from 1000000 to 1050001.
        ++g_frame;
        m_clock += micros;
        TimeSources_FrameStart(m_clock);
        TimeSources_Update(micros);
    }
}

const std::string& TimeSourceTest::Output() const { return g_output; }
void TimeSourceTest::ClearOutput() { g_output.clear(); }
