// Gamepad slots: samples read through the threshold, dead zone and
// axis-as-button codes, and the System events of connecting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/http/HttpRequest.h"
#include "tests/runtime/platform/QueuedEvents.h"

namespace {

// The queued events (the gamepad events are appended: oldest first), each as
// "<event> <event_type> <pad_index>".
std::vector<std::string> TakeEvents() {
    // Taking the records empties the queue, so tests also call this just to drop events they
    // caused on the way.
    std::vector<std::string> out;
    for (HTTP_REQ_CONTEXT* r : TakeQueuedRecords()) {
        // A missing type or a pad index that is no number prints as "?", so a malformed event
        // fails the comparison instead of reading through a null pointer.
        out.push_back(DeliverQueued(r, [](int event, CDS_Map* map) {
            const RValue* type = map->Find("event_type");
            const RValue* pad = map->Find("pad_index");
            return std::to_string(event) + " " + (type ? RValueStringText(type) : "?") + " " +
                   (pad && KIND_OF(pad) == KIND_NUMBER ? std::to_string(int(pad->val)) : "?");
        }));
    }
    return out;
}

// Two slots of 4 buttons and 3 axes each. Slot 0 starts connected and is the one in m_pad; slot 1
// starts without a controller.
class GamepadSlot : public ::testing::Test {
protected:
    void SetUp() override {
        Http_FreeAll();
        g_fInhibitDefaultOutput = true;
        KTGamePad::SetGamePadCount(2);
        // Sizing the table leaves new places null, so the fixture makes the slots itself and has
        // to delete them.
        for (int i = 0; i < 2; ++i) KTGamePad::ms_ppGamePads[i] = new KTGamePad(4, 3);
        m_pad = KTGamePad::ms_ppGamePads[0];
        m_pad->SetConnected(true);
        // Connecting slot 0 queued an event of its own, which must not turn up in a test's list.
        TakeEvents();
    }
    void TearDown() override {
        // The slots go before the count does, since the loop runs on it. A test that grew the
        // table leaves a null place, on which delete does nothing.
        for (int i = 0; i < KTGamePad::msGamePadCount; ++i) delete KTGamePad::ms_ppGamePads[i];
        KTGamePad::SetGamePadCount(0);
        Http_FreeAll();
        g_fInhibitDefaultOutput = false;
    }
    // One call is one step: pressed and released compare this sample with the one before it.
    void Sample(float button0, float axis0 = 0, float axis1 = 0, float axis2 = 0) {
        const float buttons[4] = {button0, 0, 0, 0};
        const float axes[3] = {axis0, axis1, axis2};
        m_pad->Update(buttons, axes);
    }
    KTGamePad* m_pad = nullptr;
};

TEST_F(GamepadSlot, AButtonIsPressedOnlyInTheStepItCrossesTheThreshold) {
    struct Step {
        float value;
        bool down, pressed, released;
    } steps[] = {
        {0.2f, false, false, false}, {0.9f, true, true, false}, {0.9f, true, false, false},
        {0.4f, false, false, true},  {0.5f, true, true, false},  // the threshold itself counts
    };
    for (const Step& s : steps) {
        Sample(s.value);
        EXPECT_EQ(m_pad->ButtonDown(0), s.down) << s.value;
        EXPECT_EQ(m_pad->ButtonPressed(0), s.pressed) << s.value;
        EXPECT_EQ(m_pad->ButtonReleased(0), s.released) << s.value;
        EXPECT_FLOAT_EQ(m_pad->ButtonValue(0), s.value);
    }
    m_pad->SetButtonThreshold(0.7f);
    // 0.6 would be held at the starting threshold of 0.5, but not at 0.7.
    Sample(0.6f);
    EXPECT_FALSE(m_pad->ButtonDown(0));
}

TEST_F(GamepadSlot, AxesReadThroughTheDeadZone) {
    struct Case {
        float value, deadZone, expected;
    } cases[] = {
        {-0.6f, 0.2f, -0.5f}, {-0.3f, 0.25f, -0.05f / 0.75f}, {-0.3f, 0.5f, 0.0f},  {0.7f, 0.0f, 0.7f},
        {0.0f, 1.0f, 0.0f},   {-0.99f, 1.0f, 0.0f},           {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        m_pad->SetAxisDeadZone(c.deadZone);
        Sample(0, c.value);
        EXPECT_NEAR(m_pad->AxisValue(0), c.expected, 1e-6) << c.value << " dead zone " << c.deadZone;
        // Adding 0x8000 to an axis number reads the same axis with its sign turned, through the
        // same dead zone.
        EXPECT_NEAR(m_pad->AxisValue(0x8000), -c.expected, 1e-6) << c.value << " dead zone " << c.deadZone;
    }
}

// A button code with 0x1000 in it reads an axis as a button, and 0x2000 picks the negative half.
// Axis 1 at -0.8 thus reads 0.8 through 0x3001, which is over the threshold and held, but 0
// through 0x1001.
TEST_F(GamepadSlot, AxisCodesReadHalvesAndStayInsideTheArrays) {
    Sample(0.75f, 0.0f, -0.8f, -0.9f);
    struct Case {
        int code;
        float value;
        bool held;
    } cases[] = {
        {0x1000 + 1, 0.0f, false},          // the positive half of a negative value
        {0x1000 + 0x2000 + 1, 0.8f, true},  // the negative half as a magnitude
        {0x1000 + 0x2000 + 2, 0.9f, true},
        {0x1000 + 0x4000 + 2, 0.0f, false},
        {0x1000 + 0x2000 + 0x4000 + 2, 0.0f, false},  // both halves name nothing
        {0x1000 + 3, 0.0f, false},                    // past the axis count
        {0x1000 + 0x2000 + 0xFFF, 0.0f, false},
        {4, 0.0f, false},  // past the button count
        {-1, 0.0f, false},
        {0x7FFFFFFF, 0.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m_pad->ButtonValue(c.code), c.value) << std::hex << c.code;
        EXPECT_EQ(m_pad->ButtonDown(c.code), c.held) << std::hex << c.code;
    }
    // A button read as an axis takes no dead zone; an axis past the count reads 0.
    m_pad->SetAxisDeadZone(0.9f);
    // Run through the dead zone of 0.9, this 0.75 would have come out as 0.
    EXPECT_FLOAT_EQ(m_pad->AxisValue(0x1000 + 0), 0.75f);
    EXPECT_FLOAT_EQ(m_pad->AxisValue(0x1000 + 4), 0.0f);
    EXPECT_FLOAT_EQ(m_pad->AxisValue(3), 0.0f);
    EXPECT_FLOAT_EQ(m_pad->AxisValue(0x8000 + 3), 0.0f);
    EXPECT_EQ(m_pad->HatValue(0), 0);
}

// Codes outside the arrays read 0, and 0 reaches a threshold of 0. Comparing the value alone would
// therefore report them as held, so the code itself has to be checked first.
TEST_F(GamepadSlot, CodesThatNameNoButtonAreNeverHeldEvenWithAThresholdOfZero) {
    m_pad->SetButtonThreshold(0.0f);
    Sample(0.0f);
    // The second sample makes the previous step equal to the current one, so button 3 is held
    // below without being newly pressed.
    Sample(0.0f);
    // The last code is the lowest int, which has no positive counterpart.
    const int outside[] = {-1, 4, 99, 0x1000 + 3, 0x1000 + 0x2000 + 0x4000 + 1, -0x7FFFFFFF - 1};
    for (int code : outside) {
        EXPECT_FALSE(m_pad->ButtonDown(code)) << std::hex << code;
        EXPECT_FALSE(m_pad->ButtonPressed(code)) << std::hex << code;
        EXPECT_FALSE(m_pad->ButtonReleased(code)) << std::hex << code;
    }
    // A real button or axis half at 0 is held at that threshold.
    EXPECT_TRUE(m_pad->ButtonDown(3));
    EXPECT_TRUE(m_pad->ButtonDown(0x1000 + 0x2000 + 2));
    EXPECT_FALSE(m_pad->ButtonPressed(3));
    // Without its controller the slot has no buttons at all.
    m_pad->SetConnected(false);
    TakeEvents();
    EXPECT_FALSE(m_pad->ButtonDown(3));
    EXPECT_FALSE(m_pad->ButtonDown(0x1000 + 0x2000 + 2));
}

// Only a change of state queues an event, so the repeated SetConnected(true) adds nothing. The
// number at the end is the slot's place in the table.
TEST_F(GamepadSlot, ConnectingPostsOneEventAndLosingOneClearsTheValues) {
    KTGamePad* other = KTGamePad::ms_ppGamePads[1];
    other->SetConnected(true);
    other->SetConnected(true);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"75 gamepad discovered 1"}));

    // These values must be gone after the reconnect below, or a button held when the controller
    // was lost would come back held.
    Sample(1.0f, 0.5f);
    m_pad->SetConnected(false);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"75 gamepad lost 0"}));
    // The count reads 0 only while the controller is away; connecting again brings back 4 buttons
    // and 3 axes.
    EXPECT_EQ(m_pad->ButtonCount(), 0);
    m_pad->SetConnected(true);
    TakeEvents();
    EXPECT_FLOAT_EQ(m_pad->ButtonValue(0), 0.0f);
    EXPECT_FLOAT_EQ(m_pad->AxisValue(0), 0.0f);
    EXPECT_EQ(m_pad->ButtonCount(), 4);
    EXPECT_EQ(m_pad->AxisCount(), 3);

    // A slot outside the table reports itself as -1.
    KTGamePad loose(2, 0);
    loose.SetConnected(true);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"75 gamepad discovered -1"}));
}

