// The frame: pacing, the phases of a step, and room changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/interpreter/VM.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/Locks.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/Buffer.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/run/RunFixture.h"
#include "tests/support/RecordingGraphicsDevice.h"

namespace {

using MainLoop = RunTest;

TEST_F(MainLoop, PacingByVerticalBlankOrSleep) {
    struct Case {
        int roomSpeed;
        float refresh;
        int syncInterval;
        bool sleeps;
    };
    const Case cases[] = {
        {30, 60.0f, 2, false},                        // r = 2: two vertical blanks, no sleep
        {60, 144.0f, 1, true},                        // r = 2.4: sleep
        {25, 60.0f, 1, true},  {15, 75.0f, 1, true},  // r = 5 > 4: sleep
        {60, 60.0f, 1, false}, {60, 0.0f, 1, false},  // r = 0: H = 0, the budget is 0
    };
    for (const Case& c : cases) {
        const FramePacing p = ComputeFramePacing(c.roomSpeed, true, 0, 0, 0, 1, true, 1, c.refresh);
        EXPECT_EQ(p.syncInterval, c.syncInterval) << c.roomSpeed << "@" << c.refresh;
        EXPECT_EQ(p.sleeps, c.sleeps) << c.roomSpeed << "@" << c.refresh;
    }
}

TEST_F(MainLoop, BudgetRules) {
    // The time since the last wait is taken off; an overrun gives 0; method 2 and a free-running timer never sleep.
    EXPECT_EQ(ComputeFramePacing(60, true, 5000, 0, 0, 1, true, 1, 144.0f).budget, 11666);
    EXPECT_EQ(ComputeFramePacing(60, true, 40000, 0, 0, 1, true, 1, 144.0f).budget, 0);
    EXPECT_EQ(ComputeFramePacing(60, true, 0, 0, 0, 2, true, 1, 144.0f).budget, 0);
    EXPECT_EQ(ComputeFramePacing(60, false, 0, 0, 0, 1, true, 1, 144.0f).budget, 0);
    EXPECT_EQ(ComputeFramePacing(30, true, 0, 0, 0, 1, true, 3, 60.0f).syncInterval, 3);  // the larger of H and g_Sync
}

TEST_F(MainLoop, FramesSleepOnTheFakeClock) {
    g_GameTimer.SetFrameRate(60);
    g_DisplayRefresh = 144.0f;
    Run_Running = true;
    m_clock.slept = 0;
    MainLoop_Process();
    MainLoop_Process();
    EXPECT_GT(m_clock.slept, 0);
    EXPECT_GT(g_LastSleepTime, 0);
    EXPECT_EQ(g_GlobalGameFrame, 2);
    g_DisplayRefresh = 60.0f;
    MainLoop_Process();
    EXPECT_EQ(g_SyncInterval, 1);
    EXPECT_EQ(g_LastSleepTime, 0);  // paced by the vertical blank instead
}

TEST_F(MainLoop, ThirtyAtSixtyHertzWaitsTwoBlanksPerFrame) {
    DisplayLink_Reset();
    g_GameTimer.SetFrameRate(30);
    g_DisplayRefresh = 60.0f;
    Run_Running = true;
    MainLoop_Process();  // the first frame lines the blanks up
    const int64_t start = m_clock.now;
    for (int i = 0; i < 30; ++i) MainLoop_Process();
    EXPECT_EQ(g_SyncInterval, 2);
    EXPECT_EQ(g_LastSleepTime, 0);
    // Thirty frames of two blanks each: one second on the clock, give or take a blank.
    EXPECT_NEAR(static_cast<double>(m_clock.now - start), 1000000.0, 17000.0);
}

std::vector<std::string> g_ran;
int g_started = -1;

TEST_F(MainLoop, RoomChangeInBeginStepSkipsTheRestOfTheStep) {
    g_ran.clear();
    g_started = -1;
    SetUpdatePhase(kPhaseBeginStep, [] {
        g_ran.push_back("begin");
        New_Room = 1;
    });
    SetUpdatePhase(kPhaseStep, [] { g_ran.push_back("step"); });
    SetUpdatePhase(kPhaseEndStep, [] { g_ran.push_back("end"); });
    g_DrawRoom = [] { g_ran.push_back("draw"); };
    g_RoomChangeHooks.roomCount = [] { return 2; };
    g_RoomChangeHooks.startRoom = [](int index, bool) { g_started = index; };
    g_GameTimer.SetFrameRate(60);
    Run_Running = true;
    const int cursor = Cursor_Subimage;
    MainLoop_Process();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(Cursor_Subimage, cursor);  // nothing was drawn
    EXPECT_EQ(g_started, 1);             // the change happened in the same frame
    EXPECT_EQ(New_Room, -1);
    EXPECT_TRUE(Run_Running);

    SetUpdatePhase(kPhaseBeginStep, [] { g_ran.push_back("begin"); });
    g_ran.clear();
    MainLoop_Process();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"begin", "step", "end", "draw"}));
    for (int p = 0; p < kPhaseCount; ++p) SetUpdatePhase(static_cast<UpdatePhase>(p), nullptr);
    g_DrawRoom = nullptr;
    g_RoomChangeHooks = RoomChangeHooks();
}

