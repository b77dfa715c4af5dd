// The profiler on a fake clock: the call tree, the binary record and when it
// is empty, pausing, the dump file with its merged rows, and the guard that
// keeps the core's call paths away from it while profiling is off.
#include "runtime/debug/Profiler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"

namespace {

// Durations are exact because readings cost no time here; ReadingCostClock below is for the case
// where they do.
class StepClock : public TimingClock {
public:
    int64_t now = 5000000;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
};

// The tests never call this function. They need only its index in the function table, as the id of
// a built-in that has a name.
void F_ProfProbe(RValue& result, CInstance*, CInstance*, int, RValue*) { result.kind = KIND_UNDEFINED; }

class Profiler : public ::testing::Test {
protected:
    void SetUp() override {
        Timing_SetClock(&m_clock);
        Timing_Init();
        // The function table outlives a single test, so the probe is added by the first one and
        // merely found by those after it.
        if (!Code_Function_Find("prof_probe", &m_probe)) {
            Function_Add("prof_probe", F_ProfProbe, 0, false);
            ASSERT_TRUE(Code_Function_Find("prof_probe", &m_probe));
        }
        // The scripts must exist before a test calls Init, since a block made later has an id the
        // profiler does not know. Their names are what the dump prints for ids 0 and 1.
        m_scriptA = new CCode(0, false);
        m_scriptA->m_pName = "ktl_Script_alpha";
        m_scriptB = new CCode(1, false);
        m_scriptB->m_pName = "ktl_Script_beta";
        // The process id keeps test runs that go on at the same time out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() / ("kestova-profiler-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        // The profiler is cleaned first, while the scripts, the clock and the folder it was used
        // with still exist.
        g_Profiler.Clean();
        delete m_scriptA;
        delete m_scriptB;
        Timing_SetClock(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // One timing of `micros` of the kind and id, opened under whatever is open.
    void Timed(int kind, int id, int64_t micros) {
        g_Profiler.Push(kind, id);
        m_clock.now += micros;
        g_Profiler.Pop();
    }
    // Script `script` calling the probe built-in, which takes `micros`; the
    // script's own work takes `own`.
    void ScriptCallsProbe(int script, int64_t micros, int64_t own = 0) {
        // The probe is timed while the script is still open, so it becomes the script's child, and
        // the script's time is `own` + `micros`.
        g_Profiler.Push(TYPE_SCRIPT, script);
        m_clock.now += own;
        Timed(TYPE_FUNCTION, m_probe, micros);
        g_Profiler.Pop();
    }
    // The format is passed on as it stands, so it must take one string and then one double.
    static std::string Line(const char* format, const char* name, double value) {
        char text[256];
        std::snprintf(text, sizeof text, format, name, value);
        return text;
    }
    // The column widths must match those of the dump, because whole lines are compared.
    static std::string Row(const char* name, double msPerFrame, double msPerCall, double callsPerFrame) {
        char text[256];
        std::snprintf(text, sizeof text, "%-50s %-12.3f %-12.3f %.3f", name, msPerFrame, msPerCall, callsPerFrame);
        return text;
    }

    static std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }
    // Copied and not cast, because a value may start at any offset: the string test reads one at
    // byte 7.
    static int32_t S32(const std::vector<uint8_t>& bytes, size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    StepClock m_clock;
    int m_probe = -1;
    CCode* m_scriptA = nullptr;
    CCode* m_scriptB = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(Profiler, OneBuiltInUnderTwoScriptsIsTwoNodesOfTheTree) {
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    // Enable alone does not start the timing; the flag that the call paths look at goes up with
    // the next BeginFrame.
    ASSERT_TRUE(g_bProfile);
    ScriptCallsProbe(0, 300);
    ScriptCallsProbe(1, 500);
    ScriptCallsProbe(0, 200);  // found again under script 0, not added
    g_Profiler.EndFrame();

    // The root, the two scripts and one probe node under each script make five.
    ASSERT_EQ(g_Profiler.NodeCount(), 5);
    const ProfileNode& root = g_Profiler.Node(0);
    const ProfileNode& a = g_Profiler.Node(root.firstChild);
    const ProfileNode& b = g_Profiler.Node(a.nextSibling);
    // The kind sits in the top 4 bits of a key and the id below them. TYPE_FUNCTION adds nothing
    // there, so a built-in's key is simply its index.
    EXPECT_EQ(a.key, uint32_t(TYPE_SCRIPT) << 28 | 0u);
    EXPECT_EQ(b.key, uint32_t(TYPE_SCRIPT) << 28 | 1u);
    EXPECT_EQ(b.nextSibling, -1);
    const ProfileNode& underA = g_Profiler.Node(a.firstChild);
    const ProfileNode& underB = g_Profiler.Node(b.firstChild);
    EXPECT_EQ(underA.key, uint32_t(m_probe));
    EXPECT_EQ(underB.key, uint32_t(m_probe));
    EXPECT_EQ(underA.calls, 2u);
    // The first and third calls share a node: 300 + 200 = 500. The other script's 500 comes from a
    // single call.
    EXPECT_EQ(underA.time, 500u);
    EXPECT_EQ(underB.calls, 1u);
    EXPECT_EQ(underB.time, 500u);
    EXPECT_EQ(a.time, 500u) << "a script's time includes its calls";
    EXPECT_EQ(g_Profiler.StackDepth(), 0);
}

// A clock that moves one microsecond at every reading, as if reading it cost that.
class ReadingCostClock : public TimingClock {
public:
    int64_t now = 7000000;
    // Returns the time before moving it, so two readings in a row differ by exactly 1.
    int64_t NowMicros() override { return now++; }
    void SleepMicros(int64_t micros) override { now += micros; }
};

TEST_F(Profiler, ItsOwnCostIsKeptOutOfTheTimingsAndHandedToTheFrameLoop) {
    ReadingCostClock clock;
    Timing_SetClock(&clock);
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    g_Profiler.Push(TYPE_ENGINE, ePRF_HandleStep);  // two readings: one microsecond of overhead
    clock.now += 100;
    g_Profiler.Pop();
    EXPECT_EQ(g_Profiler.OverheadTime(), 1);
    const ProfileNode& node = g_Profiler.Node(g_Profiler.Node(0).firstChild);
    // If the push reads t and t + 1, the timing starts at t + 1. The clock then stands at t + 2,
    // the work takes it to t + 102, and the pop reads that: 102 - 1 = 101.
    EXPECT_EQ(node.time, 101u) << "the work and the reading that closed the push, not the push's own";
    g_Profiler.EndFrame();
    // Zeroed so that the 1 expected below can only have come from BeginFrame, which passes the
    // overhead on and starts its own count again from 0.
    g_ProfileCodeTime = 0;
    g_Profiler.BeginFrame();
    EXPECT_EQ(g_ProfileCodeTime, 1) << "the last frame's overhead";
    EXPECT_EQ(g_Profiler.OverheadTime(), 0);
    g_Profiler.EndFrame();
    // The local clock is about to go out of scope, so the fixture's clock goes back in before
    // TearDown can cause another reading.
    Timing_SetClock(&m_clock);
}

TEST_F(Profiler, ARecordWithOnlyTheRootHasNoEntriesAndTheGraphFlag) {
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    m_clock.now += 1500;
    g_Profiler.EndFrame();
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&buffer);
    const std::vector<uint8_t> bytes = Bytes(buffer);
    // The frame count is at byte 0, the three times at 4, 8 and 12, and the node count at 16. The
    // graph flag follows the entries, so with no entries it is at 20.
    ASSERT_EQ(bytes.size(), 24u) << "frames, three times, the node count and the graph flag";
    EXPECT_EQ(S32(bytes, 0), 1);
    float frameMs;
    std::memcpy(&frameMs, &bytes[4], 4);
    // Times in the header are floats in milliseconds: the 1500 microseconds of the frame become
    // 1.5.
    EXPECT_FLOAT_EQ(frameMs, 1.5f);
    EXPECT_EQ(S32(bytes, 16), 1);
    EXPECT_EQ(S32(bytes, 20), 0);

    // Writing reset the data: the next record is the empty one.
    IBuffer again(64, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&again);
    EXPECT_EQ(Bytes(again), std::vector<uint8_t>(4, 0));
}

TEST_F(Profiler, ARecordListsEveryNodeWithItsLinks) {
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    ScriptCallsProbe(1, 40);
    Timed(TYPE_ENGINE, ePRF_DrawRoom, 7);
    g_Profiler.EndFrame();
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&buffer);
    const std::vector<uint8_t> bytes = Bytes(buffer);
    ASSERT_EQ(S32(bytes, 16), 4);
    // 20 bytes of header, four entries of 20 bytes and the flag of 4 make 104.
    ASSERT_EQ(bytes.size(), 20u + 4 * 20 + 4);
    // One entry of the record, five words of 4 bytes in this order. The links are indices into the
    // list of entries, and -1 means none.
    struct Row {
        int32_t key, calls, time, child, sibling;
    };
    const Row expected[] = {
        {0, 0, 0, 1, -1},                        // root
        {100000 + 1, 1, 40, 2, 3},               // script 1
        {m_probe, 1, 40, -1, -1},                // the probe under it
        {600000 + ePRF_DrawRoom, 1, 7, -1, -1},  // an engine tag
    };
    for (int i = 0; i < 4; ++i) {
        const size_t at = 20 + size_t(i) * 20;
        EXPECT_EQ(S32(bytes, at), expected[i].key) << i;
        EXPECT_EQ(S32(bytes, at + 4), expected[i].calls) << i;
        EXPECT_EQ(S32(bytes, at + 8), expected[i].time) << i;
        EXPECT_EQ(S32(bytes, at + 12), expected[i].child) << i;
        EXPECT_EQ(S32(bytes, at + 16), expected[i].sibling) << i;
    }
}

TEST_F(Profiler, ARecordAskedForInTheMiddleOfAFrameIsEmptyAndKeepsTheData) {
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    g_Profiler.EndFrame();
    g_Profiler.BeginFrame();
    ScriptCallsProbe(0, 10);
    IBuffer during(64, eBuffer_Format_Grow, 1);
    // With a frame still open the record is a single zero word and nothing is reset. The write
    // after EndFrame therefore finds both frames, and the root, the script and the probe.
    g_Profiler.WriteProfileData(&during);
    EXPECT_EQ(Bytes(during), std::vector<uint8_t>(4, 0));
    g_Profiler.EndFrame();
    IBuffer after(64, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&after);
    const std::vector<uint8_t> bytes = Bytes(after);
    EXPECT_EQ(S32(bytes, 0), 2) << "both frames are still counted";
    EXPECT_EQ(S32(bytes, 16), 3);
}

TEST_F(Profiler, PausingMidFrameStopsAtOnceAndTheFrameAddsNothing) {
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    g_Profiler.EndFrame();
    // The first frame took no time on the fake clock, so this is 0, and any part of the paused
    // frame's 2000 microseconds would show.
    const uint64_t before = g_Profiler.TotalFrameTime();
    g_Profiler.BeginFrame();
    m_clock.now += 1000;
    g_Profiler.Pause(true);
    // Pausing lowers the flag within the frame, while resuming waits for BeginFrame, so a frame is
    // never profiled from its middle.
    EXPECT_FALSE(g_bProfile);
    m_clock.now += 1000;
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.FrameCount(), 1);
    EXPECT_EQ(g_Profiler.TotalFrameTime(), before);
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile) << "paused frames stay unprofiled";
    g_Profiler.EndFrame();
    g_Profiler.Pause(false);
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_bProfile) << "resuming takes effect at the next frame";
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.FrameCount(), 2);
}

