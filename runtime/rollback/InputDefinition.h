// A rollback game's input: the definition that maps labels to key codes and
// lays their values out as bits, the sampling of the local devices into
// those bits once per frame, the per-player buffers the session fills with
// the synchronised inputs, and the input struct a script reads for a player.
//
// Invariants: the definition is always sorted by ascending key code and its
// widths add up to at most kMaxInputBits; input_size = (bits + 7) / 8; every
// per-player buffer holds input_size bytes, the input state and the
// synchronised buffer num_players x input_size; a value of several bits is
// stored most significant bit first, and bit n of a buffer is bit n % 8 of
// byte n / 8.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ZVObjectBase;

namespace Rollback {

// The most bits one player's input may take: the netplay library carries at
// most 30 bytes of input per player.
constexpr int kMaxInputBits = 240;

// Key codes with sources other than the keyboard.
enum : int32_t {
    kMouseButtonFirst = 1,
    kMouseButtonLast = 5,
    kPadButtonFirst = 0x8001,
    kPadAnalogueLeft = 0x8007,
    kPadAnalogueRight = 0x8008,
    kPadButtonLast = 0x8010,
    kPadAxisFirst = 0x8011,
    kPadAxisLast = 0x8014,
    kMouseRoomX = 0xA000,
    kMouseRoomY = 0xA001,
    kMouseWindowX = 0xA002,
    kMouseWindowY = 0xA003,
    kMouseWheelUp = 0xA004,
    kMouseWheelDown = 0xA005,
};

// An owned block of bytes; null while empty.
class InputBuffer {
public:
    InputBuffer() = default;
    ~InputBuffer() { delete[] m_data; }
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // A new zero-filled block of n bytes when n differs from the size; the
    // same size keeps the contents.
    void SetSize(int n);
    uint8_t* GetBuffer() { return m_data; }
    const uint8_t* GetBuffer() const { return m_data; }
    int GetSize() const { return m_size; }
    void Clear();
    void SetBit(int n, bool value);
    bool GetBit(int n) const;

private:
    uint8_t* m_data = nullptr;
    int m_size = 0;
};

struct InputDefinitionEntry {
    std::string label;
    int32_t code;
};

// a before b when a's key code is lower.
bool compareInput(const InputDefinitionEntry& a, const InputDefinitionEntry& b);
// The width in bits of a key code's value.
int GetInputBits(int32_t code);
// 0 for 0, else the position of the highest set bit plus one.
int BitsNeeded(uint32_t value);

// Replaces the definition with the struct's members (numbers and arrays of
// numbers, truncated to key codes). A member of another kind, a code given
// twice, no member table, no entries and more than kMaxInputBits bits raise
// a script error and keep the previous definition.
void SetInputDefinition(ZVObjectBase* definition);
// Sets the player's mock definition (entries in member order, unsorted).
void SetMockInputDefinition(int player, ZVObjectBase* definition);
// Installs the twelve-key default when the definition is empty.
void MakeDefaultInputDefinition();
void SortInputDefinitions();

const std::vector<InputDefinitionEntry>& GetInputDefinition();
const std::unordered_map<int32_t, std::vector<InputDefinitionEntry>>& GetInputMocks();
int GetInputSize();
int GetNumPlayers();

// Sizes every buffer for `players` players (unchanged sizes keep contents).
void InitInputBuffers(int players);
// Drops the per-player buffers and the mock definitions; num_players = 0.
void ResetInputBuffers();
// The synchronised input buffer the session writes the next frame into.
InputBuffer* GetInputBuffer();
// The input state: every player's inputs of the last simulated frame.
InputBuffer* GetInputState();
InputBuffer* GetLocalInput();
// Player i's inputs of the frame being simulated, and of the frame before;
// null outside 0..num_players-1.
InputBuffer* GetPlayerInput(int player);
InputBuffer* GetPlayerInputLast(int player);
// The input state becomes each player's last input, the synchronised buffer
// each player's current one and then the new input state.
void CommitInputBuffer();

// Samples the local devices into the local input and returns it.
InputBuffer* PollInput();
// Writes the `count` low bits of value into the local input from bit
// `offset` on, most significant first.
void WriteLocalBits(int32_t value, int count, int offset);
// Reads the code's width of bits from `offset` on, most significant first,
// and advances offset by the width.
uint32_t ReadBits(const InputBuffer& buffer, int32_t code, int& offset);

// A new struct of the player's inputs: one member per label, with
// "_pressed" and "_released" for the one-bit controls; with `useMocks` the
// player's mock definition is read from the local devices. A player outside
// 0..num_players-1 raises a script error and gets an empty struct.
ZVObjectBase* CreateInputStruct(int player, bool useMocks);

// Empties the definition and the mocks and drops every buffer (tests and a
// fresh start).
void ResetInputDefinitions();

}  // namespace Rollback
