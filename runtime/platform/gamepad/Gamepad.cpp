// Gamepad slots and their table.
#include "runtime/platform/gamepad/Gamepad.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/gamepad/GamepadMapping.h"
#include "runtime/platform/http/HttpRequest.h"

KTGamePad** KTGamePad::ms_ppGamePads = nullptr;
int KTGamePad::msGamePadCount = 0;

namespace {

// Replaces an array by one of the new length, keeping the leading elements and zeroing the added
// ones: from 26 to 21 the last five are dropped, from 4 to 6 two zeros are appended. A count of 0
// or less gives null. The old array is deleted, but where the elements are pointers, what they
// point to is left alone.
template <typename T>
T* Resized(T* old, int oldCount, int count) {
    T* fresh = count > 0 ? new T[size_t(count)]() : nullptr;
    if (old && fresh) std::copy(old, old + std::min(oldCount, count), fresh);
    delete[] old;
    return fresh;
}

// The map is built under the data structure lock, which is released at the end of the inner block,
// before the event is queued. The count given to CreateDsMap must match the number of entries.
void PostSystemEvent(const char* type, int padIndex) {
    const DsMapInit entries[] = {{"event_type", type, 0}, {"pad_index", nullptr, double(padIndex)}};
    int map = -1;
    {
        DS_AutoMutex lock;
        map = CreateDsMap(2, entries);
    }
    CreateAsynEventWithDSMap(map, kGamepadSystemEvent);
}

}  // namespace

// --- the table ---------------------------------------------------------------

void KTGamePad::SetGamePadCount(int n) {
    rel_csol.Output("Attempting to set gamepadcount to %d\n", n);
    if (n < 0) n = 0;
    if (n == msGamePadCount) return;
    ms_ppGamePads = Resized(ms_ppGamePads, msGamePadCount, n);
    msGamePadCount = n;
}

KTGamePad* KTGamePad::Slot(int index) {
    if (index < 0 || index >= msGamePadCount || !ms_ppGamePads) return nullptr;
    return ms_ppGamePads[index];
}

// A linear search by address. A slot not yet stored in the table gives -1, and that is the
// pad_index its connection events would then carry.
int KTGamePad::IndexInTable() const {
    for (int i = 0; i < msGamePadCount; ++i)
        if (ms_ppGamePads[i] == this) return i;
    return -1;
}

// SetConnected posts on a change of state alone, so slots that stayed connected across a restart
// would otherwise go unannounced.
void GamePadRestart() {
    for (int i = 0; i < KTGamePad::msGamePadCount; ++i) {
        KTGamePad* pad = KTGamePad::ms_ppGamePads[i];
        if (pad && pad->IsConnected()) PostSystemEvent("gamepad discovered", i);
    }
}

// --- construction --------------------------------------------------------------

KTGamePad::KTGamePad(int buttons, int axes) { UpdateCounts(buttons, axes); }

// Option values are released one by one before their array goes; option names are borrowed and
// stay untouched. RemoveMapping spares a mapping that belongs to the database.
KTGamePad::~KTGamePad() {
    delete[] m_previousButtons;
    delete[] m_currentButtons;
    delete[] m_currentAxes;
    delete[] m_previousAxes;
    delete[] m_currentHats;
    delete[] m_previousHats;
    MemoryManager::Free(m_guid);
    for (int i = 0; i < m_optionCount; ++i) FREE_RValue(&m_options[i].value);
    delete[] m_options;
    RemoveMapping();
}

// Values below the new counts survive a resize. Each count is stored after both of its arrays are
// resized, because Resized needs the old count to know how many elements it may copy.
void KTGamePad::UpdateCounts(int buttons, int axes) {
    buttons = std::max(buttons, 0);
    axes = std::max(axes, 0);
    if (buttons != m_buttonCount || !m_currentButtons) {
        m_previousButtons = Resized(m_previousButtons, m_buttonCount, buttons);
        m_currentButtons = Resized(m_currentButtons, m_buttonCount, buttons);
        m_buttonCount = buttons;
    }
    if (axes != m_axisCount || !m_currentAxes) {
        m_currentAxes = Resized(m_currentAxes, m_axisCount, axes);
        m_previousAxes = Resized(m_previousAxes, m_axisCount, axes);
        m_axisCount = axes;
    }
}

// Counts, threshold, dead zone, motor speeds and mapping are kept. Since previous and current
// values are both zeroed, the next comparison sees no press or release left over from before.
void KTGamePad::Clear() {
    std::fill_n(m_previousButtons, m_buttonCount, 0.0f);
    std::fill_n(m_currentButtons, m_buttonCount, 0.0f);
    std::fill_n(m_currentAxes, m_axisCount, 0.0f);
    std::fill_n(m_previousAxes, m_axisCount, 0.0f);
    std::fill_n(m_currentHats, m_hatCount, 0);
    std::fill_n(m_previousHats, m_hatCount, 0);
    for (int i = 0; i < m_optionCount; ++i) {
        // The old value is released before it is overwritten, or whatever it refers to would be
        // lost.
        FREE_RValue(&m_options[i].value);
        m_options[i].value = RValue{};
        m_options[i].value.kind = KIND_UNDEFINED;
        m_options[i].set = 0;
    }
}