// Slots are announced in table order from their present state, without any change of connection.
// Slot 1 stays silent until it has a controller.
TEST_F(GamepadSlot, ARestartAnnouncesEveryConnectedSlot) {
    GamePadRestart();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"75 gamepad discovered 0"}));
    KTGamePad::ms_ppGamePads[1]->SetConnected(true);
    TakeEvents();
    GamePadRestart();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"75 gamepad discovered 0", "75 gamepad discovered 1"}));
}

// Growing must carry the slot pointers over, since holders such as m_pad go on using them. Place 2
// exists but is empty, while 3 and -1 lie outside the table; all of them give null.
TEST_F(GamepadSlot, TheTableKeepsItsSlotsWhenItGrows) {
    KTGamePad::SetGamePadCount(3);
    EXPECT_EQ(KTGamePad::Slot(0), m_pad);
    EXPECT_EQ(KTGamePad::Slot(2), nullptr);
    EXPECT_EQ(KTGamePad::Slot(3), nullptr);
    EXPECT_EQ(KTGamePad::Slot(-1), nullptr);
}

// Buttons grow from 4 to 8 while axes shrink from 3 to 1, so one call covers both directions.
TEST_F(GamepadSlot, CountsChangeKeepingTheValuesThatFit) {
    Sample(0.25f, 0.5f);
    m_pad->UpdateCounts(8, 1);
    EXPECT_FLOAT_EQ(m_pad->ButtonValue(0), 0.25f);
    EXPECT_FLOAT_EQ(m_pad->ButtonValue(7), 0.0f);
    EXPECT_FLOAT_EQ(m_pad->AxisValue(0), 0.5f);
    EXPECT_FLOAT_EQ(m_pad->AxisValue(1), 0.0f);
}

