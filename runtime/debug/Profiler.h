// The profiler: times built-in calls, runs of code blocks and named engine
// phases as nodes of a call tree (the same built-in under two scripts is two
// nodes), keeps frame and step totals, writes a text dump file periodically
// and at the end of the game, and produces the binary profile record the
// debugger link sends.
//
// Invariants: every time is in microseconds of Timing_Time with the
// profiler's own cost (m_overheadTime) taken out; node 0 is the root and
// nodes are only ever reset all together; m_currentNode is the node of the
// innermost open timing, or the root. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/core/support/ProfileHooks.h"

class IBuffer;

// The dump names of the engine tags (eProfileTag).
extern const char* const kProfileTagNames[ePRF_TagCount];

// The node kinds as the profiler names them.
constexpr int TYPE_FUNCTION = kProfileFunction;
constexpr int TYPE_SCRIPT = kProfileScript;
constexpr int TYPE_ENGINE = kProfileEngine;

struct ProfileNode {
    uint32_t key;  // kind in bits 28-31, id in bits 0-27
    uint64_t calls;
    uint64_t time;
    int32_t firstChild;   // -1: none
    int32_t nextSibling;  // -1: none
    uint32_t frameTime;   // microseconds in the current frame
};

struct ProfileStackEntry {
    int32_t kind;
    int32_t id;
    int32_t node;
    int64_t start;  // start time minus the overhead at that moment
};

class CProfiler {
public:
    CProfiler() = default;
    ~CProfiler();
    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

    // Initialises; a dump file name (kept as given when it has a folder, else
    // in the save area) enables collection and dumping every `interval`
    // seconds (0 or less: only at the end of the game).
    void Init(const char* dumpFileName, int interval);
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    // Open and close a timing; callers test g_bProfile and keep them paired.
    void Push(int kind, int id);
    void Pop();
    // One completed timing of `micros` under the current node (only while profiling).
    void AddNodeDirect(int kind, int id, unsigned int micros);
    // Disabling or pausing clears g_bProfile at once.
    void Enable(bool enable);
    void Pause(bool pause);
    void ResetData();
    // The binary record (appended at the buffer's position), then ResetData;
    // a single s32 0 while a frame is open or when nothing was profiled.
    void WriteProfileData(IBuffer* buffer);
    // The end-of-game dump, when dumping was asked for.
    void ProfileDump();
    // Writes the text dump now.
    void DumpProfileData();
    // Frees everything; the profiler is uninitialised afterwards.
    void Clean();

    // For the tests, the overlay and the debugger's views.
    bool Initialised() const { return m_initialised; }
    bool Enabled() const { return m_enabled; }
    bool InFrame() const { return m_inFrame; }
    int FrameCount() const { return m_frameCount; }
    int NodeCount() const { return m_nodeCount; }
    const ProfileNode& Node(int index) const { return m_pNodes[index]; }
    int StackDepth() const { return m_stackCount; }
    const char* DumpPath() const { return m_pDumpFileName; }
    uint64_t TotalFrameTime() const { return m_totalFrameTime; }
    uint64_t TotalStepTime() const { return m_totalStepTime; }
    int64_t OverheadTime() const { return m_overheadTime; }

    int64_t m_overheadTime = 0;

    // Whether (kind, id) names something this profiler times.
    bool IdInRange(int kind, int id) const;

private:
    int FindOrCreateNode(int kind, int id);

    ProfileStackEntry* m_pCallStack = nullptr;
    int m_stackCount = 0, m_stackCapacity = 0;
    ProfileNode* m_pNodes = nullptr;
    int m_nodeCount = 0, m_nodeCapacity = 0;
    bool m_initialised = false, m_enabled = false, m_paused = false, m_inFrame = false, m_dumpEnabled = false;
    char* m_pDumpFileName = nullptr;
    int64_t m_lastDumpTime = 0;
    const char** m_pCodeNames = nullptr;
    int m_dumpInterval = 0;
    int m_frameCount = 0;
    int m_funcCount = 0;
    int m_scriptCount = 0;
    int64_t m_frameStartTime = 0;
    uint64_t m_totalFrameTime = 0;
    uint64_t m_totalElapsedTime = 0;
    int64_t m_stepStartTime = 0;
    uint64_t m_totalStepTime = 0;
    int64_t m_stepTime = 0;
    int m_currentNode = 0;
};

extern CProfiler g_Profiler;

// Registers g_Profiler's Push and Pop with the core's call paths.
void Profiler_RegisterHooks();

// Strings of the debugger's records: u32 length (bytes + 1), the bytes and a
// NUL; a null text as "<null>". The truncated form keeps at most 255 bytes.
void WriteString(IBuffer* buffer, const char* text);
void WriteStringTruncated(IBuffer* buffer, const char* text);
// Typed little-endian writes at the buffer's position.
void WriteS32(IBuffer* buffer, int32_t value);
void WriteU32(IBuffer* buffer, uint32_t value);
void WriteU16(IBuffer* buffer, uint16_t value);
void WriteF32(IBuffer* buffer, float value);