// --- connection ------------------------------------------------------------

void KTGamePad::SetConnected(bool connected) {
    if (connected != m_connected) {
        m_connected = connected;
        PostSystemEvent(connected ? "gamepad discovered" : "gamepad lost", IndexInTable());
    }
    // Runs even when the slot was already disconnected, so SetConnected(false) on a fresh slot
    // clears it without posting an event.
    if (!m_connected) Clear();
}

void KTGamePad::SetDeviceId(const char* text) {
    if (!text || std::strncmp(text, m_description, sizeof m_description - 1) == 0) return;
    std::strncpy(m_description, text, sizeof m_description - 1);
    // strncpy writes no terminator when the text has 511 bytes or more, so the last byte is set by
    // hand.
    m_description[sizeof m_description - 1] = 0;
}

// --- samples ---------------------------------------------------------------

void KTGamePad::Update(const float* buttons, const float* axes) {
    // The previous values must be saved before the new sample lands, as presses and releases are
    // found by comparing the two. With a null array the current values stay, both sides become
    // equal, and no edge is reported. Arrays that are given must hold at least m_buttonCount and
    // m_axisCount elements.
    std::copy_n(m_currentButtons, m_buttonCount, m_previousButtons);
    if (m_axisCount > 0) std::copy_n(m_currentAxes, m_axisCount, m_previousAxes);
    if (buttons) std::copy_n(buttons, m_buttonCount, m_currentButtons);
    if (axes) std::copy_n(axes, m_axisCount, m_currentAxes);
}

// A changed count resizes both arrays first, with m_hatCount still holding the old length for the
// copy. A negative count is stored as 0. The hats array, when given, must hold count elements.
void KTGamePad::UpdateHats(const int32_t* hats, int count) {
    if (count != m_hatCount) {
        m_currentHats = Resized(m_currentHats, m_hatCount, count);
        m_previousHats = Resized(m_previousHats, m_hatCount, count);
        m_hatCount = std::max(count, 0);
    }
    std::copy_n(m_currentHats, m_hatCount, m_previousHats);
    if (hats) std::copy_n(hats, m_hatCount, m_currentHats);
}

// --- queries -----------------------------------------------------------------

int KTGamePad::ButtonCount() const { return m_connected ? m_buttonCount : 0; }
int KTGamePad::AxisCount() const { return m_connected ? m_axisCount : 0; }
int KTGamePad::HatCount() const { return m_connected ? m_hatCount : 0; }

bool KTGamePad::NamesButton(int code) const {
    // A slot without its controller has no buttons (its counts read 0).
    if (code < 0 || !m_connected) return false;
    // Plain button numbers are tried before the axis flags. With 26 buttons and 4 axes, 25 is a
    // button, 26 is nothing, 0x1002 is axis 2 and 0x3002 is its negative half.
    if (code < m_buttonCount) return true;
    if ((code & GAMEPAD_AXIS_AS_BUTTON) == 0) return false;
    // Both halves at once names nothing; neither does a code with other bits.
    if ((code & GAMEPAD_SWITCH_SOURCE_NEG_AXIS) && (code & GAMEPAD_SWITCH_SOURCE_FULL_AXIS)) return false;
    // Only the three known flags are removed, so a stray bit such as 0x8000 stays in the number
    // and pushes it past 0xFFF, where the test below refuses it.
    const int axis =
        code & ~(GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_SWITCH_SOURCE_NEG_AXIS | GAMEPAD_SWITCH_SOURCE_FULL_AXIS);
    return axis < m_axisCount && axis <= 0xFFF;
}

float KTGamePad::CodeValue(int code, bool previous) const {
    if (!NamesButton(code)) return 0.0f;
    if (code < m_buttonCount) return previous ? m_previousButtons[code] : m_currentButtons[code];
    const bool negative = (code & GAMEPAD_SWITCH_SOURCE_NEG_AXIS) != 0;
    const int axis =
        code & ~(GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_SWITCH_SOURCE_NEG_AXIS | GAMEPAD_SWITCH_SOURCE_FULL_AXIS);
    const float v = previous ? m_previousAxes[axis] : m_currentAxes[axis];
    const float dead = m_axisDeadZone;
    // With a dead zone of 0.2, a position of -0.8 gives 0.8, while -0.1 and any positive position
    // give 0.
    if (negative) return v > -dead ? 0.0f : -v;
    return v <= -dead ? 0.0f : v;
}

// A code that names no button is never held, whatever the threshold: with a
// threshold of 0 its value of 0 would otherwise count as held.
bool KTGamePad::ButtonDown(int code) const { return NamesButton(code) && m_buttonThreshold <= CodeValue(code, false); }

