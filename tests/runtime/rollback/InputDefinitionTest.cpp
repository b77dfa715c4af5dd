// Input definitions, polling into bits and the input structs of players.
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/world/Room.h"
#include "tests/runtime/rollback/RollbackFixture.h"

using namespace rollback_test;

namespace {

// Follows an input definition from labelled codes to sorted entries, packed bits and finally a
// struct of named values. A test builds a definition object, installs it, and only then sizes the
// buffers with InitInputBuffers, because the bytes per player come from the definition. Input then
// passes from the local buffer to the synchronised one, is committed, and is read back through
// CreateInputStruct. Definitions, buffers, key arrays and mouse position are global, so the
// fixture clears the keys and mouse after each test and the order of calls within a test matters.
struct Entry {
    const char* label;
    std::vector<double> codes;  // one code: a number; several: an array
};

// An empty code list also becomes an array, which is how the "empty array" case below gets a
// member without any codes.
ZVObjectBase* Definition(const std::vector<Entry>& members) {
    ZVObjectBase* s = JS_NewStandardObject();
    for (const Entry& m : members) SetVar(s, m.label, m.codes.size() == 1 ? Number(m.codes[0]) : ArrayOf(m.codes));
    return s;
}

// Returns the codes in the order the installed definition holds them, so a comparison checks the
// sorting as well as the content.
std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto& e : Rollback::GetInputDefinition()) codes.push_back(e.code);
    return codes;
}

// A missing member gives -999, a value no test expects, so a check for 0.0 also proves that the
// member exists.
double Get(ZVObjectBase* s, const char* name) {
    const RValue* v = Var(s, name);
    return v ? REAL_RValue(v) : -999.0;
}

class InputDefinition : public RollbackTest {
protected:
    void TearDown() override {
        // The key arrays are globals that outlive the test; a key left down here would be polled
        // as held by the next one.
        for (int k = 0; k < IO_KEY_COUNT; ++k) _IO_KeyDown[k] = _IO_KeyPressed[k] = _IO_KeyReleased[k] = 0;
        g_MouseX = g_MouseY = 0;
        RollbackTest::TearDown();
    }
    // One frame of the local player's input: polled, synchronised and committed.
    void Frame() {
        Rollback::InputBuffer* local = Rollback::PollInput();
        Rollback::InputBuffer* sync = Rollback::GetInputBuffer();
        // The copy lands at the start of the synchronised buffer, which is player 0's block, so
        // this helper suits tests with one player. It must come before the commit, which takes its
        // input from that buffer.
        std::copy(local->GetBuffer(), local->GetBuffer() + local->GetSize(), sync->GetBuffer());
        Rollback::CommitInputBuffer();
    }
};

struct DefinitionCase {
    const char* name;
    std::vector<Entry> members;
    std::vector<int> codes;
    // Bytes for one player, with the bits rounded up: four keys need 4 bits and so 1 byte.
    int inputSize;
    int firstBitKey;  // the key whose bit is bit 0
};

// Bits are handed out in ascending order of code, whatever order the labels were declared in. In
// "arrows" the codes arrive as 90, 38, 87, 40 and are sorted to 38, 40, 87, 90, so key 38 owns bit
// 0 although "fire" was declared first.
TEST_F(InputDefinition, SortsCodesAndSizesTheInput) {
    const DefinitionCase cases[] = {
        {"arrows", {{"fire", {90}}, {"up", {38, 87}}, {"down", {40}}}, {38, 40, 87, 90}, 1, 38},
        {"jump", {{"left", {37}}, {"right", {39, 68}}, {"jump", {32}}}, {32, 37, 39, 68}, 1, 32},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rollback::SetInputDefinition(Definition(c.members));
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(Rollback::GetInputSize(), c.inputSize);
        Rollback::InitInputBuffers(1);
        _IO_KeyDown[c.firstBitKey] = 1;
        Rollback::InputBuffer* polled = Rollback::PollInput();
        // Comparing the whole byte shows both that the lowest code sets bit 0 and that no other
        // key's bit is set.
        EXPECT_EQ(polled->GetBuffer()[0], 0x01);
        _IO_KeyDown[c.firstBitKey] = 0;
    }
}

TEST_F(InputDefinition, AxisTakesNineBitsAndCentredReadsZero) {
    // Sorting puts code 90 before 32785, so the key takes bit 0 and the axis bits 1 to 9, although
    // "stick" is declared first.
    Rollback::SetInputDefinition(Definition({{"stick", {32785}}, {"fire", {90}}}));
    EXPECT_EQ(Rollback::GetInputSize(), 2);  // 1 + 9 = 10 bits
    Rollback::InitInputBuffers(1);
    // A centred axis: (0 + 1) x 500 x 0.5 = 250, most significant bit first
    // after the key's bit 0.
    Rollback::WriteLocalBits(250, 9, 1);
    // ReadBits moves the offset past what it read: starting at 1, nine bits bring it to 10.
    int offset = 1;
    EXPECT_EQ(Rollback::ReadBits(*Rollback::GetLocalInput(), 32785, offset), 250u);
    EXPECT_EQ(offset, 10);
    std::copy(Rollback::GetLocalInput()->GetBuffer(), Rollback::GetLocalInput()->GetBuffer() + 2,
              Rollback::GetInputBuffer()->GetBuffer());
    Rollback::CommitInputBuffer();
    ZVObjectBase* s = Rollback::CreateInputStruct(0, false);
    // Reading reverses the scaling: 250 / (500 x 0.5) - 1 = 0.
    EXPECT_DOUBLE_EQ(Get(s, "stick"), 0.0);
    EXPECT_DOUBLE_EQ(Get(s, "fire"), 0.0);
}

