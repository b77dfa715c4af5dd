// The engine's audio input: one slot per opened capture device, addressed
// by a small handle, the cached list of capture device names and the handles
// that a pause stopped. Recording is always 16-bit mono at 16000 Hz with
// room for two seconds.
//
// Invariants: each device name has at most one slot; a handle is taken by
// one slot at a time, and a freed handle is handed out again (oldest first)
// before a new one; the cached name list changes only when the set of names
// does, so a device keeps its index while the same devices stay attached.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ALCdevice_struct;

// One opened input. Constructing it opens the named capture device; a
// device that did not open is logged and the slot keeps none.
struct InputDeviceSlot {
    explicit InputDeviceSlot(const std::string& name);
    ~InputDeviceSlot();
    InputDeviceSlot(const InputDeviceSlot&) = delete;
    InputDeviceSlot& operator=(const InputDeviceSlot&) = delete;

    std::string deviceName;
    ALCdevice_struct* device = nullptr;
    bool capturing = false;
};

namespace zval {

// Values under small integer handles: a new value takes the oldest freed
// handle, else the next new one.
template <typename T>
class handle_map {
public:
    int32_t Add(std::unique_ptr<T> value) {
        int32_t handle = m_next;
        if (!m_free.empty()) {
            handle = m_free.front();
            m_free.pop_front();
        } else {
            ++m_next;
        }
        m_values[handle] = std::move(value);
        return handle;
    }
    void Remove(int32_t handle) {
        if (m_values.erase(handle) != 0) m_free.push_back(handle);
    }
    T* Find(int32_t handle) const {
        const auto it = m_values.find(handle);
        return it != m_values.end() ? it->second.get() : nullptr;
    }
    void Clear() {
        m_values.clear();
        m_free.clear();
        m_next = 0;
    }
    size_t Size() const { return m_values.size(); }
    const std::unordered_map<int32_t, std::unique_ptr<T>>& Values() const { return m_values; }

private:
    std::unordered_map<int32_t, std::unique_ptr<T>> m_values;
    std::deque<int32_t> m_free;
    int32_t m_next = 0;
};

}  // namespace zval

extern zval::handle_map<InputDeviceSlot> g_InputSlots;
extern std::vector<std::string> g_CaptureDeviceNames;
extern std::vector<int32_t> g_PausedInputs;

// Refreshes g_CaptureDeviceNames from the core; its length.
uint32_t enumerateCaptureDevices();
// The engine's quit: every capturing slot stops, then every slot goes and
// the handles start again from 0.
void Audio_CloseInputs();
