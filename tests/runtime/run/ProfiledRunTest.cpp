// The profiler over a running game on the fake clock: two scripts run each
// step and call the same built-in; "-profiledump" dumps at its interval and
// at the end of the game, and with profiling off nothing reaches the profiler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/Buffer.h"
#include "runtime/debug/Profiler.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/run/RunFixture.h"

namespace {

// Drives the real main loop with two hand-built scripts in its step phase, each calling one native
// probe that moves the fake clock by a fixed amount, so that profiled counts and times can be
// checked exactly. The fixture registers the probe, builds the scripts and hooks the step. A test
// then handles any command arguments, calls Run_Start, advances time with RunFor and, where the
// final dump matters, calls EndOfGame. The probe and the step function get no pointer to the
// fixture, so they share state with it through file statics.
constexpr int64_t kProbeMicros = 1000;
FakeClock* s_clock = nullptr;
int s_probeId = -1;
int s_probeCalls = 0;

// Moving the clock inside the call makes its profiled time exactly 1000 microseconds, however fast
// the host is.
void F_RunProbe(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ++s_probeCalls;
    s_clock->now += kProbeMicros;
    result.kind = KIND_UNDEFINED;
}

// Calls by the id found in SetUp rather than calling F_RunProbe directly, so the profiler can see
// the built-in as a node under the script.
ZVRValue& CallsProbe(CInstance* self, CInstance* other, ZVRValue& result, int, ZVRValue**) {
    return ZVKTL_CallLegacyFunction(self, other, result, 0, s_probeId, nullptr);
}

CCode* s_scripts[2] = {};

void StepRunsBothScripts() {
    for (CCode* code : s_scripts) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        Code_Execute(nullptr, nullptr, code, &result, 0);
    }
}

int s_pushes = 0, s_pops = 0;

