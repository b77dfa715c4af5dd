// Virtual keys: the slot table, pointer presses turned into key and button
// state step by step, the drawing geometry, the built-ins and the saved block.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace VirtualKeysTestLocal {

RValue Num(double d) { return madevalues::Number(d); }

// Goes through the built-in rather than the table, so the tests see what a script would get. The
// return value is a handle counted from 1 (slot index plus one), or -1 when no slot is free.
int Add(int x, int y, int w, int h, int key) {
    RValue args[5] = {Num(x), Num(y), Num(w), Num(h), Num(key)};
    RValue result = Num(0);
    F_VirtualKeyAdd(result, nullptr, nullptr, 5, args);
    return static_cast<int>(result.val);
}

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// The built-in's result is dropped, but an exception it throws passes through to the caller, which
// the bad-handle test relies on.
void CallWithHandle(Builtin fn, int handle) {
    RValue arg = Num(handle);
    RValue result = Num(0);
    fn(result, nullptr, nullptr, 1, &arg);
}

// Flattens a slot so that whole slots and whole tables can be compared with a single ==. The order
// is the one the saved block uses, where flags and id take 16 bits each and the other ten fields
// 32.
std::array<int32_t, 12> Fields(const SVirtualKeyDef& s) {
    return {s.flags, s.id,     s.x,           s.y,           s.right, s.bottom,
            s.width, s.height, s.reserved[0], s.reserved[1], s.key,   s.button};
}

// Copied with memcpy because the bytes come from a plain byte vector, where reading through a cast
// pointer would break the aliasing and alignment rules. The value is taken in the machine's own
// byte order.
int32_t LoadS32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int16_t LoadS16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Each test starts from a fresh IO_Init and counts on an empty slot table: the first Add has to
// return handle 1. State moves on only in IO_Start_Step, so a test sets the pointer, runs a step
// and then looks at keys and buttons.
class VirtualKeys : public ::testing::Test {
protected:
    void SetUp() override { IO_Init(); }
    void TearDown() override { IO_Quit(); }

    // One step in which a touch is down at (x, y), as a touch device writes
    // its record anew for every frame it stays down.
    static void StepTouching(int x, int y) {
        // Has to be written again before each step. A step started without it counts as the touch
        // having been lifted, which is all that StepUntouched does.
        g_InputEvents[1] = IO_PointerEvent{IO_POINTER_PRESSED, x, y, {0, 0}};
        IO_Start_Step();
    }
    static void StepUntouched() { IO_Start_Step(); }

    static std::vector<uint8_t> Saved() {
        // Starts at 16 bytes and has to grow, as the block is far larger. The bytes are copied out
        // because the buffer ends with this function.
        IBuffer b(16, eBuffer_Format_Grow, 1);
        VirtualKeys_Serialise(&b);
        return std::vector<uint8_t>(b.Data(), b.Data() + b.UsedSize());
    }
    static std::vector<std::array<int32_t, 12>> Table() {
        std::vector<std::array<int32_t, 12>> t;
        // Walks free slots as well as used ones, so a comparison also catches changes to stale
        // fields in slots nobody holds.
        for (int i = 0; i < g_NumSoftwareKeys; ++i) t.push_back(Fields(g_pVirtualKeys[i]));
        return t;
    }
};

TEST_F(VirtualKeys, TableHands_Out128HandlesThenRefusesAndReusesTheLowestFreed) {
    for (int i = 1; i <= 128; ++i) ASSERT_EQ(Add(0, 0, 10, 10, 65), i);
    EXPECT_EQ(Add(0, 0, 10, 10, 65), -1);
    // The higher handle is freed first, so getting 5 back before 70 shows that slots are not
    // reused in the order they were freed.
    CallWithHandle(F_VirtualKeyDelete, 70);
    CallWithHandle(F_VirtualKeyDelete, 5);
    EXPECT_EQ(Add(0, 0, 10, 10, 66), 5);
    EXPECT_EQ(Add(0, 0, 10, 10, 66), 70);
    EXPECT_EQ(Add(0, 0, 10, 10, 66), -1);
}