// The collector's step runs at the step's end under its own timing bar.
TEST_F(MainLoop, TheCollectorStepRunsUnderItsOwnTimingBar) {
    static std::string s_open;
    static int s_depth = 0;
    s_open.clear();
    s_depth = 0;
    const PhaseFn saved = g_GenerationalCollection;
    g_GenerationalCollection = [] {
        s_depth = GraphicsPerf::Depth();
        const TimingBlock& b = GraphicsPerf::Block(GraphicsPerf::BlockCount() - 1);
        s_open = b.label ? b.label : "";
        EXPECT_EQ(b.colour, 0xffff0000u);
    };
    GraphicsPerf::BeginFrame();
    const int depth = GraphicsPerf::Depth();
    New_Room = -1;
    DoAstep_End();
    EXPECT_EQ(s_open, "Garbage Collector");
    EXPECT_EQ(s_depth, depth + 1);
    EXPECT_EQ(GraphicsPerf::Depth(), depth) << "the bar is closed again";
    GraphicsPerf::EndFrame();
    g_GenerationalCollection = saved;
}

// Every part of the step is timed under its own bar, in the step's order: the
// collector's empty bar at the start, input, update, drawing, the collection.
TEST_F(MainLoop, TheStepsPartsAreTimedUnderTheirBarsInOrder) {
    static std::string s_openDuringStep;
    s_openDuringStep.clear();
    const PhaseFn saved = g_GenerationalCollection;
    g_GenerationalCollection = [] {};
    SetUpdatePhase(kPhaseStep, [] {
        const TimingBlock& b = GraphicsPerf::Block(GraphicsPerf::BlockCount() - 1);
        s_openDuringStep = b.label ? b.label : "";
    });
    struct Bar {
        std::string label;
        uint32_t colour;
    };
    auto bars = [] {
        std::vector<Bar> out;
        for (int i = 1; i < GraphicsPerf::BlockCount(); ++i)
            out.push_back({GraphicsPerf::Block(i).label, GraphicsPerf::Block(i).colour});
        return out;
    };
    New_Room = -1;
    GraphicsPerf::BeginFrame();
    DoAStep();
    const std::vector<Bar> step = bars();
    EXPECT_EQ(GraphicsPerf::Depth(), 1) << "only the frame's own bar is open";
    GraphicsPerf::EndFrame();
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"Garbage Collector", 0xffff0000u},
                                                                    {"IO&Zuvo", 0xff00ff00u},
                                                                    {"Update", 0xff0000ffu},
                                                                    {"Draw", 0xff00ffffu},
                                                                    {"Garbage Collector", 0xffff0000u}};
    ASSERT_EQ(step.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(step[i].label, expected[i].first) << i;
        EXPECT_EQ(step[i].colour, expected[i].second) << i;
    }
    EXPECT_EQ(s_openDuringStep, "Update");

    // A room change asked for in the update skips the drawing and the collection, and their bars.
    SetUpdatePhase(kPhaseStep, [] { New_Room = 1; });
    GraphicsPerf::BeginFrame();
    DoAStep();
    const std::vector<Bar> changed = bars();
    GraphicsPerf::EndFrame();
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed.back().label, "Update");
    New_Room = -1;
    SetUpdatePhase(kPhaseStep, nullptr);
    g_GenerationalCollection = saved;
}

// The module's start empties the pending object and depth changes.
TEST_F(MainLoop, TheModulesStartEmptiesThePendingChangeLists) {
    g_InstanceChangeCount = 1;
    g_InstanceChangeDepthCount = 1;
    INITIALIZE_Main();
    EXPECT_EQ(g_InstanceChangeCount, 0);
    EXPECT_EQ(g_InstanceChangeDepthCount, 0);
    g_InstanceChangeCount = g_InstanceChangeDepthCount = 0;
}

