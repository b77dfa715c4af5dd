// The frame loop and its pacing.
#include "runtime/run/loop/MainLoop.h"

#include "runtime/audio/AudioInterface.h"
#include "runtime/graphics/DrawSetup.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/code/Exception.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GameEndCollection.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/StringNursery.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/Profiler.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/layers/VirtualKeysDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/savegame/SaveGame.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

int64_t g_curtime = 0;
int g_RoomSpeed = 60;
bool g_FixedTickUpdate = true;
int g_FrameTimingMethod = 1;
bool g_bRoomSpeedSync = true;
int g_SyncInterval = 1;
int Fps = 0;
float g_curRoomFPS = 0;
int g_newfps = 0;
int64_t g_lastfpstime = 0;
int64_t g_KTL_DeltaTime = 0;
int64_t g_KTLDeltaTimeHistory = 0;
int64_t g_KTL_LastTime = 0;
int64_t g_KTL_DeltaTimeFrame = 0;
int64_t g_LastSleepTime = 0;

bool Run_Running = false;
bool Run_Paused = false;
bool Draw_Automatic = true;

PhaseFn g_DrawRoom = nullptr;
PhaseFn g_UpdateActiveLists = nullptr;
PhaseFn g_GenerationalCollection = &DoGenerationalGC;
RoomChangeHooks g_RoomChangeHooks;

namespace {

PhaseFn g_phases[kPhaseCount] = {};
DefaultSteps defaultSteps;
StepFunction stepFunctionPtr = nullptr;
bool g_resizePending = false;

void UpdateActive() {
    if (!g_UpdateActiveLists) return;
    const ProfileScope timed(kProfileEngine, ePRF_UpdateActiveLists);
    g_UpdateActiveLists();
}

// After a phase: update the active lists; true when a room change is pending.
bool PhaseEndsStep() {
    UpdateActive();
    return New_Room != kRoomChangeNone;
}

// The engine tag each phase is timed under (-1: timed only as part of the step).
int PhaseTag(UpdatePhase p) {
    switch (p) {
        case kPhaseStep:
            return ePRF_HandleStep;
        case kPhaseAlarms:
            return ePRF_HandleAlarm;
        case kPhaseMouse:
            return ePRF_HandleMouse;
        case kPhaseOther:
            return ePRF_HandleOther;
        case kPhaseSpriteMessagesAndMovement:
            return ePRF_HandleInstanceMovement;
        case kPhaseCollisions:
            return ePRF_HandleCollision;
        case kPhaseParticles:
            return ePRF_ParticleSystemUpdateAll;
        default:
            return -1;
    }
}

void RunPhase(UpdatePhase p) {
    if (!g_phases[p]) return;
    const int tag = PhaseTag(p);
    if (g_bProfile && tag >= 0) {
        const ProfileScope timed(kProfileEngine, tag);
        g_phases[p]();
        return;
    }
    g_phases[p]();
}

// Closes the profiler's frame however the frame ends (paused, a room change,
// an exception).
struct ProfiledFrame {
    ProfiledFrame() { g_Profiler.BeginFrame(); }
    ~ProfiledFrame() { g_Profiler.EndFrame(); }
    ProfiledFrame(const ProfiledFrame&) = delete;
    ProfiledFrame& operator=(const ProfiledFrame&) = delete;
};

constexpr uint32_t kTimingWaitColour = 0xff804040;
constexpr uint32_t kGarbageCollectorColour = 0xffff0000;
constexpr uint32_t kIOColour = 0xff00ff00;
constexpr uint32_t kUpdateColour = 0xff0000ff;
constexpr uint32_t kDrawColour = 0xff00ffff;

// One bar of the frame's timing display, closed however the part it times
// ends (a room change, a script exception).
struct TimingBar {
    TimingBar(uint32_t colour, const char* label) { GraphicsPerf::Push(colour, label); }
    ~TimingBar() { GraphicsPerf::Pop(); }
    TimingBar(const TimingBar&) = delete;
    TimingBar& operator=(const TimingBar&) = delete;
};

}  // namespace

void SetUpdatePhase(UpdatePhase phase, PhaseFn fn) {
    if (phase >= 0 && phase < kPhaseCount) g_phases[phase] = fn;
}

