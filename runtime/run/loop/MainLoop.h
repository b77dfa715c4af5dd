// One frame of the game: pacing to the room speed, the phases of a step with
// the room-change check after each, drawing, and the pending room change.
#pragma once

#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/ProfileHooks.h"  // g_bProfile, g_ProfileCodeTime
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomList.h"

#include <cstdint>

#include "runtime/graphics/opengl/GLDevice.h"  // g_Sync, the vertical-sync wish the device keeps

extern int64_t g_curtime;
extern int g_RoomSpeed;
extern bool g_FixedTickUpdate;
extern int g_FrameTimingMethod;
extern bool g_bRoomSpeedSync;
extern int g_SyncInterval;
extern int Fps;
// The room's measured frame rate, before rounding.
extern float g_curRoomFPS;
extern int g_newfps;
extern int64_t g_lastfpstime;
extern int64_t g_KTL_DeltaTime;
extern int64_t g_KTLDeltaTimeHistory;
extern int64_t g_KTL_LastTime;
extern int64_t g_KTL_DeltaTimeFrame;
extern int64_t g_LastSleepTime;  // the sleep of the last frame, microseconds

extern bool Run_Running;
extern bool Run_Paused;
extern bool Draw_Automatic;

// The pacing of one frame.
struct FramePacing {
    int64_t budget;    // microseconds left for background work and sleep
    int syncInterval;  // vertical blanks to wait at presentation
    bool sleeps;       // the frame sleeps (false when paced by vertical blanks)
};
// The budget and sync interval for a frame (steps 5 and 6.1 of the frame).
FramePacing ComputeFramePacing(int roomSpeed, bool fixedRate, int64_t curtime, int64_t lasttime,
                               int64_t profileCodeTime, int timingMethod, bool roomSpeedSync, int sync,
                               float displayRefresh);

// The share of a frame that main-thread jobs (the completions of background
// work: zip saves, unzips, asynchronous loads) always get. A frame paced by
// the vertical blank, or not paced at all, has no spare time before its step;
// without this share those jobs would never run.
constexpr int64_t kMainThreadJobSliceMicros = 1000;
// Runs main-thread jobs for the frame's spare `budget`, or for the fixed
// share when the budget is smaller (at least one job runs when one is ready);
// returns what is left of the budget, never below 0.
int64_t RunMainThreadJobs(int64_t budget);

// The phases of the update, in order. A subsystem puts its phase's routine in
// here; an empty slot is a phase whose subsystem is not built yet.
enum UpdatePhase {
    kPhaseResize,
    kPhaseAnimation,
    kPhaseLayers,
    kPhaseBeginStep,
    kPhaseNetworking,
    kPhaseTimeLines,
    kPhaseTimeSources,
    kPhaseAlarms,
    kPhaseKeyboard,
    kPhaseJoystick,
    kPhaseMouse,
    kPhaseStep,
    kPhaseSpriteMessagesAndMovement,
    kPhaseOther,
    kPhaseAsync,
    kPhaseCollisions,
    kPhaseEndStep,
    kPhaseParticles,
    // The live-wallpaper link, after everything else of the update.
    kPhaseWallpaper,
    kPhaseCount
};
using PhaseFn = void (*)();
void SetUpdatePhase(UpdatePhase phase, PhaseFn fn);
// Drawing of the room (Draw_Room), the active-list update and the frame's collection.
extern PhaseFn g_DrawRoom;
extern PhaseFn g_UpdateActiveLists;
extern PhaseFn g_GenerationalCollection;

// Room change: the rooms' side (their count, ending and starting, restart, load).
struct RoomChangeHooks {
    int (*roomCount)() = nullptr;
    void (*endRoom)(bool gameEnd) = nullptr;
    void (*startRoom)(int index, bool gameStart) = nullptr;
    void (*endGame)() = nullptr;                // Run_EndGame
    void (*startGame)(bool restart) = nullptr;  // StartGame
    void (*loadGame)() = nullptr;               // Command_LoadGame

    // Between the end and the new start of a restarted game: the gamepads
    // announce the pads already attached to the restarted game.
    void (*restartGamepads)() = nullptr;
};
extern RoomChangeHooks g_RoomChangeHooks;

// The step hook: replaces the whole step and calls the default operations itself.
class DefaultSteps {
public:
    virtual ~DefaultSteps() = default;
    virtual void Begin();
    virtual void CheckLoadGame();
    virtual void HandleIO();
    virtual void Update();
    virtual void Draw();
    virtual void End();
    virtual bool CheckRoomChange();
};
using StepFunction = void (*)(DefaultSteps&);
DefaultSteps& GetDefaultSteps();
void SetStepFunction(StepFunction fn);
// The installed replacement step, or null for the ordinary one.
StepFunction GetStepFunction();

int MainLoop_Process();
void DoAStep();
void DoAStep_Begin();
void DoAStep_IO();
void DoAStep_Update();
void DoAStep_Draw();
void DoAstep_End();
bool DoAStep_CheckRoomChange();
void Run_Start();
void Run_Pause();
bool SingleStep();
void MainLoop_Init();
void UpdateDeltaTime(int64_t delta);
// A raised graphics reset request (`g_DoReset`) is carried out at the start
// of a frame: partial resets while the count is above 1, then a full one.
void ApplyGraphicsResetRequest();
int64_t CleanUpStructs(int64_t budget);
void Run_ResizeEvent(int width, int height);

void INITIALIZE_Main();
void FINALIZE_Run_Main();
void INITIALIZE_Run_Global();
void FINALIZE_Run_Global();