// A single step (the debugger's) shows its picture as a frame does: its scene
// ends with the flip and the next one begins.
TEST_F(MainLoop, ASingleStepShowsItsPicture) {
    const int sync = g_SyncInterval;
    g_SyncInterval = 0;
    const int initialised = g_GraphicsInitialised;
    g_GraphicsInitialised = 1;
    New_Room = kRoomChangeNone;
    GR_D3D_Start_Frame();  // the scene the last step began
    const int32_t scenes = g_SceneBegin;
    EXPECT_FALSE(SingleStep());
    EXPECT_EQ(g_SceneBegin, scenes + 1);
    EXPECT_EQ(begin_end, 1);
    // A step that asks for a room change shows nothing.
    g_RoomChangeHooks = RoomChangeHooks();
    g_RoomChangeHooks.roomCount = [] { return 2; };
    SetUpdatePhase(kPhaseStep, [] { New_Room = 1; });
    EXPECT_FALSE(SingleStep());
    EXPECT_EQ(g_SceneBegin, scenes + 1);
    SetUpdatePhase(kPhaseStep, nullptr);
    g_RoomChangeHooks = RoomChangeHooks();
    GR_D3D_Finish_Frame(false);
    g_GraphicsInitialised = initialised;
    g_SyncInterval = sync;
}

// The on-screen keys are drawn over the room, in the same frame.
TEST_F(MainLoop, TheVirtualKeysAreDrawnAfterTheRoom) {
    RecordingGraphicsDevice device;
    IO_Init();
    RValue args[5] = {}, result{};
    const double values[5] = {0, 0, 16, 16, 65};
    for (int i = 0; i < 5; ++i) {
        args[i].kind = KIND_NUMBER;
        args[i].val = values[i];
    }
    F_VirtualKeyAdd(result, nullptr, nullptr, 5, args);
    F_VirtualKeyShow(result, nullptr, nullptr, 1, &result);
    g_DeviceWidth = 320;
    g_DeviceHeight = 240;
    g_DrawRoom = [] {
        struct V {
            float x, y, z;
            uint32_t colour;
        };
        auto* v = static_cast<V*>(Graphics::AllocVerts(PRIM_LINELIST, nullptr, 16, 2));
        v[0] = {0, 0, 0, 0xFF0000FFu};
        v[1] = {1, 1, 0, 0xFF0000FFu};
    };
    g_GameTimer.SetFrameRate(60);
    Run_Running = true;
    MainLoop_Process();
    Graphics::Flush();
    std::vector<ePrimType> drawn;
    for (const DeviceCall& call : device.calls)
        if (call.kind == DeviceCall::kDraw) drawn.push_back(call.prim);
    EXPECT_EQ(drawn, (std::vector<ePrimType>{PRIM_LINELIST, PRIM_TRIANGLELIST}));
    g_DrawRoom = nullptr;
    IO_Quit();
}

TEST_F(MainLoop, RoomChangeCodes) {
    g_RoomChangeHooks.roomCount = [] { return 3; };
    struct Case {
        int code;
        bool stops;
    };
    const Case cases[] = {{-1, false}, {-100, true}, {-400, true}, {2, false}, {3, true}, {-5, true}};
    for (const Case& c : cases) {
        Run_Running = true;
        New_Room = c.code;
        EXPECT_EQ(DoAStep_CheckRoomChange(), c.stops) << c.code;
        EXPECT_EQ(Run_Running, !c.stops) << c.code;
    }
    // A room that does not exist is never entered.
    EXPECT_NE(Output().find("Unexisting room number: 3\n"), std::string::npos);
    EXPECT_NE(Output().find("Unexisting room number: -5\n"), std::string::npos);
    g_RoomChangeHooks = RoomChangeHooks();
}

TEST_F(MainLoop, StepHookReplacesTheStep) {
    static int calls = 0;
    calls = 0;
    SetStepFunction([](DefaultSteps& steps) {
        ++calls;
        steps.Update();
    });
    SetUpdatePhase(kPhaseStep, [] { ++calls; });
    g_GameTimer.SetFrameRate(60);
    Run_Running = true;
    MainLoop_Process();
    EXPECT_EQ(calls, 2);
    SetStepFunction(nullptr);
    SetUpdatePhase(kPhaseStep, nullptr);
}

// A raised reset count gives partial resets down to 1, then one full reset.
TEST_F(MainLoop, AGraphicsResetRequestIsCarriedOutAtTheStartOfAFrame) {
    static int fullResets = 0;
    fullResets = 0;
    DrawSetup_SetSurfaceRelease([] { ++fullResets; });
    g_GameTimer.SetFrameRate(60);
    Run_Running = true;
    g_DoReset = 3;
    MainLoop_Process();
    EXPECT_EQ(g_DoReset, 2);
    EXPECT_EQ(fullResets, 0);
    MainLoop_Process();
    EXPECT_EQ(g_DoReset, 1);
    MainLoop_Process();
    EXPECT_EQ(g_DoReset, 0);
    EXPECT_EQ(fullResets, 1);
    MainLoop_Process();
    EXPECT_EQ(fullResets, 1);
    DrawSetup_SetSurfaceRelease(GR_Surface_FreeAll);
}