FramePacing ComputeFramePacing(int roomSpeed, bool fixedRate, int64_t curtime, int64_t lasttime,
                               int64_t profileCodeTime, int timingMethod, bool roomSpeedSync, int sync,
                               float displayRefresh) {
    FramePacing p{0, sync, false};
    if (fixedRate && roomSpeed > 0) {
        const float spent = static_cast<float>(curtime - lasttime - profileCodeTime);
        float budget = 1000000.0f / static_cast<float>(roomSpeed) - spent;
        if (budget < 0) budget = 0;
        if (budget > 1000000.0f) budget = 1000000.0f;
        p.budget = static_cast<int64_t>(budget);
    }
    if (timingMethod == 2 || !roomSpeedSync) {
        p.budget = 0;
        return p;
    }
    if ((timingMethod == 1 || timingMethod == 3) && fixedRate && roomSpeed > 0) {
        const double r = static_cast<double>(displayRefresh) / roomSpeed;
        const double f = r - std::floor(r);
        if (std::min(f, 1.0 - f) < 0.1) {
            const int h = static_cast<int>(f > 0.5 ? std::ceil(r) : std::floor(r));
            if (h <= 4) {
                p.syncInterval = std::max(h, sync);
                p.budget = 0;
            }
        }
    }
    p.sleeps = p.budget > 0;
    return p;
}

int64_t RunMainThreadJobs(int64_t budget) {
    if (!g_pJobMan) return budget;
    const int64_t start = Timing_Time();
    g_pJobMan->Process(std::max(budget, kMainThreadJobSliceMicros));
    return std::max<int64_t>(0, budget - (Timing_Time() - start));
}

int64_t CleanUpStructs(int64_t budget) { return ZVObjectBase::FreeDeferred(budget < 0 ? 0 : budget); }

// --- the step ---------------------------------------------------------------

void DefaultSteps::Begin() { DoAStep_Begin(); }
void DefaultSteps::CheckLoadGame() { Check_LoadGameState(); }
void DefaultSteps::HandleIO() { DoAStep_IO(); }
void DefaultSteps::Update() { DoAStep_Update(); }
void DefaultSteps::Draw() { DoAStep_Draw(); }
void DefaultSteps::End() { DoAstep_End(); }
bool DefaultSteps::CheckRoomChange() { return DoAStep_CheckRoomChange(); }

DefaultSteps& GetDefaultSteps() { return defaultSteps; }
void SetStepFunction(StepFunction fn) { stepFunctionPtr = fn; }
StepFunction GetStepFunction() { return stepFunctionPtr; }

// The start of the step brings the device in step with the render states:
// what was set since the last flush, and the states marked out of step by
// whatever set them on the device behind the state cache's back (every state
// after a new context or a drawer's own calls). The collector's bar opens the
// step's bars empty: the collection itself is timed at the end.
void DoAStep_Begin() {
    { const TimingBar collector(kGarbageCollectorColour, "Garbage Collector"); }
    g_States.Sync();
}

void DoAStep_IO() {
    const TimingBar bar(kIOColour, "IO&Zuvo");
    // Presses and releases since the last step become this step's.
    IO_Start_Step();
    // The window's pause flag becomes the step's pause event.
    UpdateZuvoFunctions();
}

void DoAStep_Update() {
    const TimingBar bar(kUpdateColour, "Update");
    if (g_resizePending) {
        g_resizePending = false;
        RunPhase(kPhaseResize);
        UpdateActive();
    }
    RunPhase(kPhaseAnimation);
    RunPhase(kPhaseLayers);
    // Each of these phases ends the step when it leaves a room change pending.
    static const UpdatePhase checked[] = {
        kPhaseBeginStep, kPhaseNetworking, kPhaseTimeLines,  kPhaseTimeSources, kPhaseAlarms,
        kPhaseKeyboard,  kPhaseJoystick,   kPhaseMouse,      kPhaseStep,        kPhaseSpriteMessagesAndMovement,
        kPhaseOther,     kPhaseAsync,      kPhaseCollisions, kPhaseEndStep};
    for (UpdatePhase p : checked) {
        RunPhase(p);
        if (PhaseEndsStep()) return;
    }
    RunPhase(kPhaseParticles);
    if (New_Room == kRoomChangeNone) RunPhase(kPhaseWallpaper);
}

