#include "runtime/audio/AudioInterface.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/audio/AudioAssets.h"
#include "runtime/audio/AudioHost.h"
#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"

bool g_fNoAudio = false;
bool g_AudioThrowOnError = true;

namespace {

constexpr int kReportSize = 1024;
constexpr int32_t kEngineVersion = 1;
// Shows or hides the debug overlay's audio window (the debug module's).
void (*g_debugWindow)(bool shown) = nullptr;

AudioInterfaceState g_state = kAudioNotStarted;
int32_t g_statusEvents = 0;
// The process that started the engine: only it has the engine's threads.
pid_t g_enginePid = 0;
zval_result_t (*g_engineStart)() = ZVAL_Init;

void PostMap(std::initializer_list<DsMapInit> entries, int event) {
    const int map = CreateDsMap(int(entries.size()), entries.begin());
    CreateAsynEventWithDSMap(map, event);
}

}  // namespace

AudioInterfaceState Audio_GetState() { return g_state; }

bool Audio_CanCall(const char* operation) {
    if (g_fNoAudio) return false;
    if (g_state == kAudioRunning) return true;
    ZVWarning("Warning: Prevented call into an uninitialised zval from %s\n", operation);
    return false;
}

void Audio_ReportError(const char* format, ...) {
    char text[kReportSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_AudioThrowOnError)
        ZVError("%s", text);
    else
        ZVWarning("Error: %s", text);
}

zval_result_t CheckZVAL(zval_result_t code) {
    switch (code) {
        case ZVAL_RESULT_OK:
        case ZVAL_RESULT_EMPTY:
            break;
        case ZVAL_RESULT_FAILED:
        case ZVAL_RESULT_NOT_INITIALISED:
        case ZVAL_RESULT_NULL_ARGUMENT:
        case ZVAL_RESULT_NO_SUCH_VOICE:
            ZVWarning("Error: %s", ZVAL_GetErrorMsg());
            break;
        case ZVAL_RESULT_NOT_ALLOWED:
        case ZVAL_RESULT_NO_SUCH_OBJECT:
        case ZVAL_RESULT_OUT_OF_RANGE:
            Audio_ReportError("%s", ZVAL_GetErrorMsg());
            break;
        default:
            Audio_ReportError("Unknown zval error - please report this as a bug!\n");
            break;
    }
    return code;
}

void Audio_ThrowOnError(bool on) { g_AudioThrowOnError = on; }

void Audio_Init() {
    g_statusEvents = 0;
    if (g_fNoAudio) return;
    if (Audio_InstallHostFunctions() != ZVAL_RESULT_OK) return;
    // A failed start leaves the state at 0: every operation then warns and
    // answers its default, and the status event says "unavailable".
    Audio_LogAsStartUpLines(true);
    const zval_result_t started = g_engineStart();
    Audio_LogAsStartUpLines(false);
    if (CheckZVAL(started) != ZVAL_RESULT_OK) return;
    g_enginePid = getpid();
    g_state = kAudioRunning;
    AudioBusStructManager::Init();
}

void Audio_StartOutputEarly() {
    if (g_fNoAudio) return;
    SdlOutput_Start();
}

void Audio_Tick() {
    // Structs the collector let go of on its own thread meet the engine here.
    AudioStructs_DestroyReleased();
    if (!Audio_CanCall("Audio_Tick")) return;
    CheckZVAL(ZVAL_Tick());
    Audio_GenerateEndOfPlaybackEvents();
    Audio_GenerateQueueEvents();
    Audio_TickGroups();
    Audio_TickInputs();
}

void Audio_GenerateEndOfPlaybackEvents() {
    if (!Audio_CanCall("Audio_GenerateEndOfPlaybackEvents")) return;
    for (;;) {
        ZVAL_EndOfPlaybackEvent event{};
        const zval_result_t code = ZVAL_PopEndOfPlaybackEvent(&event);
        if (code != ZVAL_RESULT_OK) {
            CheckZVAL(code);
            return;
        }
        PostMap({{"sound_id", nullptr, double(event.voiceHandle)},
                 {"asset_id", nullptr, double(event.assetId)},
                 {"was_stopped", nullptr, double(int8_t(event.wasStopped))}},
                kAsyncAudioPlaybackEnded);
    }
}

