#include "runtime/debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/GameHeader.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/services/PlatformNumber.h"

CProfiler g_Profiler;

const char* const kProfileTagNames[ePRF_TagCount] = {"HandleCollision",
                                                     "Collision_Instance",
                                                     "Compute_BoundingBox",
                                                     "PreciseCollision",
                                                     "HandleStep",
                                                     "HandleInstanceMovement",
                                                     "PhysicsWorldUpdate",
                                                     "UpdateActiveLists",
                                                     "HandleAlarm",
                                                     "HandleMouse",
                                                     "HandleOther",
                                                     "ParticleSystem_UpdateAll",
                                                     "DrawRoom",
                                                     "DrawTheRoom",
                                                     "GraphicsFlush",
                                                     "SpriteDraw",
                                                     "SpriteDrawSimple",
                                                     "SoundTick",
                                                     "ProcessMessages",
                                                     "Mainloop_Process",
                                                     "RoomSpeedSync",
                                                     "DoAStep",
                                                     "RoundTrip",
                                                     "ProfileCode",
                                                     "TickDebugger",
                                                     "Start_Frame",
                                                     "End_Frame"};

namespace {

constexpr int kInitialNodes = 128;
constexpr int kInitialStack = 10;
constexpr int kStackGrowth = 10;
constexpr uint32_t kIdMask = 0x0FFFFFFFu;
constexpr int kKindShift = 28;
constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int kMaxPathLength = 1024;
constexpr int kDumpLineLength = 1021;
constexpr uint32_t kRecordKindFactor = 100000;
constexpr int kTruncatedStringLength = 256;

const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP",    "iOS",  "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",      "Windows8Native",
    "WiiU",  "3DS",    "PSVita", "BB10", "PS4",     "XboxOne", "PS3",   "Xbox360",      "Windows UWP"};

uint32_t MakeKey(int kind, int id) { return uint32_t(kind) << kKindShift | (uint32_t(id) & kIdMask); }
int KeyKind(uint32_t key) { return int(key >> kKindShift); }
int KeyId(uint32_t key) { return int(key & kIdMask); }

void WriteNumber(IBuffer* buffer, eBuffer_Type type, double value) {
    RValue v;
    v.val = value;
    v.flags = 0;
    v.kind = KIND_NUMBER;
    buffer->Write(type, &v);
}

// One dump line: formatted into at most kDumpLineLength characters, then a line feed.
void DumpLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DumpLine(FILE* file, const char* format, ...) {
    char line[kDumpLineLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputc('\n', file);
}

struct DumpRow {
    uint32_t key;
    uint64_t calls;
    uint64_t time;
};

// Largest total time first; equal times compare equal.
int cmpDumpNode(const void* a, const void* b) {
    const auto* x = static_cast<const DumpRow*>(a);
    const auto* y = static_cast<const DumpRow*>(b);
    if (x->time == y->time) return 0;
    return x->time > y->time ? -1 : 1;
}

// The core's call paths time what the profiler knows (a code block made after
// Init is left untimed rather than stopping the game).
bool HookPush(int kind, int id) {
    if (!g_Profiler.Initialised() || !g_Profiler.IdInRange(kind, id)) return false;
    g_Profiler.Push(kind, id);
    return true;
}
void HookPop() { g_Profiler.Pop(); }

}  // namespace

CProfiler::~CProfiler() { Clean(); }

bool CProfiler::IdInRange(int kind, int id) const {
    if (id < 0) return false;
    return (kind == TYPE_SCRIPT && id < m_scriptCount) || (kind == TYPE_FUNCTION && id < m_funcCount) ||
           (kind == TYPE_ENGINE && id < ePRF_TagCount);
}

void CProfiler::Init(const char* dumpFileName, int interval) {
    Clean();
    m_initialised = true;
    m_enabled = m_paused = m_inFrame = false;
    m_dumpEnabled = dumpFileName != nullptr;
    m_lastDumpTime = 0;
    m_dumpInterval = interval;
    m_frameCount = 0;
    m_frameStartTime = 0;
    m_totalFrameTime = m_totalElapsedTime = m_totalStepTime = 0;
    m_stepStartTime = m_stepTime = 0;
    m_overheadTime = 0;

    m_stackCapacity = kInitialStack;
    m_pCallStack = static_cast<ProfileStackEntry*>(std::malloc(sizeof(ProfileStackEntry) * size_t(m_stackCapacity)));
    m_stackCount = 0;
    m_nodeCapacity = kInitialNodes;
    m_pNodes = static_cast<ProfileNode*>(std::malloc(sizeof(ProfileNode) * size_t(m_nodeCapacity)));
    m_pNodes[0] = {0, 0, 0, -1, -1, 0};
    m_nodeCount = 1;
    m_funcCount = the_numb;
    // Code blocks are identified by their index: every index in use must be accepted.
    int scripts = g_TotalCodeBlocks;
    for (const CCode* c = g_pFirstCode; c; c = c->m_pNext) scripts = std::max(scripts, c->m_index + 1);
    m_scriptCount = scripts;
    g_bProfile = false;
    m_currentNode = 0;

    if (m_dumpEnabled) {
        m_enabled = true;
        std::string path = dumpFileName;
        if (std::strchr(dumpFileName, '/') == nullptr) path = std::string(GetSavePrePend()) + dumpFileName;
        if (path.size() >= size_t(kMaxPathLength)) path.resize(kMaxPathLength - 1);
        m_pDumpFileName = strdup(path.c_str());
    }
}