void DoAStep_Draw() {
    if (New_Room != kRoomChangeNone) return;
    const TimingBar bar(kDrawColour, "Draw");
    TextureLoadManager::Process();
    // Instances destroyed during the step leave the room's lists and the id
    // table before drawing; without this they would pile up until the room
    // ends, and every lookup by id would walk past them.
    if (Run_Room) Run_Room->RemoveMarked(false);
    if (Draw_Automatic && g_DrawRoom) {
        {
            const ProfileScope timed(kProfileEngine, ePRF_DrawRoom);
            g_DrawRoom();
        }
        UpdateActive();
    }
    UpdateActive();
    ++Cursor_Subimage;
}

void DoAstep_End() {
    // The collector gates itself: with automatic collection off a requested
    // (gc_collect) collection still runs.
    if (New_Room != kRoomChangeNone || !g_GenerationalCollection) return;
    // Its step shows as its own bar of the frame; a dispose method that
    // raises still closes it.
    const TimingBar bar(kGarbageCollectorColour, "Garbage Collector");
    g_GenerationalCollection();
}

void DoAStep() {
    if (stepFunctionPtr) {
        stepFunctionPtr(defaultSteps);
        return;
    }
    DoAStep_Begin();
    defaultSteps.CheckLoadGame();
    DoAStep_IO();
    DoAStep_Update();
    DoAStep_Draw();
    DoAstep_End();
}

bool DoAStep_CheckRoomChange() {
    const int code = New_Room;
    if (code == kRoomChangeNone) return false;
    if (code == kRoomChangeEndGame || code == kRoomChangeEndGameByError) {
        Run_Running = false;
        return true;
    }
    if (code == kRoomChangeRestartGame) {
        New_Room = kRoomChangeNone;
        if (g_RoomChangeHooks.endGame) g_RoomChangeHooks.endGame();
        if (g_RoomChangeHooks.restartGamepads) g_RoomChangeHooks.restartGamepads();
        // A restart the debugger asked for has ended the old game: its
        // breakpoints go back in before the new one's first room starts, so
        // that those in its creation and start events are hit.
        Debug_RestartedTarget();
        if (g_RoomChangeHooks.startGame) g_RoomChangeHooks.startGame(true);
        return false;
    }
    if (code == kRoomChangeLoadGame) {
        New_Room = kRoomChangeNone;
        if (g_RoomChangeHooks.loadGame) g_RoomChangeHooks.loadGame();
        return false;
    }
    // Only a room that exists is entered; anything else ends the game.
    const int rooms = g_RoomChangeHooks.roomCount ? g_RoomChangeHooks.roomCount() : 0;
    if (code < 0 || code >= rooms) {
        rel_csol.Output("Unexisting room number: %d\n", code);
        New_Room = kRoomChangeEndGameByError;
        Run_Running = false;
        return true;
    }
    New_Room = kRoomChangeNone;
    if (!g_DebugBuild) {
        const char* from = Room_Name(Current_Room);
        const char* to = Room_Name(code);
        Debug_AddTag(eTagGameFlow, "Room switch from %s to %s", from ? from : "<undefined>", to ? to : "<undefined>");
    }
    if (g_RoomChangeHooks.endRoom) g_RoomChangeHooks.endRoom(false);
    if (g_RoomChangeHooks.startRoom) g_RoomChangeHooks.startRoom(code, false);
    return false;
}

// --- the frame --------------------------------------------------------------

void ApplyGraphicsResetRequest() {
    // A count above 1 asks for partial resets first (a full-screen switch
    // waits them out); the last one resets the device in full.
    if (g_DoReset > 1) {
        --g_DoReset;
        GR_D3D_PartialReset();
    } else if (g_DoReset == 1) {
        GR_D3D_Reset();
        g_DoReset = 0;
    }
}