TEST_F(VirtualKeys, AddFillsTheSlotAsActiveAndUndrawn) {
    const int h = Add(10, 20, 30, 40, 37);
    const SVirtualKeyDef& s = g_pVirtualKeys[h - 1];
    // The id is the slot index, one less than the handle. The right and bottom edges are worked
    // out when the key is added: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(Fields(s), (std::array<int32_t, 12>{VKEY_FLAG_ACTIVE, h - 1, 10, 20, 40, 60, 30, 40, 0, 0, 37, 0}));
}

TEST_F(VirtualKeys, TouchInsidePressesThenHoldsAndLeavingReleases) {
    Add(100, 100, 50, 50, 'A');
    StepTouching(120, 120);
    EXPECT_TRUE(IO_Key_Pressed('A'));
    EXPECT_TRUE(IO_Key_Down('A'));
    StepTouching(149, 149);  // last pixel inside: the right and bottom edges are exclusive
    EXPECT_FALSE(IO_Key_Pressed('A'));
    EXPECT_TRUE(IO_Key_Down('A'));
    StepTouching(150, 120);  // on the right edge: outside
    EXPECT_TRUE(IO_Key_Released('A'));
    EXPECT_FALSE(IO_Key_Down('A'));
    // The release lasts a single step: with the pointer still away from the key, the next step
    // reports nothing.
    StepUntouched();
    EXPECT_FALSE(IO_Key_Released('A'));
    EXPECT_FALSE(IO_Key_Down('A'));
}

TEST_F(VirtualKeys, LiftingTheTouchReleasesInTheNextStep) {
    Add(0, 0, 10, 10, 'B');
    StepTouching(5, 5);
    StepUntouched();
    EXPECT_TRUE(IO_Key_Released('B'));
    EXPECT_FALSE(IO_Key_Down('B'));
}

TEST_F(VirtualKeys, HeldMouseButtonActsAsThePointerAcrossSteps) {
    Add(0, 0, 100, 100, 'M');
    IO_Mouse_SetPosition(0, 50, 50);
    // A mouse button is an event, not a record to be renewed: it stays held on the platform side
    // until the matching false event, so the steps below need no further input to keep the key
    // down.
    IO_Button_Event(2, true);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Pressed('M'));
    for (int i = 0; i < 3; ++i) {
        IO_Start_Step();
        EXPECT_TRUE(IO_Key_Down('M')) << "step " << i;
    }
    IO_Button_Event(2, false);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Released('M'));
    EXPECT_FALSE(IO_Key_Down('M'));
}

TEST_F(VirtualKeys, EverySlotCanBePressedNotOnlyTheFirst32) {
    // These fill slots 0 to 99 well away from the touch, so the key under test lands at index 100,
    // past what one 32-bit mask of slots could hold.
    for (int i = 0; i < 100; ++i) Add(-100, -100, 1, 1, 'Z');
    const int h = Add(0, 0, 10, 10, 'Q');
    ASSERT_EQ(h, 101);
    StepTouching(1, 1);
    EXPECT_TRUE(IO_Key_Pressed('Q'));
    EXPECT_FALSE(IO_Key_Down('Z'));
}

TEST_F(VirtualKeys, ButtonKeyIsPressedFirstThenHeldThenReleased) {
    const int h = Add(0, 0, 10, 10, 0);
    // The built-in has no argument for a button, so it is set in the slot itself. With key code 0
    // the slot acts on the button instead.
    g_pVirtualKeys[h - 1].button = 1;
    StepTouching(2, 2);
    EXPECT_TRUE(IO_Button_Pressed(1, 0));
    // Unlike a key code, which is pressed and down in the same step, a button is only pressed in
    // the first step and becomes down in the second if the touch stays.
    EXPECT_FALSE(IO_Button_Down(1, 0));
    StepTouching(2, 2);
    EXPECT_FALSE(IO_Button_Pressed(1, 0));
    EXPECT_TRUE(IO_Button_Down(1, 0));
    StepTouching(20, 20);
    EXPECT_TRUE(IO_Button_Released(1, 0));
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_FALSE(IO_Button_Pressed(1, 0));
}

TEST_F(VirtualKeys, KeyWithoutCodeOrButtonDoesNothing) {
    Add(0, 0, 10, 10, 0);     // no button given
    Add(20, 0, 10, 10, 300);  // not a key code
    StepTouching(5, 5);
    StepTouching(25, 5);
    for (int b = 1; b <= IO_BUTTON_COUNT; ++b) EXPECT_FALSE(IO_Button_Pressed(b, 0) || IO_Button_Down(b, 0));
}