void CProfiler::Enable(bool enable) {
    m_enabled = enable;
    if (!enable) g_bProfile = false;
}

void CProfiler::Pause(bool pause) {
    m_paused = pause;
    if (pause) g_bProfile = false;
}

void CProfiler::BeginFrame() {
    if (!m_enabled) {
        g_bProfile = false;
        m_frameStartTime = 0;
        return;
    }
    g_bProfile = !m_paused;
    if (m_paused) {
        m_frameStartTime = 0;
        return;
    }
    m_inFrame = true;
    g_ProfileCodeTime = m_overheadTime;
    m_overheadTime = 0;
    m_stackCount = 0;
    m_currentNode = 0;
    for (int i = 0; i < m_nodeCount; ++i) m_pNodes[i].frameTime = 0;
    const int64_t now = Timing_Time();
    if (m_frameStartTime != 0) m_totalElapsedTime += uint64_t(now - m_frameStartTime);
    m_frameStartTime = now;
}

void CProfiler::EndFrame() {
    m_inFrame = false;
    if (!g_bProfile) return;
    ++m_frameCount;
    const int64_t t = Timing_Time();
    const int64_t frame = t - m_frameStartTime - m_overheadTime;
    m_totalFrameTime += uint64_t(std::max<int64_t>(frame, 0));
    if (m_dumpEnabled && m_dumpInterval > 0) {
        if (m_lastDumpTime == 0) m_lastDumpTime = t;
        if (t - m_lastDumpTime > int64_t(m_dumpInterval) * kMicrosPerSecond) {
            DumpProfileData();
            m_lastDumpTime = t;
        }
    }
}

void CProfiler::BeginStep() {
    m_stepStartTime = Timing_Time() - m_overheadTime;
    m_stepTime = 0;
    Push(TYPE_ENGINE, ePRF_DoAStep);
}

void CProfiler::EndStep() {
    Pop();
    m_stepTime = Timing_Time() - m_overheadTime - m_stepStartTime;
    m_totalStepTime += uint64_t(std::max<int64_t>(m_stepTime, 0));
}

int CProfiler::FindOrCreateNode(int kind, int id) {
    const uint32_t key = MakeKey(kind, id);
    int last = -1;
    for (int n = m_pNodes[m_currentNode].firstChild; n >= 0; n = m_pNodes[n].nextSibling) {
        if (m_pNodes[n].key == key) return n;
        last = n;
    }
    if (m_nodeCount >= m_nodeCapacity - 1) {
        m_nodeCapacity *= 2;
        m_pNodes = static_cast<ProfileNode*>(std::realloc(m_pNodes, sizeof(ProfileNode) * size_t(m_nodeCapacity)));
    }
    const int index = m_nodeCount++;
    m_pNodes[index] = {key, 0, 0, -1, -1, 0};
    if (last < 0)
        m_pNodes[m_currentNode].firstChild = index;
    else
        m_pNodes[last].nextSibling = index;
    return index;
}

void CProfiler::Push(int kind, int id) {
    const int64_t t0 = Timing_Time();
    if (id < 0) {
        ZVAssertFailed("_id>=0", __FILE__, __LINE__);
        return;
    }
    if (!IdInRange(kind, id)) {
        ZVAssertFailed(
            "(_type == TYPE_SCRIPT && _id < m_scriptCount ) || ( _type == TYPE_FUNCTION && _id < m_funcCount ) || "
            "(_type == TYPE_ENGINE && _id < ePRF_TagCount )",
            __FILE__, __LINE__);
        return;
    }
    if (!m_pNodes) return;  // never initialised: nothing to time into
    const int node = FindOrCreateNode(kind, id);
    m_currentNode = node;
    if (m_stackCount >= m_stackCapacity) {
        m_stackCapacity += kStackGrowth;
        m_pCallStack = static_cast<ProfileStackEntry*>(
            std::realloc(m_pCallStack, sizeof(ProfileStackEntry) * size_t(m_stackCapacity)));
    }
    ProfileStackEntry& entry = m_pCallStack[m_stackCount++];
    entry = {kind, id, node, 0};
    const int64_t t1 = Timing_Time();
    m_overheadTime += t1 - t0;
    entry.start = t1 - m_overheadTime;
}

