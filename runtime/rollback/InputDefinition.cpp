// A rollback game's input definition, buffers, polling and input structs.
#include "runtime/rollback/InputDefinition.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/input/InputState.h"

namespace Rollback {

namespace {

// Bit widths of the codes that are not one bit.
constexpr int kAnalogueBits = 8;
// Nine bits hold 0 to 511, which covers an axis's 0 to 500; the 0 to 250 of an analogue button
// fits in eight.
constexpr int kAxisBits = 9;
// A room position keeps all 32 bits, so a negative coordinate survives the trip through the
// buffer.
constexpr int kRoomMouseBits = 32;
constexpr int kWindowMouseBits = 14;
// Scales of the analogue values: buttons 0..1 to 0..250, axes -1..1 to 0..500.
constexpr float kAnalogueScale = 250.0f;
constexpr float kAxisScale = 500.0f;
// The mouse device and gamepad slot a local player is read from.
constexpr int kDevice = 0;

// No bit offset is stored with an entry. The writer and the readers walk this list and add up the
// widths, so a change of order or of one width moves every value behind it.
std::vector<InputDefinitionEntry> definition;
std::unordered_map<int32_t, std::vector<InputDefinitionEntry>> input_mocks;
// Bytes of one player's input. Changing it resizes nothing by itself: the player and combined
// buffers follow at the next InitInputBuffers.
int input_size = 0;
int num_players = 0;
InputBuffer local_input;
std::vector<std::unique_ptr<InputBuffer>> player_input;
std::vector<std::unique_ptr<InputBuffer>> player_input_last;
// Player i's bytes start at i * input_size: with 2 bytes per player, player 1 has bytes 2 and 3.
// The scratch buffer takes the inputs of the coming frame, and CommitInputBuffer moves them here.
InputBuffer combined_input;
InputBuffer combined_scratch_buffer;

// This range includes the two analogue codes, so a caller that treats buttons as one bit must test
// IsAnalogue as well.
bool IsPadButton(int32_t code) { return code >= kPadButtonFirst && code <= kPadButtonLast; }
bool IsAnalogue(int32_t code) { return code == kPadAnalogueLeft || code == kPadAnalogueRight; }
bool IsAxis(int32_t code) { return code >= kPadAxisFirst && code <= kPadAxisLast; }
bool IsMouseButton(int32_t code) { return code >= kMouseButtonFirst && code <= kMouseButtonLast; }
bool IsMousePosition(int32_t code) { return code >= kMouseRoomX && code <= kMouseWindowY; }

// Visits the used, set members of an object's table in table order.
template <typename Fn>
void ForEachMember(const ZVObjectBase* obj, Fn fn) {
    // An object without a table has no members, and a table slot with hash 0 holds none; both are
    // passed over without an error.
    const StructVarsMap* map = obj->m_zvvarsMap;
    if (!map) return;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
        fn(e.k, e.v);
    }
}

bool IsReal(const RValue* v) {
    const uint32_t k = KIND_OF(v);
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
}

int32_t TruncatedCode(const RValue* v) { return DoubleToInt32Trunc(REAL_RValue(v)); }

KTGamePad* PadZero() { return KTGamePad::msGamePadCount > 0 ? KTGamePad::Slot(kDevice) : nullptr; }

// The window mouse position converted through the views into the room.
void RoomMouse(int* x, int* y) {
    *x = g_MouseX;
    *y = g_MouseY;
    int ignored = 0;
    GR_Window_Views_Convert(g_MouseX, 0, x, &ignored, true);
    GR_Window_Views_Convert(0, g_MouseY, &ignored, y, true);
}

// The value a code's source gives now, in the code's bits.
int32_t SampleCode(int32_t code) {
    if (IsMouseButton(code)) return IO_Button_Down(code, kDevice) ? 1 : 0;
    if (IsPadButton(code) || IsAxis(code)) {
        KTGamePad* pad = PadZero();
        if (!pad) return 0;
        if (IsAxis(code)) {
            const float v = pad->AxisValue(TranslateGamepadAxisM(kDevice, code));
            // Maps -1..1 to 0..500: 0.5 gives 1.5 * 500 * 0.5 = 375, and CreateInputStruct gets
            // back 375 / 500 * 2 - 1 = 0.5. The fraction is cut, so a step is 0.004 of axis
            // travel.
            return int32_t((v + 1.0f) * kAxisScale * 0.5f);
        }
        const int translated = TranslateGamepadButtonM(kDevice, code);
        if (IsAnalogue(code)) return int32_t(pad->ButtonValue(translated) * kAnalogueScale);
        return pad->ButtonDown(translated) ? 1 : 0;
    }
    switch (code) {
        case kMouseRoomX:
        case kMouseRoomY: {
            int x = 0, y = 0;
            RoomMouse(&x, &y);
            return code == kMouseRoomX ? x : y;
        }
        case kMouseWindowX:
            return g_MouseX;
        case kMouseWindowY:
            return g_MouseY;
        case kMouseWheelUp:
            return IO_Wheel_Up(kDevice) ? 1 : 0;
        case kMouseWheelDown:
            return IO_Wheel_Down(kDevice) ? 1 : 0;
        default:
            // Any code that no earlier test claims is taken as a keyboard key, so a new device
            // code needs its case before this.
            return IO_Key_Down(code) ? 1 : 0;
    }
}

void SetMember(ZVObjectBase* s, const std::string& name, double value) { s->Add(name.c_str(), value, 0); }
void SetBoolMember(ZVObjectBase* s, const std::string& name, bool value) { s->Add(name.c_str(), value, 0); }

// A member already set to a non-zero value keeps it; otherwise it is set.
void SetIfZeroOrUnset(ZVObjectBase* s, std::unordered_map<std::string, float>& seen, const std::string& label,
                      float value) {
    auto it = seen.find(label);
    // Lets several codes share a label: with "left" bound to a key and to a pad button, a held key
    // sets 1 and the idle button's 0 does not replace it. Among several non-zero values the one
    // with the lowest key code wins, as the definition is walked in that order.
    if (it != seen.end() && it->second != 0.0f) return;
    SetMember(s, label, value);
    seen[label] = value;
}

// The three members of an on/off control read from the devices.
void SetControl(ZVObjectBase* s, const std::string& label, bool down, bool pressed, bool released) {
    SetBoolMember(s, label, down);
    SetBoolMember(s, label + "_pressed", pressed);
    SetBoolMember(s, label + "_released", released);
}

// Reads the devices directly instead of the packed bits, so pressed and released come from the
// device's own state and analogue values are not rounded to the packed steps. The `seen` map is
// not consulted.
void ApplyMock(ZVObjectBase* s, const InputDefinitionEntry& e) {
    const int32_t code = e.code;
    if (IsMouseButton(code)) {
        SetControl(s, e.label, IO_Button_Down(code, kDevice), IO_Button_Pressed(code, kDevice),
                   IO_Button_Released(code, kDevice));
    } else if (code == kMouseRoomX || code == kMouseRoomY) {
        int x = 0, y = 0;
        RoomMouse(&x, &y);
        s->Add(e.label.c_str(), int32_t(code == kMouseRoomX ? x : y), 0);
    } else if (code == kMouseWindowX || code == kMouseWindowY) {
        s->Add(e.label.c_str(), int32_t(code == kMouseWindowX ? g_MouseX : g_MouseY), 0);
    } else if (IsPadButton(code) || IsAxis(code)) {
        KTGamePad* pad = PadZero();
        // Without a gamepad the mock writes nothing, and the struct keeps what the packed input
        // gave for that label.
        if (!pad) return;
        if (IsAxis(code)) {
            SetMember(s, e.label, pad->AxisValue(TranslateGamepadAxisM(kDevice, code)));
            return;
        }
        const int b = TranslateGamepadButtonM(kDevice, code);
        if (IsAnalogue(code))
            SetMember(s, e.label, pad->ButtonValue(b));
        else
            SetControl(s, e.label, pad->ButtonDown(b), pad->ButtonPressed(b), pad->ButtonReleased(b));
    } else if (code == kMouseWheelUp || code == kMouseWheelDown) {
        // The wheel is read as polling reads it: turned this frame.
        const bool turned = code == kMouseWheelUp ? IO_Wheel_Up(kDevice) : IO_Wheel_Down(kDevice);
        SetControl(s, e.label, turned, turned, false);
    } else {
        SetControl(s, e.label, IO_Key_Down(code), IO_Key_Pressed(code), IO_Key_Released(code));
    }
}

}  // namespace

