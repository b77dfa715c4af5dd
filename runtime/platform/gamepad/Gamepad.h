// Gamepad slots: the state of one game controller as scripts see it (its
// connection, description, current and previous button, axis and hat values,
// the threshold and dead zone that read them, vibration, options and an
// optional mapping of its own), and the table of slots scripts address by
// index. A back end creates, connects and samples the slots; connecting and
// disconnecting post System asynchronous events. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

struct SGamepadMapping;

// Code flags of the slot queries.
enum : int32_t {
    GAMEPAD_AXIS_AS_BUTTON = 0x1000,           // axis n read as a button (its positive half)
    GAMEPAD_SWITCH_SOURCE_NEG_AXIS = 0x2000,   // ... its negative half, as a magnitude
    GAMEPAD_SWITCH_SOURCE_FULL_AXIS = 0x4000,  // ... the same as the positive half
    GAMEPAD_AXIS_INVERTED = 0x8000,            // axis code: axis n negated
    GAMEPAD_BUTTON_AS_AXIS = 0x1000,           // axis code: button n read as an axis value
};

// The System asynchronous event's number and its two event types.
constexpr int kGamepadSystemEvent = 75;

struct KTGamePadOption {
    const char* name;  // not owned
    RValue value;
    uint8_t set;
};

class KTGamePad {
public:
    KTGamePad(int buttons, int axes);
    ~KTGamePad();
    KTGamePad(const KTGamePad&) = delete;
    KTGamePad& operator=(const KTGamePad&) = delete;

    // The slot table: scripts address a slot by its index (an entry may be empty).
    static KTGamePad** ms_ppGamePads;
    static int msGamePadCount;
    // Prints "Attempting to set gamepadcount to %d\n" and resizes the table
    // (new entries empty; slots past n leave the table, not deleted).
    static void SetGamePadCount(int n);
    // The slot at index, or null (outside the table or an empty entry).
    static KTGamePad* Slot(int index);
    // The index of this slot in the table, or -1.
    int IndexInTable() const;

    void UpdateCounts(int buttons, int axes);
    // Zeroes every value and resets the options to undefined and unset.
    void Clear();

    // Posts "gamepad discovered" or "gamepad lost" when the state changes; a
    // slot left disconnected is cleared.
    void SetConnected(bool connected);
    bool IsConnected() const { return m_connected; }
    // Copies at most 511 bytes of the text into the description (null: no change).
    void SetDeviceId(const char* text);
    const char* Description() const { return m_description; }

    // One sample: the previous values take the current ones, then the given
    // arrays (each may be null) become the current values.
    void Update(const float* buttons, const float* axes);
    // Hat samples (a back end with hats).
    void UpdateHats(const int32_t* hats, int count);

    int ButtonCount() const;
    int AxisCount() const;
    int HatCount() const;
    bool ButtonDown(int code) const;
    bool ButtonPressed(int code) const;
    bool ButtonReleased(int code) const;
    float ButtonValue(int code) const;
    float AxisValue(int code) const;
    int32_t HatValue(int hat) const;

    float ButtonThreshold() const { return m_buttonThreshold; }
    void SetButtonThreshold(float t) { m_buttonThreshold = t; }
    float AxisDeadZone() const { return m_axisDeadZone; }
    void SetAxisDeadZone(float d) { m_axisDeadZone = d; }

    // Both clamped to 0..1.
    void SetMotorSpeeds(float left, float right);
    float MotorSpeed(int side) const { return m_motorSpeeds[side ? 1 : 0]; }
    // Accepted and ignored: pads here have no light to colour.
    void SetColour(uint32_t colour);

    // The first option named so (ignoring case), or null.
    KTGamePadOption* GetOption(const char* name);
    // Stores a counted copy of the value in the named option; false when there is none.
    bool SetOption(const char* name, const RValue* value);
    // Adds an option entry (back ends that have options); the name is not copied.
    void AddOption(const char* name);

    // The slot's own mapping parsed from the text (none when it does not parse).
    void AddMapping(const char* text);
    void RemoveMapping();
    // The mapping as a mapping string (free with MemoryManager::Free), or null.
    char* GetMappingString() const;
    const char* GetGuid() const { return m_guid; }
    // Uses a database mapping (never deleted by the slot).
    void SetMapping(SGamepadMapping* mapping);

private:
    // Whether the code names a button of the connected slot or a half of one
    // of its axes (never a negative code, one past the counts or one carrying
    // both axis flags).
    bool NamesButton(int code) const;
    // The value of a button code: a button, or an axis read as a button; 0
    // outside the ranges and for a code carrying both axis flags.
    float CodeValue(int code, bool previous) const;

    bool m_connected = false;
    int m_buttonCount = 0;
    int m_axisCount = 0;
    int m_hatCount = 0;
    float* m_previousButtons = nullptr;
    float* m_currentButtons = nullptr;
    float* m_currentAxes = nullptr;
    float* m_previousAxes = nullptr;
    int32_t* m_currentHats = nullptr;
    int32_t* m_previousHats = nullptr;
    SGamepadMapping* m_mapping = nullptr;
    char* m_guid = nullptr;
    float m_buttonThreshold = 0.5f;
    float m_axisDeadZone = 0.0f;
    float m_motorSpeeds[2] = {0, 0};
    char m_description[512] = {};
    KTGamePadOption* m_options = nullptr;
    int m_optionCount = 0;
};

// Posts "gamepad discovered" for every connected slot (a game restart, so
// the restarted game learns of the pads already attached).
void GamePadRestart();