class ProfiledRun : public RunTest {
protected:
    // The base set-up comes first because it resets the runner; the probe, step hook and frame
    // rate set after it survive into the test.
    void SetUp() override {
        RunTest::SetUp();
        s_clock = &m_clock;
        s_probeCalls = 0;
        Function_Add("run_probe", F_RunProbe, 0, false);
        ASSERT_TRUE(Code_Function_Find("run_probe", &s_probeId));
        static const char* const names[] = {"ktl_Script_first", "ktl_Script_second"};
        for (int i = 0; i < 2; ++i) {
            m_entries[i] = {names[i], CallsProbe, nullptr};
            s_scripts[i] = new CCode(i, false);
            s_scripts[i]->m_kind = 1;
            s_scripts[i]->m_pName = names[i];
            // This points into the fixture, so the script must not outlive it; TearDown deletes
            // both scripts.
            s_scripts[i]->m_pFunc = &m_entries[i];
            s_scripts[i]->m_compiledScript = 1;
        }
        SetUpdatePhase(kPhaseStep, StepRunsBothScripts);
        g_GameTimer.SetFrameRate(60);
        g_DisplayRefresh = 144.0f;  // paced by sleeping on the fake clock
        m_folder = std::filesystem::temp_directory_path() / ("kestova-profiled-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        // The step is unhooked before the scripts it runs are deleted.
        SetUpdatePhase(kPhaseStep, nullptr);
        g_Profiler.Clean();
        Profile_SetHooks({});
        for (CCode*& code : s_scripts) {
            delete code;
            code = nullptr;
        }
        std::filesystem::remove_all(m_folder);
        RunTest::TearDown();
    }
    // Frames until the clock has moved `micros` on.
    void RunFor(int64_t micros) {
        // Ends only because frames move the fake clock, by the probes or by sleeping. The last
        // frame may overshoot the end.
        const int64_t end = m_clock.now + micros;
        while (m_clock.now < end) MainLoop_Process();
    }
    int Dumps() const {
        int count = 0;
        for (size_t at = Output().find("Dumping profile data to"); at != std::string::npos;
             at = Output().find("Dumping profile data to", at + 1))
            ++count;
        return count;
    }
    std::string ReadDump() const {
        std::ifstream in(m_folder / "profile.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    CompiledCodeEntry m_entries[2] = {};
    std::filesystem::path m_folder;
};

TEST_F(ProfiledRun, ProfilingOffReachesNeitherPushNorPop) {
    Run_Start();
    ProfileHooks counting;
    counting.push = [](int, int) {
        ++s_pushes;
        return true;
    };
    counting.pop = [] { ++s_pops; };
    // Installed after Run_Start, so these counters are the hooks in place while the frames run.
    Profile_SetHooks(counting);
    s_pushes = s_pops = 0;
    RunFor(100000);
    // At 60 frames a second, 100000 microseconds hold about six frames of two calls each, so
    // roughly 12 calls. Without this check, the zero counts below would also pass if no script had
    // run.
    EXPECT_GT(s_probeCalls, 10) << "the scripts ran";
    EXPECT_EQ(s_pushes, 0);
    EXPECT_EQ(s_pops, 0);
    IBuffer record(16, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&record);
    // With nothing recorded, the profile data is just four zero bytes.
    EXPECT_EQ(record.UsedSize(), 4);
    EXPECT_EQ(std::vector<uint8_t>(record.Data(), record.Data() + 4), std::vector<uint8_t>(4, 0));
}

TEST_F(ProfiledRun, TheDumpIsWrittenAtEachIntervalAndAtTheEnd) {
    const std::string file = (m_folder / "profile.txt").string();
    ProcessCommandArguments({"-profiledump", file, "1"});
    Run_Start();
    RunFor(3000000);
    const int periodic = Dumps();
    // Three seconds at an interval of one second give three dumps, or two if the last falls just
    // past the end of the run.
    EXPECT_GE(periodic, 2);
    EXPECT_LE(periodic, 3);

    // The built-in under each script is a node of its own.
    int probeNodes = 0;
    uint64_t calls = 0, time = 0;
    for (int i = 1; i < g_Profiler.NodeCount(); ++i)
        if (g_Profiler.Node(i).key == uint32_t(s_probeId)) {
            ++probeNodes;
            calls += g_Profiler.Node(i).calls;
            time += g_Profiler.Node(i).time;
        }
    EXPECT_EQ(probeNodes, 2);
    EXPECT_EQ(calls, uint64_t(s_probeCalls));
    // Exact equality holds because the clock moves only by the probe during a call; the frame's
    // sleeping falls outside these nodes.
    EXPECT_EQ(time, uint64_t(s_probeCalls) * kProbeMicros);

    EndOfGame();
    EXPECT_EQ(Dumps(), periodic + 1);
    // One row for both nodes: two calls a frame of one millisecond each.
    const std::string dump = ReadDump();
    char row[256];
    std::snprintf(row, sizeof row, "%-50s %-12.3f %-12.3f %.3f", "run_probe", 2.0, 1.0, 2.0);
    EXPECT_NE(dump.find(row), std::string::npos) << dump;
    // The first and last match coincide, so the two nodes were merged into one row and earlier
    // dumps to the same path left no text behind.
    EXPECT_EQ(dump.find("run_probe"), dump.rfind("run_probe"));
    EXPECT_NE(dump.find("[DoAStep]"), std::string::npos);
    EXPECT_NE(dump.find("[HandleStep]"), std::string::npos);
    EXPECT_NE(dump.find("ktl_Script_first"), std::string::npos);
}

TEST_F(ProfiledRun, IntervalZeroDumpsOnlyAtTheEnd) {
    const std::string file = (m_folder / "profile.txt").string();
    ProcessCommandArguments({"-profiledump", file, "0"});
    Run_Start();
    RunFor(3000000);
    EXPECT_EQ(Dumps(), 0);
    // Relies on TearDown removing the folder, since tests in one process share its name.
    EXPECT_FALSE(std::filesystem::exists(file));
    EndOfGame();
    EXPECT_EQ(Dumps(), 1);
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