TEST_F(Profiler, WithoutADumpFileItStaysOffAndItsRecordIsTheSingleWordZero) {
    // Init without a file leaves collection off until Enable is called. With a file, as in the
    // dump tests, it starts without that call.
    g_Profiler.Init(nullptr, 0);
    EXPECT_TRUE(g_Profiler.Initialised());
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&buffer);
    EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>(4, 0));
}

TEST_F(Profiler, TheCoreReachesThePushesOnlyWhileProfiling) {
    // ProfileScope stands for the core's side and reaches the profiler only through these hooks,
    // so they have to be registered first.
    Profiler_RegisterHooks();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.BeginFrame();
    {
        const ProfileScope off(TYPE_SCRIPT, 0);
        EXPECT_EQ(g_Profiler.StackDepth(), 0);
    }
    g_Profiler.EndFrame();
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    {
        const ProfileScope on(TYPE_SCRIPT, 0);
        EXPECT_EQ(g_Profiler.StackDepth(), 1);
        // An id the profiler does not know (a block made after Init) is left untimed.
        const ProfileScope unknown(TYPE_SCRIPT, 1 << 20);
        EXPECT_EQ(g_Profiler.StackDepth(), 1);
    }
    EXPECT_EQ(g_Profiler.StackDepth(), 0);
    g_Profiler.EndFrame();
    // The hooks are global, so they are emptied again for the tests that follow.
    Profile_SetHooks({});
}