void CProfiler::Pop() {
    const int64_t t = Timing_Time();
    if (m_stackCount <= 0) {
        ZVAssertFailed("pNode != NULL", __FILE__, __LINE__);
        return;
    }
    const ProfileStackEntry entry = m_pCallStack[--m_stackCount];
    const uint32_t elapsed = uint32_t(uint64_t(t - m_overheadTime - entry.start));
    ProfileNode& node = m_pNodes[entry.node];
    node.calls += 1;
    node.time += elapsed;
    node.frameTime += elapsed;
    m_currentNode = m_stackCount > 0 ? m_pCallStack[m_stackCount - 1].node : 0;
}

void CProfiler::AddNodeDirect(int kind, int id, unsigned int micros) {
    if (!g_bProfile || !m_pNodes || !IdInRange(kind, id)) return;
    ProfileNode& node = m_pNodes[FindOrCreateNode(kind, id)];
    node.calls += 1;
    node.time += micros;
    node.frameTime += micros;
}

void CProfiler::ResetData() {
    m_frameCount = 0;
    m_totalFrameTime = m_totalStepTime = m_totalElapsedTime = 0;
    m_stackCount = 0;
    if (m_pNodes) {
        if (m_nodeCapacity < 2) {
            m_nodeCapacity *= 2;
            m_pNodes = static_cast<ProfileNode*>(std::realloc(m_pNodes, sizeof(ProfileNode) * size_t(m_nodeCapacity)));
        }
        m_pNodes[0] = {0, 0, 0, -1, -1, 0};
        m_nodeCount = 1;
    }
    m_currentNode = 0;
}

void CProfiler::WriteProfileData(IBuffer* buffer) {
    if (!buffer) return;
    if (m_inFrame || m_frameCount == 0 || !m_pNodes) {
        WriteS32(buffer, 0);
        return;
    }
    WriteS32(buffer, m_frameCount);
    WriteF32(buffer, float(double(m_totalFrameTime) / 1000.0));
    WriteF32(buffer, float(double(m_totalStepTime) / 1000.0));
    WriteF32(buffer, float(double(m_totalElapsedTime) / 1000.0));
    WriteS32(buffer, m_nodeCount);
    if (m_nodeCount >= 2) {
        for (int i = 0; i < m_nodeCount; ++i) {
            const ProfileNode& n = m_pNodes[i];
            WriteU32(buffer, uint32_t(KeyKind(n.key)) * kRecordKindFactor + uint32_t(KeyId(n.key)));
            WriteU32(buffer, uint32_t(n.calls));
            WriteU32(buffer, uint32_t(n.time));
            WriteS32(buffer, n.firstChild);
            WriteS32(buffer, n.nextSibling);
        }
    }
    WriteU32(buffer, 0);  // no graph
    ResetData();
}

void CProfiler::ProfileDump() {
    if (m_initialised && m_dumpEnabled && m_pDumpFileName) DumpProfileData();
}