TEST_F(GamepadSlot, SettingsAndOptions) {
    // Speeds are clamped to the range 0 to 1.
    m_pad->SetMotorSpeeds(2.0f, -1.0f);
    EXPECT_FLOAT_EQ(m_pad->MotorSpeed(0), 1.0f);
    EXPECT_FLOAT_EQ(m_pad->MotorSpeed(1), 0.0f);

    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = 3;
    // An option has to be added before it can be set; its name is then matched without regard to
    // case.
    EXPECT_FALSE(m_pad->SetOption("led", &v));
    EXPECT_EQ(m_pad->GetOption("led"), nullptr);
    m_pad->AddOption("Led");
    EXPECT_EQ(m_pad->GetOption(nullptr), nullptr);
    ASSERT_TRUE(m_pad->SetOption("LED", &v));
    ASSERT_NE(m_pad->GetOption("led"), nullptr);
    EXPECT_EQ(m_pad->GetOption("led")->set, 1);
    EXPECT_EQ(m_pad->GetOption("led")->value.val, 3);
    m_pad->SetConnected(false);
    // Losing the controller keeps the option but clears its value, so a setting does not pass to
    // the next controller.
    EXPECT_EQ(m_pad->GetOption("led")->set, 0);
    EXPECT_EQ(KIND_OF(&m_pad->GetOption("led")->value), uint32_t(KIND_UNDEFINED));
}

TEST_F(GamepadSlot, TheDescriptionIsCutToItsBuffer) {
    const std::string longName(600, 'n');
    m_pad->SetDeviceId(longName.c_str());
    EXPECT_EQ(std::string(m_pad->Description()), longName.substr(0, 511));
    // A null id leaves the earlier description standing.
    m_pad->SetDeviceId(nullptr);
    EXPECT_EQ(std::string(m_pad->Description()).size(), 511u);
}

TEST_F(GamepadSlot, TheSlotsOwnMappingIsPrintedAndRemoved) {
    EXPECT_EQ(m_pad->GetMappingString(), nullptr);
    m_pad->AddMapping("guid,pad,a:b1,");
    char* text = m_pad->GetMappingString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "guid,pad,platform:Mac OS X,a:b1,");
    MemoryManager::Free(text);
    // Text that does not parse still drops the mapping the slot had; the old one is not kept as a
    // fallback.
    m_pad->AddMapping("not a mapping");
    EXPECT_EQ(m_pad->GetMappingString(), nullptr);
    m_pad->AddMapping("g,n,");
    m_pad->RemoveMapping();
    EXPECT_EQ(m_pad->GetMappingString(), nullptr);
    EXPECT_EQ(m_pad->GetGuid(), nullptr);
}

}  // namespace
