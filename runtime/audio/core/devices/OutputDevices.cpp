/*
 * Opens and closes output devices, answers queries about them and brings sources up to date after
 * a device switch. zvalcOpenDevice tries the SDL device first and replaces it with a null device
 * when a set-up step records an error, so the caller gets a device to mix for either way.
 */
#include "runtime/audio/core/devices/OutputDevices.h"

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/devices/CaptureDevice.h"
#include "runtime/audio/core/devices/NullDevice.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/mix/Mix.h"

namespace {

constexpr const char* kDeviceName = "ZVOpenAL Device";

// Runs the set-up steps, each followed by the error check; false at the
// first that fails.
bool SetUp(ALCdevice_struct* device) {
    // The steps report failure only through the global error, and each check also clears it, so
    // one step's error cannot be taken for another's.
    device->openPlayback("null");
    if (zvalGetError() != AL_NO_ERROR) return false;
    device->initPanning();
    if (zvalGetError() != AL_NO_ERROR) return false;
    device->resetPlayback();
    if (zvalGetError() != AL_NO_ERROR) return false;
    device->startPlayback();
    return zvalGetError() == AL_NO_ERROR;
}

}  // namespace

ALCdevice_struct* zvalcOpenDevice(const char* /*name*/) {
    // An error left by an earlier call must not read as this device's.
    zvalGetError();
    ALCdevice_struct* device = new ALCdevice_sdl();
    if (SetUp(device)) return device;
    delete device;
    zval::log::_prelog(zval::log::kWarning,
                       "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    zval::log::_prelog(zval::log::kWarning, "Note: No audio will be heard.\n");
    device = new ALCdevice_null();
    // These steps go unchecked, as there is no further fallback; an error they record stays for
    // the next zvalGetError.
    device->openPlayback("null");
    device->initPanning();
    device->resetPlayback();
    device->startPlayback();
    return device;
}

int zvalcCloseDevice(ALCdevice_struct* device) {
    if (device == nullptr) return 1;
    // Playback stops before the device is closed and deleted; for the null device this joins the
    // thread that mixes through it.
    device->stopPlayback();
    device->closePlayback();
    delete device;
    return 1;
}

// Unlike zvalGetError, this leaves the device's code in place.
int32_t zvalcGetError(ALCdevice_struct* device) { return device != nullptr ? device->errorCode : 0; }

const char* zvalcGetString(ALCdevice_struct* device, int32_t parameter) {
    if (parameter == ALC_DEVICE_SPECIFIER) return device != nullptr ? kDeviceName : nullptr;
    // Without a device the capture specifier lists the input devices anew.
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER && device == nullptr) return ALCdevice_capture::GetDeviceString();
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        zval::log::_prelog(zval::log::kUnsupported,
                           "ZVOpenAl zvalcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    zval::log::_prelog(zval::log::kUnsupported, "ZVOpenAl zvalcGetString currently does not support parameter %d\n",
                       int(parameter));
    return nullptr;
}

void alcResync(ALCdevice_struct* device, int frames) {
    if (!device->resync) return;
    const int step = DeviceListener::GetContextSyncStep(frames, device->frequency);
    // If 5000 frames have elapsed and the first mix covers 1024, the sources advance by 3976 and
    // the mix itself supplies the rest.
    if (step > 0) aluAdvanceSource(device, step);
    // Cleared even when the step was not positive, so one request leads to one catch-up.
    device->resync = false;
}