TEST_F(VirtualKeys, HiddenKeyStillActsButADeletedOneDoesNotEvenWhenShown) {
    const int hidden = Add(0, 0, 10, 10, 'H');
    CallWithHandle(F_VirtualKeyShow, hidden);
    CallWithHandle(F_VirtualKeyHide, hidden);
    const int gone = Add(20, 0, 10, 10, 'G');
    CallWithHandle(F_VirtualKeyDelete, gone);
    // Showing a deleted key raises no error, as the handle is still within 1 to 128. It sets the
    // drawn flag on a slot that is no longer active, which is why the slot below counts as taken
    // and Add moves on to the next one.
    CallWithHandle(F_VirtualKeyShow, gone);
    StepTouching(5, 5);
    EXPECT_TRUE(IO_Key_Pressed('H'));
    StepTouching(25, 5);
    EXPECT_FALSE(IO_Key_Pressed('G'));
    EXPECT_FALSE(IO_Key_Down('G'));
    // Drawn but inactive, the slot stays taken until every key is deleted.
    EXPECT_EQ(Add(40, 0, 10, 10, 'N'), gone + 1);
    DeleteAllVirtualKeys();
    EXPECT_EQ(Add(40, 0, 10, 10, 'N'), 1);
}

TEST_F(VirtualKeys, DeletingAHeldKeyReleasesItInsteadOfLeavingItDown) {
    const int h = Add(0, 0, 10, 10, 'D');
    StepTouching(5, 5);
    ASSERT_TRUE(IO_Key_Down('D'));
    CallWithHandle(F_VirtualKeyDelete, h);
    // The touch has not moved, so the release can come only from the slot having gone inactive. It
    // arrives in the step after the delete, not during the call.
    StepTouching(5, 5);
    EXPECT_TRUE(IO_Key_Released('D'));
    EXPECT_FALSE(IO_Key_Down('D'));
}

TEST_F(VirtualKeys, RoomEndRemovesEveryKeyAndReleasesHeldOnes) {
    Add(0, 0, 10, 10, 'R');
    CallWithHandle(F_VirtualKeyShow, Add(20, 0, 10, 10, 'S'));
    StepTouching(5, 5);
    DeleteAllVirtualKeys();
    for (int i = 0; i < g_NumSoftwareKeys; ++i) ASSERT_EQ(g_pVirtualKeys[i].flags, 0) << i;
    // Handle 2 was being shown, so an empty result means the drawn flag was cleared along with the
    // active one.
    EXPECT_TRUE(VirtualKeys_BuildQuads(VirtualKeyScreen{0, 0, -1, -1, 100, 100}).empty());
    StepTouching(5, 5);
    EXPECT_TRUE(IO_Key_Released('R'));
    EXPECT_FALSE(IO_Key_Down('R'));
}

TEST_F(VirtualKeys, BadHandlesRaiseTheScriptError) {
    // Script errors are raised as exceptions once a game's variables exist.
    SetMainThread();
    g_fNoErrorWindow = true;
    // The variables outlive a single test, so they are set up only if nothing earlier in the
    // process has done so.
    if (!Code_Variable_Initialised()) Code_Variable_Init(0, 4, 0);
    const int kept = Add(0, 0, 10, 10, 'A');
    // Valid handles run from 1 to 128. 0 and 129 are the nearest values outside that range, and -1
    // and 1000 lie further out.
    const std::vector<std::pair<Builtin, int>> cases = {
        {F_VirtualKeyDelete, 0}, {F_VirtualKeyDelete, 129}, {F_VirtualKeyShow, -1},
        {F_VirtualKeyShow, 129}, {F_VirtualKeyHide, 0},     {F_VirtualKeyHide, 1000},
    };
    for (const auto& [fn, handle] : cases) {
        std::string message;
        try {
            CallWithHandle(fn, handle);
        } catch (const ZVKTLException& e) {
            message = e.message();
        }
        // If nothing was thrown the message is still empty, the search finds nothing and the check
        // fails, so a missing error is caught here too.
        EXPECT_NE(message.find("Illegal virtual key handle"), std::string::npos) << handle;
    }
    // The rejected calls must not have touched a neighbouring slot: the one real key is still
    // active and undrawn.
    EXPECT_EQ(g_pVirtualKeys[kept - 1].flags, VKEY_FLAG_ACTIVE);
    Error_Reset();
}

