// Audio input through the flat interface: the capture devices the core
// lists, slots opened on them under small handles, the samples each
// capturing slot gathered since it was last read, and pausing and resuming
// every capture together.
#include <algorithm>
#include <cstring>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/devices/CaptureDevice.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/zval/Input.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"

// Ties capture device names to opened devices through slots. A client picks an index from the name
// list, ZVAL_InputStart turns it into a slot handle, and the size and data calls work by that
// handle while the slot's capturing flag is set. Stopping removes the slot, whereas pausing keeps
// it and notes its handle in g_PausedInputs, from which ZVAL_InputResume restarts it. The slot
// map, the name list and the paused list are shared by these functions and outlive each call.
zval::handle_map<InputDeviceSlot> g_InputSlots;
// Callers' device indices are positions in this list, so its order matters:
// enumerateCaptureDevices replaces it when the set of names has changed, not when the order alone
// has.
std::vector<std::string> g_CaptureDeviceNames;
std::vector<int32_t> g_PausedInputs;

namespace {

constexpr int32_t kInputSamples = 2 * kCaptureRate;  // two seconds of room

zval_result_t NoActiveInput() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Handle did not map to an active audio input\n");
}

// A paused slot still exists but gives null here, so the data calls refuse it in the same way as
// an unknown handle.
InputDeviceSlot* CapturingSlot(int32_t handle) {
    InputDeviceSlot* slot = g_InputSlots.Find(handle);
    return slot != nullptr && slot->capturing ? slot : nullptr;
}

}  // namespace

// A failed opening is logged, not thrown, and device is not assigned. ZVAL_InputStart tests for a
// null device to notice it.
InputDeviceSlot::InputDeviceSlot(const std::string& name) : deviceName(name) {
    auto* opened = static_cast<ALCdevice_capture*>(
        zvalcCaptureOpenDevice(name.c_str(), kCaptureRate, AL_FORMAT_MONO16, kInputSamples));
    if (opened != nullptr && opened->IsInitialised()) {
        device = opened;
        return;
    }
    // The device may have been allocated and yet not be initialised, so it is freed here; deleting
    // null does nothing.
    delete opened;
    zval::log::_prelog(zval::log::kError, "Error: Unable to open audio input device '%s'\n", name.c_str());
}

// The slot owns its device. ZVAL_InputStop and Audio_CloseInputs close a capturing device before
// they drop the slot.
InputDeviceSlot::~InputDeviceSlot() { delete device; }

uint32_t enumerateCaptureDevices() {
    const char* list = zvalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (list == nullptr) {
        g_CaptureDeviceNames.clear();
        return 0;
    }
    std::vector<std::string> names;
    // The names lie end to end, each with its own terminator, and an empty name ends the list:
    // "Mic\0Line\0\0" gives Mic, then steps 4 bytes to Line, then 5 bytes to the final zero.
    for (const char* name = list; *name != '\0'; name += std::strlen(name) + 1) names.emplace_back(name);
    std::vector<std::string> sortedNew = names;
    std::vector<std::string> sortedOld = g_CaptureDeviceNames;
    std::sort(sortedNew.begin(), sortedNew.end());
    std::sort(sortedOld.begin(), sortedOld.end());
    // Sorted copies are compared so that a mere reordering keeps the old list and the indices
    // callers hold. With {Mic, Line} stored, a new {Line, Mic} changes nothing, while {Line, Mic,
    // USB} replaces the list in the order the core gave.
    if (sortedNew != sortedOld) g_CaptureDeviceNames = std::move(names);
    return uint32_t(g_CaptureDeviceNames.size());
}

void Audio_CloseInputs() {
    for (const auto& [handle, slot] : g_InputSlots.Values()) {
        if (!slot->capturing) continue;
        zvalcCaptureCloseDevice(slot->device);
        slot->capturing = false;
    }
    g_InputSlots.Clear();
}

zval_result_t ZVAL_InputEnumerateDevices(uint32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    *count = enumerateCaptureDevices();
    return ZVAL_RESULT_OK;
}