// True for the sample in which the value reaches the threshold: at 0.5, previous 0.3 and current
// 0.5 count as a press. It stays true until the next Update shifts the values.
bool KTGamePad::ButtonPressed(int code) const {
    return NamesButton(code) && m_buttonThreshold <= CodeValue(code, false) &&
           m_buttonThreshold > CodeValue(code, true);
}

// The mirror of ButtonPressed: at a threshold of 0.5, previous 0.5 and current 0.4 count as a
// release. A disconnected slot reports none, because NamesButton refuses its codes.
bool KTGamePad::ButtonReleased(int code) const {
    return NamesButton(code) && m_buttonThreshold > CodeValue(code, false) &&
           m_buttonThreshold <= CodeValue(code, true);
}

float KTGamePad::ButtonValue(int code) const { return CodeValue(code, false); }

float KTGamePad::AxisValue(int code) const {
    if (code < 0) return 0.0f;
    // This flag has the same value as GAMEPAD_AXIS_AS_BUTTON, so the query called decides its
    // meaning. Here 0x1003 reads button 3, without any dead zone.
    if (code & GAMEPAD_BUTTON_AS_AXIS) {
        const int button = code & ~GAMEPAD_BUTTON_AS_AXIS;
        return button < m_buttonCount ? m_currentButtons[button] : 0.0f;
    }
    const bool inverted = (code & GAMEPAD_AXIS_INVERTED) != 0;
    const int axis = code & ~GAMEPAD_AXIS_INVERTED;
    if (axis >= m_axisCount) return 0.0f;
    float v = m_currentAxes[axis];
    const float d = m_axisDeadZone;
    // Travel beyond the dead zone is stretched back over the full range so that the value starts
    // from 0 at its edge: with 0.2, a position of -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5, and 1
    // stays 1. A dead zone of 1 or more takes a branch of its own, which avoids dividing by zero.
    if (d > 0.0f) {
        const float magnitude = std::fabs(v);
        if (magnitude < d)
            v = 0.0f;
        else if (d >= 1.0f)
            v = std::copysign(1.0f, v);
        else
            v = std::copysign((magnitude - d) / (1.0f - d), v);
    }
    return inverted ? -v : v;
}

int32_t KTGamePad::HatValue(int hat) const {
    if (hat < 0 || hat >= m_hatCount) return 0;
    return m_currentHats[hat];
}

// --- settings ----------------------------------------------------------------

void KTGamePad::SetMotorSpeeds(float left, float right) {
    // Written so that NaN fails the first comparison and becomes 0.
    auto clamp01 = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    m_motorSpeeds[0] = clamp01(left);
    m_motorSpeeds[1] = clamp01(right);
}

void KTGamePad::SetColour(uint32_t) {}

// The pointer leads into the options array, which AddOption replaces, so it must not be kept
// across that call.
KTGamePadOption* KTGamePad::GetOption(const char* name) {
    if (!name || !m_options) return nullptr;
    for (int i = 0; i < m_optionCount; ++i)
        if (m_options[i].name && strcasecmp(m_options[i].name, name) == 0) return &m_options[i];
    return nullptr;
}

bool KTGamePad::SetOption(const char* name, const RValue* value) {
    KTGamePadOption* option = GetOption(name);
    if (!option) return false;
    FREE_RValue(&option->value);
    option->value = RValue{};
    // A null value leaves the default RValue in place, and the option still counts as set.
    if (value) COPY_RValue(&option->value, value);
    option->set = 1;
    return true;
}

// The array grows by one entry per call. The old entries' values are not released, because their
// contents live on in the new array. The name pointer must stay valid as long as the slot. A
// second option of the same name could not be reached, since GetOption stops at the first.
void KTGamePad::AddOption(const char* name) {
    auto* grown = new KTGamePadOption[size_t(m_optionCount) + 1];
    std::copy_n(m_options, m_optionCount, grown);
    grown[m_optionCount].name = name;
    grown[m_optionCount].value = RValue{};
    grown[m_optionCount].value.kind = KIND_UNDEFINED;
    grown[m_optionCount].set = 0;
    delete[] m_options;
    m_options = grown;
    ++m_optionCount;
}

// --- mapping -----------------------------------------------------------------

void KTGamePad::AddMapping(const char* text) {
    RemoveMapping();
    m_mapping = SGamepadMapping::CreateFromString(text);
}

void KTGamePad::RemoveMapping() {
    // databaseFlag marks a mapping owned by the database; any other belongs to the slot and is
    // deleted with it or when replaced.
    if (m_mapping && !m_mapping->databaseFlag) delete m_mapping;
    m_mapping = nullptr;
}

char* KTGamePad::GetMappingString() const { return m_mapping ? m_mapping->ToString() : nullptr; }

void KTGamePad::SetMapping(SGamepadMapping* mapping) {
    RemoveMapping();
    m_mapping = mapping;
}
