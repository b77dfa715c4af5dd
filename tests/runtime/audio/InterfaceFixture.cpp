/*
 * Runs the sound interface on a device that tests render by hand. SetUp resets the shared globals,
 * registers a start function that swaps the engine's device, and redirects console output into a
 * string. Init must come before RenderAll, since the device exists only once the start function
 * has run. A test then renders, ticks the interface and reads the posted events back from the HTTP
 * request list. TearDown quits audio first and then frees what is left in queues, requests and
 * maps, so that the next test starts afresh.
 */
#include "tests/runtime/audio/InterfaceFixture.h"

#include <cstring>

#include "runtime/audio/AudioAssets.h"
#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"
#include "tests/runtime/audio/CoreFixture.h"
#include "tests/runtime/audio/LoadedAsset.h"
#include "tests/runtime/audio/SoundFiles.h"

namespace audiotest {

namespace {

ManualDevice* g_device = nullptr;  // owned by the engine's context
std::string g_console;
ConsoleOutputFunc g_savedOutput = nullptr;
void Collect(const char* text) { g_console += text; }

// Stands in for the engine's usual start. The device that ZVAL_Init left in the context is closed
// before the manual one takes its place, and the code of ZVAL_Init is passed on as the result of
// the start.
zval_result_t StartOnManualDevice() {
    const zval_result_t code = ZVAL_Init();
    ALCcontext_struct* context = zvalcGetCurrentContext();
    zvalcCloseDevice(zvalcGetContextsDevice(context));
    g_device = new ManualDevice(AL_FORMAT_STEREO_FLOAT32, 48000);
    zvalcSetContextsDevice(context, g_device);
    // Forgets the time of any mix made by the replaced device, so that start delays are not
    // measured from it.
    g_mixerTimestamp = 0;
    return code;
}

std::string Text(const RValue* v) {
    if (v == nullptr) return "<missing>";
    if (KIND_OF(v) == KIND_STRING) return RValueStringText(v);
    char text[64];
    // %g prints whole numbers without a decimal point up to six digits, so 200000 reads "200000"
    // and 1 reads "1". A value of 1000000 would read "1e+06".
    std::snprintf(text, sizeof text, "%g", REAL_RValue(v));
    return text;
}

}  // namespace

void SoundInterfaceTest::SetUp() {
    AudioTest::SetUp();
    SetMainThread();
    g_fNoErrorWindow = true;
    // Errors raise script exceptions, as in running code.
    Code_Variable_Init(0, 4, 0);
    UseFakeClock(kStartNanos);
    SetSdlOutputFunctions(&kNoSdlAudio);
    g_mixerTimestamp = 0;
    g_audioTimestamp = 0;
    DeviceListener::s_deviceIsInitial = true;
    DeviceListener::s_nextMixTime = 0;
    DeviceListener::DeviceWasUpdated();
    CAudioGroupMan::s_groupHandleSrc = 0;
    g_fNoAudio = false;
    g_AudioThrowOnError = true;
    Audio_ResetInterface();
    Audio_SetEngineStart(StartOnManualDevice);
    Console().clear();
    // Kept so that TearDown can put the former output function back.
    g_savedOutput = g_pOutputFunc;
    g_pOutputFunc = Collect;
}

void SoundInterfaceTest::TearDown() {
    // A test may have turned audio off, so the flag is cleared first to let Audio_Quit take its
    // ordinary path.
    g_fNoAudio = false;
    Audio_Quit();
    // Empties the unload queue: each popped image is freed here, and the loop ends at the first
    // result other than ZVAL_RESULT_OK.
    for (void* image = nullptr; ZVAL_GroupPopUnloadQueue(&image) == ZVAL_RESULT_OK;) Audio_FreeGroupImage(image);
    Audio_ResetInterface();
    Audio_SetEngineStart(nullptr);
    Http_FreeAll();
    DsMap_FreeAll();
    g_pOutputFunc = g_savedOutput;
    Code_Variable_Reset();
    g_fNoErrorWindow = false;
    g_AudioThrowOnError = true;
    // The pointer is only forgotten here, since the fixture does not own the device.
    g_device = nullptr;
    SetSdlOutputFunctions(nullptr);
    g_mixerTimestamp = 0;
    zvalGetError();
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetMutexFunctions(nullptr);
    AudioTest::TearDown();
}

void SoundInterfaceTest::Init() {
    Audio_Init();
    // The start's own lines (the output device falling back to the null device) are not the test's.
    g_console.clear();
}

int32_t SoundInterfaceTest::AddWav(const std::string& name, uint32_t frames) {
    WavSpec spec;
    spec.rate = 48000;
    spec.frames = frames;
    return AddLoadedAsset(m_data, name, kAssetKindUncompressed, WavBytes(spec), 0, -1.0f);
}

// Renders whole periods of 480 frames, 10 ms at 48 kHz, until at least `frames` frames are done,
// without looking at the sources. 4800 gives ten periods; 500 would give two, or 960 frames.
void SoundInterfaceTest::RenderAll(int frames) {
    constexpr int kPeriod = 480;
    for (int done = 0; done < frames; done += kPeriod) g_device->Render(kPeriod);
}

// Runs the PB_DSMap step of each such request to get its event number and map handle, and skips
// requests of other kinds. Requests are not unlinked here, so a later call lists them again.
std::vector<PostedEvent> SoundInterfaceTest::Posted() {
    std::vector<PostedEvent> events;
    HTTP_AutoMutex lock;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext) {
        if (r->m_pProcess != PB_DSMap) continue;
        int map = -1;
        PostedEvent posted{PB_DSMap(r, r->m_pUserData, &map), {}};
        if (CDS_Map* values = GetDsMap(map)) {
            for (const char* key : {"sound_id", "asset_id", "was_stopped", "event_type", "status", "type", "group_id",
                                    "queue_id", "buffer_id", "queue_shutdown", "channel_index", "data_len"})
                if (const RValue* v = values->Find(key)) posted.values[key] = Text(v);
        }
        events.push_back(std::move(posted));
    }
    return events;
}

std::string& SoundInterfaceTest::Console() { return g_console; }

ManualDevice* SoundInterfaceTest::Device() { return g_device; }

}  // namespace audiotest