int MainLoop_Process() {
    const int rate = static_cast<int>(g_GameTimer.GetFrameRate());
    const ProfiledFrame profiled;
    const ProfileScope timed(kProfileEngine, ePRF_MainloopProcess);
    try {
        NurseryReset();
        MemoryManager::Memory_Tick();
        g_curtime = Timing_Time();
        if (g_curtime < g_lasttime) g_lasttime = g_curtime;
        TimeSources_FrameStart(g_curtime);

        g_GameTimer.Update();
        g_FixedTickUpdate = g_GameTimer.IsFixedRate();
        g_RoomSpeed = g_FixedTickUpdate ? static_cast<int>(g_GameTimer.GetFPS()) : 60;

        const FramePacing pacing = ComputeFramePacing(g_RoomSpeed, g_FixedTickUpdate, g_curtime, g_lasttime,
                                                      g_bProfile ? g_ProfileCodeTime : 0, g_FrameTimingMethod,
                                                      g_bRoomSpeedSync, g_Sync, g_DisplayRefresh);
        g_SyncInterval = pacing.syncInterval;
        g_LastSleepTime = 0;
        if (g_FrameTimingMethod != 2 && g_bRoomSpeedSync) {
            // The wait's bar and profiler node cover the whole spare time:
            // main-thread jobs, then deferred frees; what is left is slept.
            const TimingBar bar(kTimingWaitColour, "TimingWait");
            const ProfileScope timed(kProfileEngine, ePRF_RoomSpeedSync);
            const int64_t left = RunMainThreadJobs(pacing.budget);
            int64_t sleep = left > 0 ? CleanUpStructs(left) : 0;
            if (sleep < 0) sleep = 0;
            // Once a frame, after the frees and before the wait.
            PruneVectorShapeLRUCache();
            g_LastSleepTime = sleep;
            Timing_Wait(sleep, true);
        } else {
            // An unpaced frame has no spare time, yet the completions of
            // background work (zip saves, unzips, asynchronous loads) must
            // still come: main-thread jobs get their fixed share.
            RunMainThreadJobs(pacing.budget);
            PruneVectorShapeLRUCache();
        }

        g_lasttime = Timing_Time();
        if (g_lasttime < g_lastfpstime) g_lastfpstime = g_lasttime;
        if (g_lasttime / 1000000 > g_lastfpstime / 1000000) {
            Fps = g_newfps;
            g_newfps = 0;
            g_lastfpstime = g_lasttime;
        }
        ++g_GlobalGameFrame;
        ++g_newfps;

        // Threads that touch buffer contents wait for the frame to end.
        const Buffer_AutoMutex frameLock;
        // The sound interface's tick creates, frees and counts buffers: it runs
        // under the frame's lock. Audio that did not start is not warned about
        // every frame.
        if (Audio_GetState() == kAudioRunning) Audio_Tick();
        // Without a debugger server this is one pointer test; with one it
        // serves the debugger, also while the game is paused.
        TickDebugger();
        if (Run_Paused) return static_cast<int>(g_GameTimer.GetFrameRate());

        ApplyGraphicsResetRequest();
        GR_D3D_Start_Frame();
        const bool drawing = g_GraphicsInitialised == 1;
        if (drawing) GraphicsPerf::BeginFrame();
        UpdateViews();
        const bool stepTimed = g_bProfile;
        if (stepTimed) g_Profiler.BeginStep();
        DoAStep();
        if (stepTimed) g_Profiler.EndStep();
        // The on-screen keys go over the drawn room, before the frame is shown.
        IO_Render();
        if (drawing) {
            GraphicsPerf::EndFrame();
            g_curRoomFPS = GraphicsPerf::ms_curRoomFPS;
        }
        // The frame is presented only when no room change is pending.
        const bool present = New_Room < 0 && Draw_Automatic;
        GR_D3D_Finish_Frame(present);
        g_durationToPreFlip = Timing_Time() - g_lasttime;
        if (present) Platform_PresentFrame(g_SyncInterval);
        if (DoAStep_CheckRoomChange()) return 60;

        const int64_t now = Timing_Time();
        UpdateDeltaTime(now - g_KTL_LastTime);
        g_KTL_LastTime = now;
    } catch (const ZVKTLException& e) {
        // An uncaught language exception ends the game.
        rel_csol.Output("%s\n", e.what());
        ShowMessage(e.what());
        Run_Running = false;
        return rate;
    }
    return static_cast<int>(g_GameTimer.GetFrameRate());
}