// Another thread that takes the buffer lock waits until the frame is over.
TEST_F(MainLoop, TheFrameHoldsTheBufferLock) {
    static std::atomic<bool> taken{false};
    static std::thread other;
    taken = false;
    SetStepFunction([](DefaultSteps&) {
        other = std::thread([] {
            g_pBufferMutex->Lock();
            taken = true;
            g_pBufferMutex->Unlock();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(taken.load());
    });
    g_GameTimer.SetFrameRate(60);
    Run_Running = true;
    MainLoop_Process();
    SetStepFunction(nullptr);
    other.join();
    EXPECT_TRUE(taken.load());
}

}  // namespace

namespace {

// A debugger server that serves nothing: what a restart the debugger asked
// for does with its breakpoints is the same with or without a connection.
class IdleServer : public DbgServer {
public:
    void Process() override {}
};

// Whether the breakpoints a restart took out are back in.
const char* Breakpoints() { return g_DebuggerRestartingGame ? "out" : "in"; }

}  // namespace

// A restart ends the game, lets the gamepads announce the attached pads, puts
// back the breakpoints the debugger's restart took out, then starts the game
// again: a breakpoint in the first room's creation events is hit.
TEST_F(MainLoop, ARestartAnnouncesTheGamepadsAndPutsTheBreakpointsBackBetweenEndAndStart) {
    IdleServer server;
    DbgLink_InstallServer(&server);
    g_DebuggerRestartingGame = true;
    g_ran.clear();
    g_RoomChangeHooks.endGame = [] { g_ran.push_back(std::string("end, breakpoints ") + Breakpoints()); };
    g_RoomChangeHooks.restartGamepads = [] { g_ran.push_back("gamepads"); };
    g_RoomChangeHooks.startGame = [](bool restart) {
        g_ran.push_back(std::string(restart ? "restart" : "start") + ", breakpoints " + Breakpoints());
    };
    Run_Running = true;
    New_Room = -200;
    EXPECT_FALSE(DoAStep_CheckRoomChange());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"end, breakpoints out", "gamepads", "restart, breakpoints in"}));
    EXPECT_EQ(New_Room, -1);
    g_RoomChangeHooks = RoomChangeHooks();
    DbgLink_InstallServer(nullptr);
    g_DebuggerRestartingGame = false;
}

namespace {

int g_jobRuns = 0;

// A main-thread job that takes five milliseconds of the fake clock.
void SlowJob(int64_t clock) {
    ++g_jobRuns;
    reinterpret_cast<FakeClock*>(clock)->now += 5000;
}

}  // namespace

// Main-thread jobs (the completions of background work) run in every frame
// whatever paces it: a frame that waits for the vertical blank, or is not paced
// at all, has no spare time to give them, and they still get a small share.
TEST_F(MainLoop, MainThreadJobsRunInEveryFrameWhateverThePacing) {
    struct Case {
        const char* pacing;
        int timingMethod;
        bool roomSpeedSync;
        float refresh;
    };
    const Case cases[] = {
        {"vertical blank (60 at 60 Hz)", 1, true, 60.0f},
        {"sleep (60 at 144 Hz)", 1, true, 144.0f},
        {"none (timing method 2)", 2, true, 60.0f},
        {"none (room speed sync off)", 1, false, 60.0f},
    };
    JobManager* previous = g_pJobMan;
    for (const Case& c : cases) {
        JobManager jobs;
        jobs.Init(1);
        g_pJobMan = &jobs;
        g_FrameTimingMethod = c.timingMethod;
        g_bRoomSpeedSync = c.roomSpeedSync;
        g_DisplayRefresh = c.refresh;
        g_GameTimer.SetFrameRate(60);
        Run_Running = true;
        g_jobRuns = 0;
        for (int i = 0; i < 3; ++i)
            jobs.AddNewJob(SlowJob, nullptr, reinterpret_cast<int64_t>(&m_clock), -1, nullptr, 0, true);
        MainLoop_Process();
        EXPECT_GE(g_jobRuns, 1) << c.pacing;
        // The share is bounded: a frame without spare time runs one slow job, not all.
        if (c.refresh == 60.0f) {
            EXPECT_EQ(g_jobRuns, 1) << c.pacing;
        }
        MainLoop_Process();
        MainLoop_Process();
        EXPECT_EQ(g_jobRuns, 3) << c.pacing;
        g_pJobMan = previous;
        jobs.Terminate();
    }
    g_FrameTimingMethod = 1;
    g_bRoomSpeedSync = true;
    g_DisplayRefresh = 60.0f;
}