TEST_F(VirtualKeys, BuiltinsAreRegisteredWithTheirArgumentCounts) {
    VirtualKeys_InitFunctions();
    const std::vector<std::pair<const char*, int>> expected = {
        {"virtual_key_add", 5}, {"virtual_key_delete", 1}, {"virtual_key_show", 1}, {"virtual_key_hide", 1}};
    for (const auto& [name, argc] : expected) {
        int id = -1;
        // An assertion rather than an expectation, because the id it fills in is used for the
        // lookup on the next line.
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        EXPECT_EQ(Function_GetArguments(id), argc) << name;
    }
}

TEST_F(VirtualKeys, DrawnKeysBecomeWhiteRectanglesInScreenSpace) {
    const int shown = Add(10, 20, 30, 40, 'A');
    Add(0, 0, 5, 5, 'B');  // active but not drawn
    CallWithHandle(F_VirtualKeyShow, shown);
    // GUI 200 × 100 drawn into a 400 × 300 device letterboxed by 50 at top and bottom.
    const auto v = VirtualKeys_BuildQuads(VirtualKeyScreen{0, 50, 200, 100, 400, 300});
    ASSERT_EQ(v.size(), 6u);
    // Both scales are 2: 400 / 200 across, and (300 - 2 * 50) / 100 down once the bars are taken
    // off. The key spans 10 to 40 by 20 to 60 in GUI units, so it covers 20 to 80 across and 90 to
    // 170 down on the device.
    const float x1 = 20, y1 = 50 + 40, x2 = 80, y2 = 50 + 120;
    // Two triangles sharing the diagonal from top left to bottom right, which is why those two
    // corners appear twice.
    const std::array<std::pair<float, float>, 6> corners = {
        {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i].first) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i].second) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    // A GUI size of -1 follows the device.
    const auto same = VirtualKeys_BuildQuads(VirtualKeyScreen{0, 0, -1, -1, 400, 300});
    ASSERT_EQ(same.size(), 6u);
    // Vertex 2 is the bottom right corner. At scale 1 with no offset it is the key's own right and
    // bottom edge, 10 + 30 and 20 + 40.
    EXPECT_FLOAT_EQ(same[2].x, 40);
    EXPECT_FLOAT_EQ(same[2].y, 60);
}

TEST_F(VirtualKeys, SavedBlockIs5640BytesWithEverySlotAt44ByteStrides) {
    const int h = Add(-7, 20, 30, 40, 39);
    CallWithHandle(F_VirtualKeyShow, h);
    // Copied to index 3 so that the stride is tested away from the start of the block. The id has
    // to be changed with it, since reading refuses a slot whose id is not its index.
    g_pVirtualKeys[3] = g_pVirtualKeys[h - 1];
    g_pVirtualKeys[3].id = 3;
    g_pVirtualKeys[3].reserved[0] = 11;
    g_pVirtualKeys[3].reserved[1] = -12;
    g_pVirtualKeys[3].button = 4;
    const std::vector<uint8_t> bytes = Saved();
    // 8 bytes of tag and count, then 128 slots of 44 bytes: 8 + 5632 = 5640. A slot is two 16-bit
    // values followed by ten 32-bit ones.
    ASSERT_EQ(bytes.size(), 5640u);
    EXPECT_EQ(LoadS32(&bytes[0]), 854);
    EXPECT_EQ(LoadS32(&bytes[4]), 128);
    const uint8_t* slot = &bytes[8 + 3 * 44];
    EXPECT_EQ(LoadS16(slot), VKEY_FLAG_ACTIVE | VKEY_FLAG_DRAWN);
    EXPECT_EQ(LoadS16(slot + 2), 3);
    // The third and fourth words are the edges: -7 + 30 = 23 and 20 + 40 = 60. A negative position
    // has to keep its sign.
    const std::array<int32_t, 10> words = {-7, 20, 23, 60, 30, 40, 11, -12, 39, 4};
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(LoadS32(slot + 4 + 4 * i), words[i]) << "word " << i;
    // A free slot is written too, with its id.
    const uint8_t* last = &bytes[8 + 127 * 44];
    EXPECT_EQ(LoadS16(last), 0);
    EXPECT_EQ(LoadS16(last + 2), 127);
}