void UpdateDeltaTime(int64_t delta) {
    g_KTL_DeltaTime = delta;
    g_KTLDeltaTimeHistory = delta;
    ++g_KTL_DeltaTimeFrame;
}

void MainLoop_Init() {
    g_lasttime = g_lastfpstime = Timing_Time();
    Fps = g_newfps = 0;
    ProcessMessages();
    rel_csol.Output("**********************************.\n");
    rel_csol.Output("Entering main loop.\n");
    rel_csol.Output("**********************************.\n");
    g_KTL_LastTime = Timing_Time();
}

void Run_Start() {
    // A debug build leaves the profiler to the debugger link.
    Profiler_RegisterHooks();
    Debug_RegisterOutput();
    GraphicsPerf::ms_gameInfo.dataFileBytes = g_GameFileLength;
    GraphicsPerf::ms_gameInfo.versionMajor = g_GameVersionMajor;
    GraphicsPerf::ms_gameInfo.versionMinor = g_GameVersionMinor;
    GraphicsPerf::ms_gameInfo.versionRevision = g_GameVersionRevision;
    GraphicsPerf::ms_gameInfo.versionBuild = g_GameVersionBuild;
    GraphicsPerf::Init();
    if (!Run_Running) {
        Run_Running = true;
        if (g_RoomChangeHooks.startGame) g_RoomChangeHooks.startGame(false);
    }
    Run_Paused = false;
    MainLoop_Init();
    // The profiler starts with the main loop, after the first room's start.
    if (!g_DebugBuild) g_Profiler.Init(g_ProfileDumpFileName, g_ProfileDumpInterval);
    // A debugger still awaited holds the game until it lets it go.
    if (g_bWaitForDebuggerConnect) {
        Run_Paused = true;
        rel_csol.Output("...Waiting for debugger to connect...\n");
    }
}

void Run_Pause() { Run_Paused = true; }

bool SingleStep() {
    ProcessMessages();
    DoAStep();
    // The step's picture is shown as a frame's would be, and the next one begins.
    if (New_Room == kRoomChangeNone && Draw_Automatic) {
        GR_D3D_Finish_Frame(true);
        Platform_PresentFrame(g_SyncInterval);
        GR_D3D_Start_Frame();
    }
    const bool stops = DoAStep_CheckRoomChange();
    if (!stops) ProcessMessages();
    return stops;
}

void Run_ResizeEvent(int, int) { g_resizePending = true; }

void INITIALIZE_Main() {
    g_resizePending = false;
    g_InstanceChangeCount = 0;
    g_InstanceChangeDepthCount = 0;
}

void FINALIZE_Run_Main() { FreePersistentLists(); }

void INITIALIZE_Run_Global() {
    Run_Running = false;
    Run_Paused = false;
    New_Room = kRoomChangeNone;
    Draw_Automatic = true;
    Cursor_Subimage = 0;
    g_RoomSpeed = 60;
    g_GlobalGameFrame = 0;
    g_GameTimer.SetFixedRate(true);
    g_GameTimer.SetFrameRate(0);
    // Score, lives, health and their captions, the cursor and the transition.
    GameState_Initialise();
}

void FINALIZE_Run_Global() {
    // The captions, a queued load and the pending load name; the game's id.
    GameState_SetCaption(Score_Caption, nullptr);
    GameState_SetCaption(Lives_Caption, nullptr);
    GameState_SetCaption(Health_Caption, nullptr);
    SaveGame_Reset();
    Game_Id = 0;
    for (uint8_t& b : Game_GUID) b = 0;
    Platform_ResetPrePends();
    // Forget the global object, its container and the runtime's own roots
    // (which would otherwise point at freed objects), so that the last full
    // collection frees every object, then delete what the free lists hold.
    FreeAllObjects();
    DoFullGCAtGameEnd();
    ZVObjectBase::FreeAll();
    CommandLine_Reset();
}