// ---- buffers ----------------------------------------------------------------------

void InputBuffer::SetSize(int n) {
    if (n < 0) n = 0;
    // An equal size returns early and keeps the bytes. A different size replaces the block, so
    // pointers taken from GetBuffer before the call are no longer valid.
    if (n == m_size) return;
    delete[] m_data;
    // The trailing () zero-fills the new block, so a fresh buffer reads as no bit set.
    m_data = n > 0 ? new uint8_t[size_t(n)]() : nullptr;
    m_size = n;
}

void InputBuffer::Clear() {
    if (m_data) std::memset(m_data, 0, size_t(m_size));
}

void InputBuffer::SetBit(int n, bool value) {
    // Bits outside the buffer are ignored, which also covers the empty buffer with its null block.
    // Bit 10 is byte 1, mask 1 << 2 = 4.
    if (n < 0 || n / 8 >= m_size) return;
    const uint8_t mask = uint8_t(1u << (n % 8));
    m_data[n / 8] = value ? uint8_t(m_data[n / 8] | mask) : uint8_t(m_data[n / 8] & ~mask);
}

bool InputBuffer::GetBit(int n) const {
    if (n < 0 || n / 8 >= m_size) return false;
    return (m_data[n / 8] >> (n % 8)) & 1u;
}