void Audio_GenerateQueueEvents() {
    if (!Audio_CanCall("Audio_GenerateQueueEvents")) return;
    int32_t count = 0;
    CheckZVAL(ZVAL_QueueGetNumEvents(&count));
    if (count <= 0) return;
    struct FreeBlock {
        void operator()(void* block) const { MemoryManager::Free(block); }
    };
    const std::unique_ptr<ZVAL_QueueEventData[], FreeBlock> events(static_cast<ZVAL_QueueEventData*>(
        MemoryManager::Alloc(size_t(count) * sizeof(ZVAL_QueueEventData), __FILE__, __LINE__, true)));
    if (CheckZVAL(ZVAL_QueueGetEvents(events.get())) != ZVAL_RESULT_OK) return;
    for (int32_t i = 0; i < count; ++i) {
        const ZVAL_QueueEventData& event = events[i];
        // The queue held the buffer since it was queued: it may be freed again
        // once nothing plays from it. A count at 0 stays there, so a buffer
        // still in use cannot be freed later.
        if (IBuffer* buffer = GetIBuffer(event.bufferId)) {
            if (buffer->m_RefCount < 1)
                dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
            else
                --buffer->m_RefCount;
        }
        PostMap({{"queue_id", nullptr, double(event.queueId)},
                 {"buffer_id", nullptr, double(event.bufferId)},
                 {"queue_shutdown", nullptr, double(int8_t(event.stopped))}},
                kAsyncAudioPlayback);
    }
}

// Each capturing input slot's samples since the last frame, in a new buffer
// per slot, in handle order. Slots are visited by their handles (a stopped
// slot's handle leaves a gap), and a paused slot simply has nothing to give.
// A failed fetch ends the pass: the later slots are read next frame.
void Audio_TickInputs() {
    if (!Audio_CanCall("Audio_TickInputs")) return;
    int32_t slots = 0;
    CheckZVAL(ZVAL_InputGetSlotCount(&slots));
    if (slots <= 0) return;
    std::vector<int32_t> handles(size_t(slots), -1);
    if (CheckZVAL(ZVAL_InputGetSlotHandles(handles.data())) != ZVAL_RESULT_OK) return;
    for (const int32_t handle : handles) {
        int32_t size = 0;
        const zval_result_t code = ZVAL_InputGetDataSize(handle, &size);
        if (code == ZVAL_RESULT_NO_SUCH_OBJECT || code == ZVAL_RESULT_EMPTY) continue;
        if (code != ZVAL_RESULT_OK) {
            CheckZVAL(code);
            continue;
        }
        if (size <= 0) continue;
        const int bufferId = CreateBuffer(size, eBuffer_Format_Fast, 0);
        IBuffer* buffer = GetIBuffer(bufferId);
        if (buffer == nullptr) return;
        const zval_result_t fetched = ZVAL_InputGetData(handle, buffer->Data(), size);
        if (fetched != ZVAL_RESULT_OK) {
            if (fetched != ZVAL_RESULT_EMPTY) CheckZVAL(fetched);
            dbg_csol.Output("Error: Failed to fetch data for audio input handle %d\n", int(handle));
            FreeIBuffer(bufferId);
            return;
        }
        buffer->m_UsedSize = size < buffer->Size() ? size : buffer->Size();
        const DsMapInit entries[] = {{"buffer_id", nullptr, double(bufferId)},
                                     {"channel_index", nullptr, double(handle)},
                                     {"data_len", nullptr, double(size)}};
        const int map = CreateDsMap(int(std::size(entries)), entries);
        CreateAsynEventWithDSMapAndBuffer(map, bufferId, kAsyncAudioRecording);
    }
}

void Audio_TickGroups() {
    if (!Audio_CanCall("Audio_TickGroups")) return;
    Audio_ProcessGroupRequests();
    for (;;) {
        int32_t group = -1;
        const zval_result_t code = ZVAL_GroupPopLoadQueue(&group);
        if (code != ZVAL_RESULT_OK) {
            CheckZVAL(code);
            break;
        }
        PostMap({{"type", "audiogroup_load", 0.0}, {"group_id", nullptr, double(group)}}, kAsyncSaveLoad);
    }
    for (;;) {
        void* image = nullptr;
        const zval_result_t code = ZVAL_GroupPopUnloadQueue(&image);
        if (code != ZVAL_RESULT_OK) {
            CheckZVAL(code);
            break;
        }
        Audio_FreeGroupImage(image);
    }
}

void Audio_SubTick() { Audio_Call("Audio_SubTick", ZVAL_SubTick); }

void Audio_Suspend() { Audio_Call("Audio_Suspend", ZVAL_Suspend); }

void Audio_Unsuspend() { Audio_Call("Audio_Unsuspend", ZVAL_Unsuspend); }

void Audio_DevicePause() { Audio_Call("Audio_DevicePause", ZVAL_DevicePause); }

void Audio_DeviceResume() { Audio_Call("Audio_DeviceResume", ZVAL_DeviceResume); }