void CProfiler::DumpProfileData() {
    if (!m_pDumpFileName) return;
    FILE* file = std::fopen(m_pDumpFileName, "w");
    dbg_csol.Output("Dumping profile data to %s\n", m_pDumpFileName);
    if (!file) {
        dbg_csol.Output("...FAILED to open file\n");
        return;
    }
    if (!m_pCodeNames) {
        m_pCodeNames = static_cast<const char**>(std::calloc(size_t(std::max(m_scriptCount, 1)), sizeof(char*)));
        for (const CCode* c = g_pFirstCode; c; c = c->m_pNext)
            if (c->m_index >= 0 && c->m_index < m_scriptCount) m_pCodeNames[c->m_index] = c->m_pName;
    }
    // Nodes of the same kind and id anywhere in the tree make one row.
    std::vector<DumpRow> rows;
    std::unordered_map<uint32_t, size_t> byKey;
    for (int i = 1; i < m_nodeCount; ++i) {
        const ProfileNode& n = m_pNodes[i];
        auto [it, added] = byKey.emplace(n.key, rows.size());
        if (added)
            rows.push_back({n.key, n.calls, n.time});
        else {
            rows[it->second].calls += n.calls;
            rows[it->second].time += n.time;
        }
    }
    const float frameMs = float(double(m_totalFrameTime) / 1000.0);
    const float frames = float(m_frameCount);
    const float avgFrame = m_frameCount > 0 ? frameMs / frames : 0.0f;
    const float avgStep = m_frameCount > 0 ? float(double(m_totalStepTime) / 1000.0) / frames : 0.0f;
    if (!rows.empty()) std::qsort(rows.data(), rows.size(), sizeof(DumpRow), cmpDumpNode);

    const int os = Zuvo_GetPlatform_DoWork();
    const int platforms = int(sizeof kPlatformNames / sizeof kPlatformNames[0]);
    const char* platform = os >= 0 && os < platforms ? kPlatformNames[os] : "?";
    const char* game = g_pGameDisplayName ? g_pGameDisplayName : (g_pGameProjectName ? g_pGameProjectName : "");
    DumpLine(file, "%s (%s)\n", game, platform);
    DumpLine(file, "%-30s %d", "Frame Count:", m_frameCount);
    DumpLine(file, "%-30s %d", "Frame total ms:", int(frameMs));
    DumpLine(file, "%-30s %.2f", "Average frame time(ms):", double(avgFrame));
    DumpLine(file, "%-30s %.2f", "Average step time(ms):", double(avgStep));
    DumpLine(file, "%s", "");
    DumpLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    const double frameCount = m_frameCount > 0 ? double(m_frameCount) : 1.0;
    for (const DumpRow& row : rows) {
        const int kind = KeyKind(row.key), id = KeyId(row.key);
        char name[260] = "<?>";
        if (kind == TYPE_SCRIPT) {
            if (id < m_scriptCount && m_pCodeNames[id]) std::snprintf(name, sizeof name, "%s", m_pCodeNames[id]);
        } else if (kind == TYPE_ENGINE) {
            if (id < ePRF_TagCount) std::snprintf(name, sizeof name, "[%.255s]", kProfileTagNames[id]);
        } else if (kind == TYPE_FUNCTION) {
            if (id < the_numb && the_functions[id].f_name)
                std::snprintf(name, sizeof name, "%s", the_functions[id].f_name);
        }
        const float perFrame = float(double(row.time) / frameCount * 0.001);
        const float perCall = row.calls > 0 ? float(double(row.time) / double(row.calls) * 0.001) : 0.0f;
        const float callsPerFrame = float(double(row.calls) / frameCount);
        DumpLine(file, "%-50s %-12.3f %-12.3f %.3f", name, double(perFrame), double(perCall), double(callsPerFrame));
    }
    std::fclose(file);
}

void CProfiler::Clean() {
    if (!m_initialised) return;
    m_initialised = m_enabled = false;
    std::free(m_pCallStack);
    m_pCallStack = nullptr;
    m_stackCount = m_stackCapacity = 0;
    std::free(m_pNodes);
    m_pNodes = nullptr;
    m_nodeCount = m_nodeCapacity = 0;
    std::free(m_pCodeNames);
    m_pCodeNames = nullptr;
    std::free(m_pDumpFileName);
    m_pDumpFileName = nullptr;
    g_bProfile = false;
}

void Profiler_RegisterHooks() {
    ProfileHooks hooks;
    hooks.push = HookPush;
    hooks.pop = HookPop;
    Profile_SetHooks(hooks);
}

void WriteS32(IBuffer* buffer, int32_t value) { WriteNumber(buffer, eBuffer_S32, value); }
void WriteU32(IBuffer* buffer, uint32_t value) { WriteNumber(buffer, eBuffer_U32, value); }
void WriteU16(IBuffer* buffer, uint16_t value) { WriteNumber(buffer, eBuffer_U16, value); }
void WriteF32(IBuffer* buffer, float value) { WriteNumber(buffer, eBuffer_F32, value); }

void WriteString(IBuffer* buffer, const char* text) {
    if (!text) text = "<null>";
    const size_t length = std::strlen(text);
    WriteU32(buffer, uint32_t(length + 1));
    buffer->WriteBytes(reinterpret_cast<const uint8_t*>(text), int(length) + 1);
}

void WriteStringTruncated(IBuffer* buffer, const char* text) {
    if (!text) text = "<null>";
    const size_t length = std::strlen(text);
    if (length < size_t(kTruncatedStringLength)) {
        WriteString(buffer, text);
        return;
    }
    WriteU32(buffer, uint32_t(kTruncatedStringLength));
    buffer->WriteBytes(reinterpret_cast<const uint8_t*>(text), kTruncatedStringLength - 1);
    const uint8_t zero = 0;
    buffer->WriteBytes(&zero, 1);
}