// Gives the size of the stored list without asking the core again; ZVAL_InputEnumerateDevices is
// the call that refreshes it.
zval_result_t ZVAL_InputGetCount(int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    *count = int32_t(g_CaptureDeviceNames.size());
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputGetSlotCount(int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    *count = int32_t(g_InputSlots.Size());
    return ZVAL_RESULT_OK;
}

// The caller's array needs room for as many handles as ZVAL_InputGetSlotCount reports, paused
// slots included. The handles are written in ascending order.
zval_result_t ZVAL_InputGetSlotHandles(int32_t* handles) {
    if (handles == nullptr) return zval::fail::NullArgument();
    std::vector<int32_t> sorted;
    for (const auto& [handle, slot] : g_InputSlots.Values()) sorted.push_back(handle);
    std::sort(sorted.begin(), sorted.end());
    std::copy(sorted.begin(), sorted.end(), handles);
    return ZVAL_RESULT_OK;
}

// The name handed out points into g_CaptureDeviceNames, so it holds until a later enumeration
// replaces that list. Both this call and ZVAL_InputStart enumerate first.
zval_result_t ZVAL_InputGetInfo(int32_t index, const char** name) {
    if (name == nullptr) return zval::fail::NullArgument();
    enumerateCaptureDevices();
    if (index < 0 || size_t(index) >= g_CaptureDeviceNames.size())
        return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio input device\n");
    *name = g_CaptureDeviceNames[size_t(index)].c_str();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputStart(int32_t index, uint32_t* handle) {
    if (handle == nullptr) return zval::fail::NullArgument();
    enumerateCaptureDevices();
    if (index < 0 || size_t(index) >= g_CaptureDeviceNames.size())
        return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index does not map to an existing audio input device\n");
    const std::string name = g_CaptureDeviceNames[size_t(index)];
    int32_t found = -1;
    for (const auto& [h, slot] : g_InputSlots.Values()) {
        // If several slots carry this name, the lowest handle wins, whatever order the map is
        // walked in.
        if (slot->deviceName == name && (found < 0 || h < found)) found = h;
    }
    if (found < 0) {
        found = g_InputSlots.Add(std::make_unique<InputDeviceSlot>(name));
        if (g_InputSlots.Find(found)->device == nullptr) {
            // The slot was added before its opening could be judged, so a failed one is taken out
            // again and no handle to it remains.
            g_InputSlots.Remove(found);
            return zval::error::set(ZVAL_RESULT_FAILED, "Failed to open audio input device\n");
        }
    }
    InputDeviceSlot* slot = g_InputSlots.Find(found);
    // A slot found by name may be a paused one, which is started again under its old handle. One
    // that is still capturing is refused, and the caller's handle is left unwritten.
    if (slot->capturing) return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Audio input device is already active\n");
    if (slot->device == nullptr) {
        zval::log::_prelog(zval::log::kError, "Error: Unable to capture from audio input device '%s'\n", name.c_str());
        return zval::error::set(ZVAL_RESULT_FAILED, "Failed to start audio input device\n");
    }
    zvalcCaptureStart(slot->device);
    slot->capturing = true;
    *handle = uint32_t(found);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputStop(int32_t handle) {
    InputDeviceSlot* slot = g_InputSlots.Find(handle);
    // A paused slot is refused too, because its capturing flag is already clear; it stays in the
    // map.
    if (slot == nullptr || !slot->capturing) {
        zval::log::_prelog(zval::log::kError, "Error: Audio input device '%s' is not currently capturing\n",
                           slot != nullptr ? slot->deviceName.c_str() : "");
        return zval::error::set(ZVAL_RESULT_FAILED, "Failed to close audio input device\n");
    }
    zvalcCaptureCloseDevice(slot->device);
    g_InputSlots.Remove(handle);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputPause() {
    std::vector<int32_t> handles;
    for (const auto& [handle, slot] : g_InputSlots.Values()) {
        if (slot->capturing) handles.push_back(handle);
    }
    // Sorting makes the slots close, and later resume, in ascending order of handle.
    std::sort(handles.begin(), handles.end());
    for (const int32_t handle : handles) {
        InputDeviceSlot* slot = g_InputSlots.Find(handle);
        zvalcCaptureCloseDevice(slot->device);
        slot->capturing = false;
        // Handles are appended, not replaced, so a second pause keeps those of the first. A slot
        // restarted by ZVAL_InputStart between two pauses is listed twice.
        g_PausedInputs.push_back(handle);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputResume() {
    for (const int32_t handle : g_PausedInputs) {
        InputDeviceSlot* slot = g_InputSlots.Find(handle);
        // A slot restarted while paused and then stopped is gone from the map, and one listed
        // twice is already capturing when its handle comes up again. Both are skipped.
        if (slot == nullptr || slot->capturing) continue;
        if (slot->device == nullptr) {
            zval::log::_prelog(zval::log::kError, "Error: Unable to capture from audio input device '%s'\n",
                               slot->deviceName.c_str());
            continue;
        }
        zvalcCaptureStart(slot->device);
        slot->capturing = true;
    }
    g_PausedInputs.clear();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputGetDataSize(int32_t handle, int32_t* bytes) {
    if (bytes == nullptr) return zval::fail::NullArgument();
    InputDeviceSlot* slot = CapturingSlot(handle);
    if (slot == nullptr) return NoActiveInput();
    // The core counts in samples and this interface in bytes. Mono 16-bit samples take 2 bytes, so
    // 480 waiting samples are reported as 960.
    int32_t samples = 0;
    zvalcGetIntegerv(slot->device, ALC_CAPTURE_SAMPLES, 1, &samples);
    *bytes = samples * 2;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_InputGetData(int32_t handle, void* destination, int32_t bytes) {
    if (destination == nullptr) return zval::fail::NullArgument();
    if (bytes < 0)
        return zval::error::set(ZVAL_RESULT_OUT_OF_RANGE, "Requested audio input data size cannot be less than 0\n");
    if (bytes % 2 != 0)
        return zval::error::set(ZVAL_RESULT_OUT_OF_RANGE, "Requested audio input data size must be a multiple of 2\n");
    InputDeviceSlot* slot = CapturingSlot(handle);
    if (slot == nullptr) return NoActiveInput();
    // The core is asked for samples, so 960 bytes become 480. A request for 0 bytes succeeds
    // without a call, provided the slot is capturing.
    if (bytes > 0) zvalcCaptureSamples(slot->device, destination, bytes / 2);
    return ZVAL_RESULT_OK;
}