TEST_F(VirtualKeys, RoundTripRestoresEverySlotIncludingHiddenAndFreeOnes) {
    CallWithHandle(F_VirtualKeyShow, Add(1, 2, 3, 4, 'A'));
    Add(5, 6, 7, 8, 'B');                      // hidden
    const int gone = Add(9, 10, 11, 12, 'C');  // deleted: free with stale fields
    CallWithHandle(F_VirtualKeyDelete, gone);
    const int button = Add(13, 14, 15, 16, 0);
    g_pVirtualKeys[button - 1].button = 2;
    g_pVirtualKeys[button - 1].reserved[1] = 77;
    g_pVirtualKeys[127].flags = 0xFFFF;  // every flag bit survives
    const auto before = Table();
    const std::vector<uint8_t> bytes = Saved();

    DeleteAllVirtualKeys();
    // Puts a different key in slot 0, so the table can match the earlier one only if loading
    // overwrites what is there.
    Add(100, 100, 1, 1, 'X');
    IBuffer in(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(VirtualKeys_DeSerialise(&in));
    EXPECT_EQ(Table(), before);
    // Reading has to stop exactly at the end of the block, without leaving bytes behind for
    // whatever reads the buffer next.
    EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(VirtualKeys, DamagedBlocksAreRefusedWithTheTableUnchanged) {
    Add(1, 2, 3, 4, 'A');
    const std::vector<uint8_t> good = Saved();
    // Added after the good block was taken, so the live table differs from it. A damaged block
    // that was applied even in part would show up as a change.
    CallWithHandle(F_VirtualKeyShow, Add(50, 50, 5, 5, 'K'));
    const auto before = Table();

    auto putS32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    // Each entry spoils its own copy of the good block in one way. The count must be exactly 128,
    // so one less is refused like one more. The last entry writes to byte 8 + 5 * 44 + 2 = 230,
    // the id of slot 5, turning it into 9.
    const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> damage = {
        {"tag 853", [&](auto& b) { putS32(b, 0, 853); }},
        {"count 129", [&](auto& b) { putS32(b, 4, 129); }},
        {"count 127", [&](auto& b) { putS32(b, 4, 127); }},
        {"negative count", [&](auto& b) { putS32(b, 4, -1); }},
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"half the slots", [](auto& b) { b.resize(8 + 64 * 44); }},
        {"only the tag", [](auto& b) { b.resize(4); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"slot id not its index", [](auto& b) { b[8 + 5 * 44 + 2] = 9; }},
    };
    for (const auto& [what, spoil] : damage) {
        std::vector<uint8_t> bytes = good;
        spoil(bytes);
        IBuffer in(bytes.data(), static_cast<int>(bytes.size()));
        VirtualKeysSaved saved;
        EXPECT_FALSE(VirtualKeys_ReadSaved(&in, saved)) << what;
        // A second buffer over the same bytes, because the first read may have moved the position.
        // Both the read alone and the read with apply have to refuse the block.
        IBuffer again(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_FALSE(VirtualKeys_DeSerialise(&again)) << what;
        EXPECT_EQ(Table(), before) << what;
    }
}

TEST_F(VirtualKeys, ReadingLeavesTheTableAloneUntilApplied) {
    Add(1, 2, 3, 4, 'A');
    const std::vector<uint8_t> bytes = Saved();
    DeleteAllVirtualKeys();
    const auto empty = Table();
    IBuffer in(bytes.data(), static_cast<int>(bytes.size()));
    VirtualKeysSaved saved;
    ASSERT_TRUE(VirtualKeys_ReadSaved(&in, saved));
    // A successful read fills only the saved copy, so a caller can check a whole block before
    // changing any live key. The table changes when the copy is applied.
    EXPECT_EQ(Table(), empty);
    VirtualKeys_Apply(saved);
    EXPECT_EQ(Fields(g_pVirtualKeys[0]),
              (std::array<int32_t, 12>{VKEY_FLAG_ACTIVE, 0, 1, 2, 4, 6, 3, 4, 0, 0, 'A', 0}));
}

}  // namespace VirtualKeysTestLocal
}  // namespace
