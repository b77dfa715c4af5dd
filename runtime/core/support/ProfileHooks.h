// The seam between the code that is timed and the profiler that times it.
// The profiler sits above the core, so the core's call paths (the
// interpreter, the built-in and script calls) and the drawing layer's flush
// reach it through the two functions it registers here.
//
// Invariants: callers test g_bProfile before pushing and keep every push
// paired with a pop (ProfileScope does both, also when an exception unwinds);
// with no profiler registered nothing is timed.
#pragma once

#include <cstdint>

// True while the profiler collects (set by the profiler at each frame start).
extern bool g_bProfile;
// The profiler's own cost in the previous frame, microseconds: the frame
// loop adds it to the frame's start so that profiling does not shorten the wait.
extern int64_t g_ProfileCodeTime;

// What a timed node is.
enum ProfileNodeKind : int {
    kProfileFunction = 0,  // a built-in, by its index in the function table
    kProfileScript = 1,    // a code block, by its index
    kProfileEngine = 6,    // an engine phase, by its tag
};

// The engine phases that are timed, by tag (timed as kProfileEngine nodes).
enum eProfileTag : int {
    ePRF_HandleCollision = 0,
    ePRF_CollisionInstance,
    ePRF_ComputeBoundingBox,
    ePRF_PreciseCollision,
    ePRF_HandleStep,
    ePRF_HandleInstanceMovement,
    ePRF_PhysicsWorldUpdate,
    ePRF_UpdateActiveLists,
    ePRF_HandleAlarm,
    ePRF_HandleMouse,
    ePRF_HandleOther,
    ePRF_ParticleSystemUpdateAll,
    ePRF_DrawRoom,
    ePRF_DrawTheRoom,
    ePRF_GraphicsFlush,
    ePRF_SpriteDraw,
    ePRF_SpriteDrawSimple,
    ePRF_SoundTick,
    ePRF_ProcessMessages,
    ePRF_MainloopProcess,
    ePRF_RoomSpeedSync,
    ePRF_DoAStep,
    ePRF_RoundTrip,
    ePRF_ProfileCode,
    ePRF_TickDebugger,
    ePRF_StartFrame,
    ePRF_EndFrame,
    ePRF_TagCount
};

struct ProfileHooks {
    // Opens a timing; false when the node cannot be timed (then no pop follows).
    bool (*push)(int kind, int id) = nullptr;
    void (*pop)() = nullptr;
};
extern ProfileHooks g_ProfileHooks;
void Profile_SetHooks(const ProfileHooks& hooks);

// Times its own lifetime as one node when profiling is on at its start.
class ProfileScope {
public:
    ProfileScope(int kind, int id) : m_open(g_bProfile && g_ProfileHooks.push && g_ProfileHooks.push(kind, id)) {}
    ~ProfileScope() {
        if (m_open && g_ProfileHooks.pop) g_ProfileHooks.pop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_open;
};