TEST_F(Profiler, TheDumpMergesRowsByKindAndIdAndSortsThemByTime) {
    const std::filesystem::path file = m_folder / "profile.txt";
    g_Profiler.Init(file.c_str(), 0);
    EXPECT_STREQ(g_Profiler.DumpPath(), file.c_str()) << "a name with a folder is kept as given";
    for (int frame = 0; frame < 2; ++frame) {
        g_Profiler.BeginFrame();
        g_Profiler.BeginStep();
        // A frame holds 500 + 1000 microseconds for script 0 and 3000 for script 1, so the step
        // takes 4500, and two frames make the 9 ms of the header.
        ScriptCallsProbe(0, 1000, 500);
        ScriptCallsProbe(1, 3000);
        g_Profiler.EndStep();
        g_Profiler.EndFrame();
    }
    g_Profiler.ProfileDump();
    const std::string text = ReadFile(file);
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // Eight lines of heading and four rows, one for each distinct kind and id and not for each
    // node.
    ASSERT_EQ(all.size(), 12u) << text;
    EXPECT_NE(all[0].find("(MacOSX)"), std::string::npos) << all[0];
    EXPECT_EQ(all[1], "");
    char text2[128];
    std::snprintf(text2, sizeof text2, "%-30s %d", "Frame Count:", 2);
    EXPECT_EQ(all[2], text2);
    std::snprintf(text2, sizeof text2, "%-30s %d", "Frame total ms:", 9);
    EXPECT_EQ(all[3], text2);
    EXPECT_EQ(all[4], Line("%-30s %.2f", "Average frame time(ms):", 4.5));
    EXPECT_EQ(all[5], Line("%-30s %.2f", "Average step time(ms):", 4.5));
    EXPECT_EQ(all[6], "");
    std::snprintf(text2, sizeof text2, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    EXPECT_EQ(all[7], text2);
    // Largest total first; the probe's two nodes are one row.
    EXPECT_EQ(all[8], Row("[DoAStep]", 4.5, 4.5, 1.0));
    // Both probe nodes are added up: 1000 + 3000 microseconds are 4.0 ms a frame, and two calls a
    // frame make 2.0 ms a call. Over both frames the rows total 9, 8, 6 and 3 ms, which gives
    // their order.
    EXPECT_EQ(all[9], Row("prof_probe", 4.0, 2.0, 2.0));
    EXPECT_EQ(all[10], Row("ktl_Script_beta", 3.0, 3.0, 1.0));
    EXPECT_EQ(all[11], Row("ktl_Script_alpha", 1.5, 1.5, 1.0));
}

TEST_F(Profiler, ADumpFileThatCannotBeOpenedIsSkipped) {
    // The folder in between is never created, so opening the file for writing fails.
    const std::filesystem::path file = m_folder / "missing-folder" / "profile.txt";
    g_Profiler.Init(file.c_str(), 0);
    g_Profiler.BeginFrame();
    g_Profiler.EndFrame();
    g_Profiler.DumpProfileData();
    EXPECT_FALSE(std::filesystem::exists(file));
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_bProfile) << "collection goes on";
    g_Profiler.EndFrame();
}

TEST_F(Profiler, BufferStringsCarryTheirLengthAndAZero) {
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    WriteString(&buffer, "ab");
    WriteString(&buffer, nullptr);
    const std::string longText(300, 'x');
    WriteStringTruncated(&buffer, longText.c_str());
    const std::vector<uint8_t> bytes = Bytes(buffer);
    // The length word counts the closing zero, so "ab" has 3 and the next string starts at 4 + 3 =
    // 7. The text written for a null pointer has 6 + 1 = 7, which puts the third string at 7 + 4 +
    // 7 = 18.
    EXPECT_EQ(S32(bytes, 0), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "ab");
    EXPECT_EQ(S32(bytes, 7), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[11])), "<null>");
    // The limit of 256 also includes the zero, so 255 of the 300 characters are kept.
    EXPECT_EQ(S32(bytes, 18), 256);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[22])), std::string(255, 'x'));
    EXPECT_EQ(bytes.size(), 22u + 256u);
}

}  // namespace