// ---- the definition ---------------------------------------------------------------

bool compareInput(const InputDefinitionEntry& a, const InputDefinitionEntry& b) { return a.code < b.code; }

// Both packing and unpacking take their offsets from these widths. A key, a pad axis and a room
// mouse x need 1 + 9 + 32 = 42 bits, which rounds up to 6 bytes.
int GetInputBits(int32_t code) {
    if (IsAnalogue(code)) return kAnalogueBits;
    if (IsAxis(code)) return kAxisBits;
    if (code == kMouseRoomX || code == kMouseRoomY) return kRoomMouseBits;
    if (code == kMouseWindowX || code == kMouseWindowY) return kWindowMouseBits;
    return 1;
}

// Zero is answered apart because __builtin_clz(0) is undefined. 250 gives 8 and 500 gives 9, the
// widths used for the analogue values.
int BitsNeeded(uint32_t value) { return value == 0 ? 0 : 32 - __builtin_clz(value); }

// Sorting by code makes the bit layout independent of the order in which the script's struct hands
// out its members.
void SortInputDefinitions() { std::stable_sort(definition.begin(), definition.end(), compareInput); }

// Collects into a local list and replaces the definition only at the end, so the early returns for
// an empty or too large definition leave the old one in force.
void SetInputDefinition(ZVObjectBase* obj) {
    if (!obj || !obj->m_zvvarsMap) {
        ZVError("Empty input definition.");
        return;
    }
    std::vector<InputDefinitionEntry> entries;
    std::unordered_set<int32_t> seen;
    int bits = 0;
    auto add = [&](const char* label, int32_t code) {
        if (seen.count(code)) ZVError("Input definition contains constant %d twice which is not allowed.", code);
        seen.insert(code);
        // Counts the bits as entries arrive, so the size printed below is the running total and
        // not the width of this one code.
        bits += GetInputBits(code);
        dbg_csol.Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, code, bits);
        entries.push_back({label, code});
    };
    ForEachMember(obj, [&](int id, const RValue* v) {
        const char* label = Code_Variable_Find_Name(-1, id);
        if (IsReal(v)) {
            add(label, TruncatedCode(v));
        } else if (KIND_OF(v) == KIND_ARRAY) {
            const RefDynamicArrayOfRValue* a = v->pRefArray;
            // Each number of an array becomes an entry of its own under the same label; a null
            // array adds none.
            for (int i = 0; a && i < a->m_length; ++i) {
                if (IsReal(&a->m_items[i]))
                    add(label, TruncatedCode(&a->m_items[i]));
                else
                    ZVError("Input definition with label %s is not a real value or array of reals.", label);
            }
        } else {
            ZVError("Input definition with label %s is not a real value or array of reals.", label);
        }
    });
    // The netplay library carries 1 to 30 bytes per player: a definition it
    // cannot carry is refused here rather than when the session starts.
    if (entries.empty()) {
        ZVError("Input definition has no entries.");
        return;
    }
    if (bits > kMaxInputBits) {
        ZVError("Input definition needs %d bits, more than the %d an input can carry.", bits, kMaxInputBits);
        return;
    }
    definition = std::move(entries);
    SortInputDefinitions();
    // Rounds up to whole bytes: 9 bits give 16 / 8 = 2. With the limit of 240 bits the result is
    // at most 30.
    input_size = (bits + 7) / 8;
}