TEST_F(InputDefinition, RefusesBadDefinitionsAndKeepsThePrevious) {
    // This valid definition is the one each refused case below must leave in place, with its code
    // and size.
    Rollback::SetInputDefinition(Definition({{"fire", {90}}}));
    // The member "name" holds a valid number, so the expected message has to name "label", the
    // member that holds the string.
    ZVObjectBase* withText = JS_NewStandardObject();
    SetVar(withText, "name", Number(1));
    RValue text{};
    text.kind = KIND_UNDEFINED;
    ZVCreateString(&text, "x");
    SetVar(withText, "label", text);
    ZVObjectBase* wide = JS_NewStandardObject();
    // 7 room-mouse-sized fields of 32 bits and 17 keys: 241 bits.
    SetVar(wide, "mx", ArrayOf({40960, 40961}));
    std::vector<double> keys;
    // 17 + 32 x 5 = 177 keys with codes 100 to 276, none repeated, so the duplicate check cannot
    // fire before the size check.
    for (int k = 0; k < 17 + 32 * 5; ++k) keys.push_back(100 + k);
    // The two mouse fields take 2 x 32 = 64 bits, which leaves 241 - 64 = 177 keys of one bit: one
    // bit over the limit.
    SetVar(wide, "keys", ArrayOf(std::vector<double>(keys.begin(), keys.begin() + 241 - 64)));
    struct Case {
        const char* name;
        ZVObjectBase* definition;
        std::string error;
    } cases[] = {
        {"twice", Definition({{"a", {65}}, {"b", {65}}}),
         "Input definition contains constant 65 twice which is not allowed."},
        {"string", withText, "Input definition with label label is not a real value or array of reals."},
        {"241 bits", wide, "Input definition needs 241 bits, more than the 240 an input can carry."},
        {"empty", JS_NewStandardObject(), "Empty input definition."},
        {"empty array", Definition({{"none", {}}}), "Input definition has no entries."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An object without members and an object whose only member is an empty array are told
        // apart by their messages.
        EXPECT_EQ(ErrorOf([&] { Rollback::SetInputDefinition(c.definition); }), c.error);
        EXPECT_EQ(Codes(), std::vector<int>{90});
        EXPECT_EQ(Rollback::GetInputSize(), 1);
    }
    // 240 bits exactly are carried.
    ZVObjectBase* full = JS_NewStandardObject();
    SetVar(full, "mx", ArrayOf({40960, 40961}));
    // One key fewer: 64 + 176 = 240 bits, which fill exactly 240 / 8 = 30 bytes.
    SetVar(full, "keys", ArrayOf(std::vector<double>(keys.begin(), keys.begin() + 240 - 64)));
    EXPECT_EQ(ErrorOf([&] { Rollback::SetInputDefinition(full); }), "");
    EXPECT_EQ(Rollback::GetInputSize(), 30);
}

TEST_F(InputDefinition, DefaultIsTwelveKeysInTwoBytes) {
    Rollback::MakeDefaultInputDefinition();
    EXPECT_EQ(Codes(), (std::vector<int>{32, 37, 38, 39, 40, 65, 67, 68, 83, 87, 88, 90}));
    // Twelve keys of one bit need 12 bits, rounded up to 2 bytes.
    EXPECT_EQ(Rollback::GetInputSize(), 2);
    // A definition set before is kept.
    Rollback::SetInputDefinition(Definition({{"fire", {90}}}));
    Rollback::MakeDefaultInputDefinition();
    EXPECT_EQ(Codes(), std::vector<int>{90});
}

// Both keys have a bit of their own, but the label reads 1 when either is set. Pressed means held
// now and not in the frame before; released means the reverse. The frames run none, held, held,
// none, which passes through each transition once.
TEST_F(InputDefinition, SharedLabelOrsKeysAndPressedFollowsTheFrameBefore) {
    Rollback::SetInputDefinition(Definition({{"left", {37, 65}}}));
    Rollback::InitInputBuffers(1);
    Frame();  // nothing held
    _IO_KeyDown[65] = 1;
    Frame();
    // The struct is made again after each frame, because it shows the input committed at the time
    // it is created.
    ZVObjectBase* s = Rollback::CreateInputStruct(0, false);
    EXPECT_DOUBLE_EQ(Get(s, "left"), 1.0);
    EXPECT_DOUBLE_EQ(Get(s, "left_pressed"), 1.0);
    EXPECT_DOUBLE_EQ(Get(s, "left_released"), 0.0);
    Frame();  // still held: no longer pressed
    s = Rollback::CreateInputStruct(0, false);
    EXPECT_DOUBLE_EQ(Get(s, "left"), 1.0);
    EXPECT_DOUBLE_EQ(Get(s, "left_pressed"), 0.0);
    _IO_KeyDown[65] = 0;
    Frame();
    s = Rollback::CreateInputStruct(0, false);
    EXPECT_DOUBLE_EQ(Get(s, "left"), 0.0);
    EXPECT_DOUBLE_EQ(Get(s, "left_released"), 1.0);
}

TEST_F(InputDefinition, DefaultDefinitionReadsTheArrowKeys) {
    Rollback::MakeDefaultInputDefinition();
    Rollback::InitInputBuffers(1);
    _IO_KeyDown[39] = 1;
    Frame();
    ZVObjectBase* s = Rollback::CreateInputStruct(0, false);
    EXPECT_DOUBLE_EQ(Get(s, "right"), 1.0);
    EXPECT_DOUBLE_EQ(Get(s, "left"), 0.0);
    // The zeros for "left" and "space" also show that the default definition has these labels.
    EXPECT_DOUBLE_EQ(Get(s, "space"), 0.0);
}

// The sign has to survive the packing: -37 travels as the 32 bits 0xFFFFFFDB and must be read back
// as signed, not as a large positive number.
TEST_F(InputDefinition, NegativeRoomMouseSurvivesItsThirtyTwoBits) {
    Rollback::SetInputDefinition(Definition({{"mx", {40960}}, {"my", {40961}}}));
    Rollback::InitInputBuffers(1);
    delete Run_Room;  // without a room the window position is the room position
    Run_Room = nullptr;
    g_MouseX = -37;
    g_MouseY = 123456;
    Frame();
    ZVObjectBase* s = Rollback::CreateInputStruct(0, false);
    EXPECT_DOUBLE_EQ(Get(s, "mx"), -37.0);
    EXPECT_DOUBLE_EQ(Get(s, "my"), 123456.0);
}

// With two players the valid ids are 0 and 1, so 2 and -1 are the nearest values outside on either
// side.
TEST_F(InputDefinition, PlayersOutOfRangeGetTheError) {
    Rollback::MakeDefaultInputDefinition();
    Rollback::InitInputBuffers(2);
    EXPECT_EQ(ErrorOf([] { Rollback::CreateInputStruct(2, false); }), "Input player_id 2 is out of range.");
    EXPECT_EQ(ErrorOf([] { Rollback::CreateInputStruct(-1, false); }), "Input player_id -1 is out of range.");
    EXPECT_EQ(ErrorOf([] { Rollback::CreateInputStruct(1, false); }), "");
}

TEST_F(InputDefinition, CommitKeepsEachPlayersBlock) {
    Rollback::SetInputDefinition(Definition({{"fire", {90}}}));
    Rollback::InitInputBuffers(2);
    // One key makes a block of 1 byte per player, so player 1's block starts at index 1.
    Rollback::GetInputBuffer()->GetBuffer()[1] = 0x01;  // player 1 holds fire
    Rollback::CommitInputBuffer();
    EXPECT_DOUBLE_EQ(Get(Rollback::CreateInputStruct(0, false), "fire"), 0.0);
    EXPECT_DOUBLE_EQ(Get(Rollback::CreateInputStruct(1, false), "fire"), 1.0);
    // Nothing was committed before this frame, so a key held in it counts as newly pressed.
    EXPECT_DOUBLE_EQ(Get(Rollback::CreateInputStruct(1, false), "fire_pressed"), 1.0);
    EXPECT_EQ(Rollback::GetInputState()->GetBuffer()[1], 0x01);
}

TEST_F(InputDefinition, MocksReadTheLocalKeyboardForTheirPlayer) {
    Rollback::SetInputDefinition(Definition({{"fire", {90}}}));
    // The mock belongs to player 1 alone and adds its labels to those of the shared definition.
    Rollback::SetMockInputDefinition(1, Definition({{"jump", {32}}}));
    Rollback::InitInputBuffers(2);
    // No frame is polled or committed in this test, so the mock's values can only come from these
    // arrays. The pressed flag is set by hand for the same reason.
    _IO_KeyDown[32] = _IO_KeyPressed[32] = 1;
    ZVObjectBase* p1 = Rollback::CreateInputStruct(1, true);
    const RValue* jump = Var(p1, "jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(KIND_OF(jump), KIND_BOOL);
    EXPECT_DOUBLE_EQ(Get(p1, "jump_pressed"), 1.0);
    EXPECT_DOUBLE_EQ(Get(p1, "fire"), 0.0);  // from the synchronised bits
    // The mock's label appears only for its own player and only when the second argument asks for
    // mocks; the two checks drop one condition each.
    EXPECT_EQ(Var(Rollback::CreateInputStruct(0, true), "jump"), nullptr);
    EXPECT_EQ(Var(Rollback::CreateInputStruct(1, false), "jump"), nullptr);
}

}  // namespace