void Audio_Quit() {
    if (g_state == kAudioQuit || g_fNoAudio) return;
    if (!Audio_CanCall("Audio_Quit")) return;
    // Released structs free their buses and effects while the engine still runs.
    if (getpid() == g_enginePid) AudioStructs_DestroyReleased();
    // The state moves first: an error raised by the policy must not leave a
    // stopped engine that the interface still calls.
    g_state = kAudioQuit;
    // A child forked from the running program (which then ends) has none of
    // the engine's threads to stop and join: it leaves the engine alone.
    if (getpid() != g_enginePid) return;
    Audio_ForgetGroupRequests();
    CheckZVAL(ZVAL_Quit());
    // Group images the engine gave back while it stopped.
    for (void* image = nullptr; ZVAL_GroupPopUnloadQueue(&image) == ZVAL_RESULT_OK;) Audio_FreeGroupImage(image);
}

void Audio_Shutdown() {
    if (g_state == kAudioRunning) {
        Audio_Quit();
        return;
    }
    if (g_state != kAudioNotStarted || g_fNoAudio) return;
    // The chunk loaders ran before the failed (or missing) start: their
    // records point into the data file, which is going.
    Audio_ForgetGroupRequests();
    ZVAL_Quit();
    for (void* image = nullptr; ZVAL_GroupPopUnloadQueue(&image) == ZVAL_RESULT_OK;) Audio_FreeGroupImage(image);
}

void Audio_EngineReportStatus() {
    // A sound system that is not running is unavailable; the event says so
    // without a warning of its own.
    const bool available = g_state == kAudioRunning && Audio_EngineIsAvailable();
    PostMap({{"event_type", "audio_system_status", 0.0}, {"status", available ? "available" : "unavailable", 0.0}},
            kAsyncSystemEvent);
    ++g_statusEvents;
}

int32_t Audio_StatusEventsPosted() { return g_statusEvents; }

int32_t Audio_EngineGetVersion() { return kEngineVersion; }

bool Audio_EngineIsAvailable() { return Audio_Ask<bool>("Audio_EngineIsAvailable", false, ZVAL_EngineIsAvailable); }

void Audio_EngineInvokeCallback(void*) { Audio_CanCall("Audio_EngineInvokeCallback"); }

int32_t Audio_EngineGetNumEmitters(int32_t* highestIndex, int32_t* allocated) {
    int32_t highest = 0;
    int32_t slots = 0;
    int32_t active = 0;
    if (Audio_CanCall("Audio_EngineGetNumEmitters")) CheckZVAL(ZVAL_EngineGetNumEmitters(&highest, &slots, &active));
    if (highestIndex != nullptr) *highestIndex = highest;
    if (allocated != nullptr) *allocated = slots;
    return active;
}

void Audio_SetDebugWindowHook(void (*show)(bool shown)) { g_debugWindow = show; }

void Audio_EngineSetDebugMode(bool on) {
    if (!Audio_CanCall("Audio_EngineSetDebugMode")) return;
    // The debug overlay above the audio shows or hides its audio window.
    if (g_debugWindow) g_debugWindow(on);
    CheckZVAL(ZVAL_EngineSetDebugMode(on ? 1 : 0));
}

ZVAL_DebugSignal Audio_EngineAcquireDebugSignal() {
    return Audio_Ask<ZVAL_DebugSignal>("Audio_EngineAcquireDebugSignal", {}, ZVAL_EngineAcquireDebugSignal);
}

void Audio_EngineReleaseDebugSignal() { Audio_Call("Audio_EngineReleaseDebugSignal", ZVAL_EngineReleaseDebugSignal); }

ZVAL_SourceDebugInfo* Audio_EngineGetDebugInfo(int32_t* count) {
    int32_t sources = 0;
    if (count != nullptr) *count = 0;
    if (!Audio_CanCall("Audio_EngineGetDebugInfo")) return nullptr;
    CheckZVAL(ZVAL_EngineGetNumSources(&sources));
    if (sources <= 0) return nullptr;
    auto* records = new ZVAL_SourceDebugInfo[size_t(sources)]();
    const zval_result_t code = ZVAL_EngineGetDebugInfo(records);
    if (code != ZVAL_RESULT_OK) {
        delete[] records;
        CheckZVAL(code);
        return nullptr;
    }
    if (count != nullptr) *count = sources;
    return records;
}

void Audio_SetEngineStart(zval_result_t (*start)()) { g_engineStart = start != nullptr ? start : ZVAL_Init; }

void Audio_ResetInterface() {
    Audio_ForgetGroupRequests();
    Audio_ForgetVerifiedStreams();
    g_state = kAudioNotStarted;
    g_statusEvents = 0;
}