void SetMockInputDefinition(int player, ZVObjectBase* obj) {
    if (!obj || !obj->m_zvvarsMap) {
        ZVError("Empty mock input definition for player_id %d.", player);
        return;
    }
    std::vector<InputDefinitionEntry> entries;
    ForEachMember(obj, [&](int id, const RValue* v) {
        const char* label = Code_Variable_Find_Name(-1, id);
        if (!IsReal(v)) ZVError("Mock definition contains non-real value.");
        const int32_t code = DoubleToInt32Trunc(REAL_RValue_Ex(v));
        dbg_csol.Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label, code,
                        player);
        entries.push_back({label, code});
    });
    // Replaces any earlier mock of this player. Mocks take no room in the packed input, so their
    // codes are neither sorted nor checked for repeats or for size.
    input_mocks[player] = std::move(entries);
}

void MakeDefaultInputDefinition() {
    // A definition already in place wins, so this may be called again without losing the script's
    // own.
    if (!definition.empty()) return;
    static const InputDefinitionEntry kDefault[] = {
        {"w", 87}, {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
        {"c", 67}, {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39},
    };
    definition.assign(std::begin(kDefault), std::end(kDefault));
    SortInputDefinitions();
    // The entry count can stand for the bit count because every default code is a one-bit key: (12
    // + 7) / 8 = 2 bytes.
    input_size = int(definition.size() + 7) / 8;
}

const std::vector<InputDefinitionEntry>& GetInputDefinition() { return definition; }
const std::unordered_map<int32_t, std::vector<InputDefinitionEntry>>& GetInputMocks() { return input_mocks; }
int GetInputSize() { return input_size; }
int GetNumPlayers() { return num_players; }

// ---- per-player buffers -----------------------------------------------------------

void InitInputBuffers(int players) {
    if (players < 0) players = 0;
    num_players = players;
    local_input.SetSize(input_size);
    // The list is grown with real buffers before the resize, which then only cuts off surplus
    // players; growing by resize alone would add null pointers that the loop below follows.
    for (auto* list : {&player_input, &player_input_last}) {
        while (int(list->size()) < players) list->push_back(std::make_unique<InputBuffer>());
        list->resize(size_t(players));
        for (auto& b : *list) b->SetSize(input_size);
    }
    combined_input.SetSize(players * input_size);
    combined_scratch_buffer.SetSize(players * input_size);
}

// Leaves the definition, the local input and both combined buffers as they are;
// ResetInputDefinitions clears those too.
void ResetInputBuffers() {
    input_mocks.clear();
    player_input.clear();
    player_input_last.clear();
    num_players = 0;
}

// What is written here reaches the scripts' input structs only after CommitInputBuffer.
InputBuffer* GetInputBuffer() { return &combined_scratch_buffer; }
InputBuffer* GetInputState() { return &combined_input; }
InputBuffer* GetLocalInput() { return &local_input; }

InputBuffer* GetPlayerInput(int player) {
    return player >= 0 && player < int(player_input.size()) ? player_input[size_t(player)].get() : nullptr;
}

InputBuffer* GetPlayerInputLast(int player) {
    return player >= 0 && player < int(player_input_last.size()) ? player_input_last[size_t(player)].get() : nullptr;
}

// Run it once per simulated frame. The old combined state has to be copied to the last inputs
// before the final copy overwrites it. A second call with the same synchronised input would make
// last equal to current, and every pressed and released edge of that frame would vanish.
void CommitInputBuffer() {
    const size_t n = size_t(input_size);
    for (int i = 0; i < num_players; ++i) {
        const size_t at = size_t(i) * n;
        // Stops before a player whose bytes would run past either combined buffer, as can happen
        // when input_size has changed since the buffers were last sized.
        if (n == 0 || at + n > size_t(combined_input.GetSize()) || at + n > size_t(combined_scratch_buffer.GetSize()))
            break;
        std::memcpy(player_input_last[size_t(i)]->GetBuffer(), combined_input.GetBuffer() + at, n);
        std::memcpy(player_input[size_t(i)]->GetBuffer(), combined_scratch_buffer.GetBuffer() + at, n);
    }
    if (combined_input.GetSize() == combined_scratch_buffer.GetSize() && combined_input.GetSize() > 0)
        std::memcpy(combined_input.GetBuffer(), combined_scratch_buffer.GetBuffer(), size_t(combined_input.GetSize()));
}

// ---- polling ----------------------------------------------------------------------

void WriteLocalBits(int32_t value, int count, int offset) {
    // Works on the unsigned pattern, so a negative value is shifted without its sign. The value 5
    // in 9 bits is stored as 000000101; bits above `count` are dropped. `count` must not exceed
    // 32.
    const uint32_t bits = uint32_t(value);
    for (int i = 0; i < count; ++i) local_input.SetBit(offset + i, (bits >> (count - 1 - i)) & 1u);
}

uint32_t ReadBits(const InputBuffer& buffer, int32_t code, int& offset) {
    const int width = GetInputBits(code);
    uint32_t value = 0;
    // The first bit read ends up highest, the reverse of WriteLocalBits. Bits past the end of the
    // buffer read as 0.
    for (int i = 0; i < width; ++i) value = (value << 1) | (buffer.GetBit(offset + i) ? 1u : 0u);
    offset += width;
    return value;
}

// The returned buffer is shared and is overwritten by the next poll, so its bytes must be used or
// copied before then. Clearing first matters because SetSize keeps the old contents when the size
// is unchanged, and the padding bits of the last byte are never written.
InputBuffer* PollInput() {
    local_input.SetSize(input_size);
    local_input.Clear();
    int offset = 0;
    for (const InputDefinitionEntry& e : definition) {
        const int width = GetInputBits(e.code);
        WriteLocalBits(SampleCode(e.code), width, offset);
        offset += width;
    }
    return &local_input;
}

// ---- input structs ------------------------------------------------------------------

ZVObjectBase* CreateInputStruct(int player, bool useMocks) {
    // Created before the range check, so that a bad player id still gives the script a struct to
    // read.
    ZVObjectBase* s = JS_NewStandardObject();
    if (player < 0 || player >= num_players) {
        ZVError("Input player_id %d is out of range.", player);
        return s;
    }
    const InputBuffer& now = *player_input[size_t(player)];
    const InputBuffer& last = *player_input_last[size_t(player)];
    std::unordered_map<std::string, float> seen;
    int offset = 0;
    for (const InputDefinitionEntry& e : definition) {
        // ReadBits moves `offset` on, so the start of this value is kept for the single-bit
        // lookups below.
        const int at = offset;
        const uint32_t value = ReadBits(now, e.code, offset);
        if (IsMousePosition(e.code)) {
            // The cast to int32_t gives a 32-bit room position its sign back: 0xFFFFFFFF becomes
            // -1.
            SetIfZeroOrUnset(s, seen, e.label, float(int32_t(value)));
        } else if (IsAnalogue(e.code)) {
            SetIfZeroOrUnset(s, seen, e.label, float(value) / kAnalogueScale);
        } else if (IsAxis(e.code)) {
            SetIfZeroOrUnset(s, seen, e.label, float(value) / kAxisScale * 2.0f - 1.0f);
        } else {
            // Edges come from comparing the two frames: now 1 and last 0 is pressed, now 0 and
            // last 1 is released. Since both buffers are synchronised, a re-simulated frame yields
            // the same edges.
            const bool b = now.GetBit(at), p = last.GetBit(at);
            SetIfZeroOrUnset(s, seen, e.label, b ? 1.0f : 0.0f);
            SetIfZeroOrUnset(s, seen, e.label + "_pressed", (b && !p) ? 1.0f : 0.0f);
            SetIfZeroOrUnset(s, seen, e.label + "_released", (!b && p) ? 1.0f : 0.0f);
        }
    }
    // Mocks come after the packed values, so a mock is applied on top of what the session
    // delivered for the same label.
    if (useMocks) {
        auto it = input_mocks.find(player);
        if (it != input_mocks.end())
            for (const InputDefinitionEntry& e : it->second) ApplyMock(s, e);
    }
    return s;
}

// Unlike ResetInputBuffers this also drops the definition, so a new one or the default has to be
// installed before input is polled again.
void ResetInputDefinitions() {
    definition.clear();
    input_mocks.clear();
    input_size = 0;
    num_players = 0;
    local_input.SetSize(0);
    player_input.clear();
    player_input_last.clear();
    combined_input.SetSize(0);
    combined_scratch_buffer.SetSize(0);
}

}  // namespace Rollback
