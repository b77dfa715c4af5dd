// The gamepad built-ins over the controller back end with a fake source:
// range rules and their errors, translated codes, mappings and options, the
// step's input update sampling the pads, and the mapping database filled at
// registration.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/builtins/platform/GamepadFunctions.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/gamepad/GamepadMapping.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/input/InputState.h"
#include "tests/runtime/data/files/FileArea.h"
#include "tests/runtime/platform/gamepad/FakeGamepadSource.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using namespace builtincall;

// Inside the fixture's tests the member Num hides builtincall's Num, so number arguments are built
// through this free function instead.
RValue N(double d) { return Num(d); }
RValue S(const char* text) { return Str(text); }

// Looks a built-in up by its registered name and leaves g_pFunction on that entry before handing
// back the routine. Two names can share one routine, so the entry tells which name was called. An
// unknown name records a test failure and gives a null routine. The pointer refers to
// the_functions, so it has to be set again after the table is rebuilt.
BuiltinFn Named(const char* name) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    if (id < 0) return nullptr;
    g_pFunction = &the_functions[id];
    return the_functions[id].f_routine;
}

// Gives each test a newly registered gamepad family over a fake source with no pad attached. Tests
// change the fake pad's fields and call IO_Update to make the built-ins see them; settings such as
// thresholds and mappings act on a slot without a pad.
class GamepadBuiltins : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        g_fInhibitDefaultOutput = true;
        Http_FreeAll();
        FINALIZE_Code_Function();
        InitGamepadFunctions();
        // Names a library that does not exist, and does so before GamepadInitM runs, so the tests
        // rest on the fake source and not on a library of the machine.
        Gamepad_SetLibraryPath("/nonexistent/libZuvoGamepad.so");
        // The source has to be in place before GamepadInitM.
        m_source = InstallFakeGamepadSource();
        GamepadInitM();
        // Several tests compare the whole console text, so whatever setting up printed is dropped
        // last.
        Console().clear();
    }
    void TearDown() override {
        GamepadQuitM();
        Gamepad_SetLibraryPath("");
        SGamepadMapping::FreeDatabase();
        FINALIZE_Code_Function();
        Http_FreeAll();
        g_fInhibitDefaultOutput = false;
        BuiltinCallTest::TearDown();
    }
    static double Num(const char* name, std::vector<RValue> args) { return Number(Named(name), std::move(args)); }
    static std::string Text(const char* name, std::vector<RValue> args) { return TextOf(Named(name), std::move(args)); }
    static std::string Err(const char* name, std::vector<RValue> args) { return ErrorOf(Named(name), std::move(args)); }
    // Tells undefined from a number or a bool, which a converted value would not show. The kind's
    // name is copied into the string before the value is freed.
    static std::string KindOf(const char* name, std::vector<RValue> args) {
        RValue r = Call(Named(name), std::move(args));
        std::string kind = KindName(&r);
        FREE_RValue(&r);
        return kind;
    }
    FakeGamepadSource* m_source = nullptr;
};

// Pins the order of registration as well as the names: the ids are compared by their distance from
// the first one.
TEST_F(GamepadBuiltins, TheFamilyRegistersThirtyBuiltinsInOrder) {
    int first = -1, last = -1, colour = -1;
    ASSERT_TRUE(Code_Function_Find("gamepad_is_supported", &first));
    ASSERT_TRUE(Code_Function_Find("gamepad_get_option", &last));
    ASSERT_TRUE(Code_Function_Find("gamepad_set_colour", &colour));
    // Both ends count, so a distance of 29 means thirty entries.
    EXPECT_EQ(last - first, 29);
    // The entry just before gamepad_set_colour runs the same routine, so the two spellings behave
    // alike.
    EXPECT_EQ(the_functions[colour].f_routine, the_functions[colour - 1].f_routine);
    EXPECT_EQ(the_functions[first + 21].f_argnumb, 3);  // gamepad_set_vibration
    EXPECT_EQ(Num("gamepad_is_supported", {}), 1);
    // Four is the number of slots, not of connected pads: nothing is attached here.
    EXPECT_EQ(Num("gamepad_get_device_count", {}), 4);
}

// Slots run from 0 to 3. The three values cover one below the table, the first one past it and one
// further out.
TEST_F(GamepadBuiltins, PadsOutsideTheTableGiveTheDefaultWithoutAnError) {
    for (int pad : {-1, 4, 7}) {
        EXPECT_EQ(Err("gamepad_button_check", {N(pad), N(0)}), "") << pad;
        EXPECT_EQ(Num("gamepad_button_check", {N(pad), N(0)}), 0) << pad;
        EXPECT_EQ(Num("gamepad_is_connected", {N(pad)}), 0) << pad;
        // The threshold 5 is out of range too, but with such a pad the call just gives 0.
        EXPECT_EQ(Num("gamepad_set_button_threshold", {N(pad), N(5)}), 0) << pad;
        EXPECT_EQ(Text("gamepad_get_description", {N(pad)}), "") << pad;
        // The mapping and the guid report a bad index as the returned text, not as an error or a
        // console line.
        EXPECT_EQ(Text("gamepad_get_mapping", {N(pad)}), "device index out of range") << pad;
        EXPECT_EQ(Text("gamepad_get_guid", {N(pad)}), "device index out of range") << pad;
        EXPECT_EQ(KindOf("gamepad_get_option", {N(pad), S("led")}), "undefined") << pad;
    }
    EXPECT_EQ(Console(), "");
}

// Both settings accept 0 to 1, and a refused value leaves the last accepted one in force.
TEST_F(GamepadBuiltins, ThresholdAndDeadZoneOutsideTheRangeRaiseAndKeepTheOldValue) {
    EXPECT_EQ(Num("gamepad_set_axis_deadzone", {N(0), N(0.25)}), 0);
    EXPECT_EQ(Err("gamepad_set_axis_deadzone", {N(0), N(1.2)}), "Axis dead zone is outside the accepted range");
    EXPECT_EQ(Err("gamepad_set_axis_deadzone", {N(0), N(-0.1)}), "Axis dead zone is outside the accepted range");
    // 0.25 has an exact float form, so plain equality holds even if the setting is stored as a
    // float.
    EXPECT_EQ(Num("gamepad_get_axis_deadzone", {N(0)}), 0.25);
    EXPECT_EQ(Err("gamepad_set_button_threshold", {N(0), N(1.5)}), "Button threshold is outside the accepted range");
    // Every ordered comparison with NaN is false, so a check written as "below 0 or above 1" would
    // let it through. This case keeps the range test from being rewritten that way.
    EXPECT_EQ(Err("gamepad_set_button_threshold", {N(0), N(std::nan(""))}),
              "Button threshold is outside the accepted range");
    // Still the starting threshold, since both calls above were refused.
    EXPECT_EQ(Num("gamepad_get_button_threshold", {N(0)}), 0.5);
    // The upper end itself is accepted.
    EXPECT_EQ(Num("gamepad_set_button_threshold", {N(0), N(1)}), 0);
    EXPECT_EQ(Num("gamepad_get_button_threshold", {N(0)}), 1);
}

// Follows one button through three steps: pressed on the first, held on the second, released on
// the third. Between updates the built-ins answer from the last sample, not from the live pad.
TEST_F(GamepadBuiltins, TheStepsInputUpdateSamplesThePads) {
    GamepadController* pad = m_source->Attach(GAMEPAD_PROFILE_EXTENDED, "Extended Test Pad");
    pad->leftThumbstickButton = {1.0f, true};
    pad->rightX = -0.6f;
    // The pad is attached already, but no update has sampled it yet.
    EXPECT_EQ(Num("gamepad_is_connected", {N(0)}), 0);
    IO_Update();
    EXPECT_EQ(Num("gamepad_is_connected", {N(0)}), 1);
    EXPECT_EQ(Text("gamepad_get_description", {N(0)}), "Extended Test Pad");
    EXPECT_EQ(Num("gamepad_button_check", {N(0), N(0x800B)}), 1);
    EXPECT_EQ(Num("gamepad_button_check_pressed", {N(0), N(0x800B)}), 1);
    EXPECT_EQ(Num("gamepad_button_count", {N(0)}), 26);
    EXPECT_EQ(Num("gamepad_axis_count", {N(0)}), 4);
    Num("gamepad_set_axis_deadzone", {N(0), N(0.2)});
    // The range beyond the dead zone is stretched back to 0..1 and the sign is kept: (0.6 - 0.2) /
    // (1 - 0.2) = 0.5, so rightX at -0.6 reads as -0.5.
    EXPECT_FLOAT_EQ(float(Num("gamepad_axis_value", {N(0), N(0x8013)})), -0.5f);
    // The same stick read as a button gives its distance from the centre, 0.6. The dead zone of
    // 0.2 is not applied, or this would be 0.5 as well.
    EXPECT_FLOAT_EQ(float(Num("gamepad_button_value", {N(0), N(0x1000 + 0x2000 + 2)})), 0.6f);
    // Nothing changed on the pad, so this step keeps the button down but ends the pressed edge,
    // which lasts one update.
    IO_Update();
    EXPECT_EQ(Num("gamepad_button_check", {N(0), N(0x800B)}), 1);
    EXPECT_EQ(Num("gamepad_button_check_pressed", {N(0), N(0x800B)}), 0);
    pad->leftThumbstickButton = {};
    IO_Update();
    EXPECT_EQ(Num("gamepad_button_check_released", {N(0), N(0x800B)}), 1);
    EXPECT_EQ(Num("gamepad_hat_count", {N(0)}), 0);
    EXPECT_EQ(Num("gamepad_hat_value", {N(0), N(0)}), 0);
}

// Hats come from SDL's joystick interface, for a game controller and for a
// joystick without a known layout alike, with SDL's direction bits.
TEST_F(GamepadBuiltins, HatsOfSdlDevicesAreReportedEveryStep) {
    // The source is swapped between a quit and a new init, so that no slot still refers to a pad
    // of the fake one.
    GamepadQuitM();
    Gamepad_SetSource(Gamepad_CreateSdlSource());
    GamepadInitM();
    IO_Update();                                            // starts SDL's controller subsystem
    const int first = Gamepad_Source()->ControllerCount();  // the machine's own devices
    // Two free slots out of four are needed: with three real devices 3 + 2 is over 4, and the test
    // is skipped rather than failed.
    if (first + 2 > 4) GTEST_SKIP() << "the machine's own controllers take the slots";
    struct Device {
        SDL_JoystickType type;
        const char* name;
        int hats;
    } devices[] = {{SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual Hat Pad", 1},
                   {SDL_JOYSTICK_TYPE_UNKNOWN, "Virtual Hat Stick", 2}};
    std::vector<SDL_Joystick*> sticks;
    for (const Device& d : devices) {
        SDL_VirtualJoystickDesc desc;
        // SDL reads the whole descriptor, so the fields not set below must be zero.
        SDL_zero(desc);
        // SDL refuses a descriptor whose version it does not know.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(d.type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.nhats = Uint16(d.hats);
        desc.name = d.name;
        // Gives a device index, or -1 on failure. The index is only a position in SDL's current
        // list, so the line after the update turns it into an instance id.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        IO_Update();  // opens the device in the next slot
        // SDL finds a joystick by instance id only once it has been opened, so this has to follow
        // IO_Update. The lookup adds no reference, and the test therefore closes nothing.
        sticks.push_back(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)));
        ASSERT_NE(sticks.back(), nullptr);
    }
    EXPECT_EQ(Num("gamepad_hat_count", {N(first)}), 1);
    EXPECT_EQ(Num("gamepad_hat_count", {N(first + 1)}), 2);
    EXPECT_EQ(Num("gamepad_hat_value", {N(first), N(0)}), 0);
    // A virtual hat's new position reaches the readers with the next joystick update, hence the
    // IO_Update before the checks.
    SDL_JoystickSetVirtualHat(sticks[0], 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualHat(sticks[1], 1, SDL_HAT_LEFT);
    IO_Update();
    // SDL's up is 1 and right is 2, so the diagonal reads 3.
    EXPECT_EQ(Num("gamepad_hat_value", {N(first), N(0)}), 1 + 2);
    EXPECT_EQ(Num("gamepad_hat_value", {N(first + 1), N(0)}), 0);
    // SDL's left is 8. Hat 0 of the same stick stays at 0, which shows that hats are kept apart.
    EXPECT_EQ(Num("gamepad_hat_value", {N(first + 1), N(1)}), 8);
    EXPECT_EQ(Num("gamepad_hat_value", {N(first + 1), N(2)}), 0);  // no such hat
    SDL_JoystickSetVirtualHat(sticks[0], 0, SDL_HAT_CENTERED);
    IO_Update();
    EXPECT_EQ(Num("gamepad_hat_value", {N(first), N(0)}), 0);
    // Detaching a device moves the later ones down by one index, so the loop goes from the end to
    // avoid skipping any.
    for (int d = SDL_NumJoysticks() - 1; d >= 0; --d)
        if (SDL_JoystickIsVirtual(d)) SDL_JoystickDetachVirtual(d);
    IO_Update();
    EXPECT_EQ(Num("gamepad_hat_count", {N(first)}), 0);  // unplugged
}

// The right trigger is held on the fake pad, yet its code reads 0: the profile decides what is
// reported, not the field's content. The button count falls to 21 from the extended pad's 26.
TEST_F(GamepadBuiltins, AStandardPadHasNoAxesAndNoTriggers) {
    GamepadController* pad = m_source->Attach(GAMEPAD_PROFILE_STANDARD, "Standard Test Pad");
    pad->rightTrigger = {1.0f, true};
    IO_Update();
    EXPECT_EQ(Num("gamepad_axis_count", {N(0)}), 0);
    EXPECT_EQ(Num("gamepad_button_count", {N(0)}), 21);
    EXPECT_EQ(Num("gamepad_button_check", {N(0), N(0x8008)}), 0);
    EXPECT_EQ(Num("gamepad_axis_value", {N(0), N(0x8011)}), 0);
}

// No pad is attached: a test mapping belongs to the slot, and slot 1 is untouched by the one set
// on slot 0.
TEST_F(GamepadBuiltins, AMappingTestedOnAPadIsGivenBackAndRemoved) {
    EXPECT_EQ(Text("gamepad_get_mapping", {N(0)}), "no mapping");
    EXPECT_EQ(Text("gamepad_get_guid", {N(0)}), "none");
    EXPECT_EQ(KindOf("gamepad_test_mapping", {N(0), S("guid,pad,a:b1,")}), "undefined");
    // The text is printed back from the parsed mapping, so a platform field appears after the
    // name.
    EXPECT_EQ(Text("gamepad_get_mapping", {N(0)}), "guid,pad,platform:Mac OS X,a:b1,");
    EXPECT_EQ(Text("gamepad_get_mapping", {N(1)}), "no mapping");
    Call(Named("gamepad_remove_mapping"), {N(0)});
    EXPECT_EQ(Text("gamepad_get_mapping", {N(0)}), "no mapping");
}

TEST_F(GamepadBuiltins, PadsHereHaveNoOptions) {
    EXPECT_EQ(KindOf("gamepad_get_option", {N(0), S("led")}), "undefined");
    EXPECT_EQ(Console(), "Could not get option 'led' for gamepad 0.\n");
    // The messages add up, so the first is dropped to let the next comparison cover only the set
    // calls.
    Console().clear();
    EXPECT_EQ(KindOf("gamepad_set_option", {N(0), S("any"), N(1)}), "bool");
    // The option's name is a number here. The call still gives 0, and the message shows the name
    // as empty.
    EXPECT_EQ(Num("gamepad_set_option", {N(2), N(5), N(1)}), 0);
    EXPECT_EQ(Console(),
              "Failed to set option 'any' for gamepad 0.\n"
              "Failed to set option '' for gamepad 2.\n");
}

// Each motor is clamped to 0..1 by itself: 3 becomes 1 and -1 becomes 0 while the other argument
// keeps its own result. The speeds are stored in the slot even with no pad attached.
TEST_F(GamepadBuiltins, VibrationIsStoredClamped) {
    EXPECT_EQ(Num("gamepad_set_vibration", {N(1), N(0.5), N(3)}), 0);
    EXPECT_FLOAT_EQ(KTGamePad::Slot(1)->MotorSpeed(0), 0.5f);
    EXPECT_FLOAT_EQ(KTGamePad::Slot(1)->MotorSpeed(1), 1.0f);
    Num("gamepad_set_vibration", {N(1), N(2), N(-1)});
    EXPECT_FLOAT_EQ(KTGamePad::Slot(1)->MotorSpeed(0), 1.0f);
    EXPECT_FLOAT_EQ(KTGamePad::Slot(1)->MotorSpeed(1), 0.0f);
    EXPECT_EQ(Num("gamepad_set_colour", {N(1), N(0xFF00FF)}), 0);
}

TEST_F(GamepadBuiltins, HardwareMappingsAddedByScriptsComeFirst) {
    // Taken before the script adds its row, so the new listing must be that row followed by
    // exactly this text.
    const std::string before = Text("gamepad_get_hardware_mappings", {});
    Call(Named("gamepad_add_hardware_mapping_from_string"), {S("g1,Script Pad,b:b3")});
    EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}), "g1,Script Pad,platform:Mac OS X,b:b3,\n" + before);
    // Two fields are too few for a mapping; the text is reported on the console.
    Call(Named("gamepad_add_hardware_mapping_from_string"), {S("only,one")});
    EXPECT_EQ(Console(), "Unable to parse mapping string - only,one\n");
    // A missing file counts as no mappings added.
    EXPECT_EQ(Num("gamepad_add_hardware_mapping_from_file", {S("no-such-mappings.txt")}), 0);
    SGamepadMapping::FreeDatabase();
    EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}), "");
}

// Registration fills the database: the variable, then the save area's file,
// then the built-in rows, each newest first.
class GamepadDatabase : public FileArea {
protected:
    // Does not register the family: each test first sets up the variable or the files, because
    // InitGamepadFunctions reads them as it runs.
    void SetUp() override {
        FileArea::SetUp();
        SetMainThread();
        FINALIZE_Code_Function();
    }
    void TearDown() override {
        // The variable belongs to the whole process and would otherwise add its row to later
        // registrations.
        test_env::Unset("SDL_GAMECONTROLLERCONFIG");
        SGamepadMapping::FreeDatabase();
        FINALIZE_Code_Function();
        // Named left this pointing at an entry of the table that has just been finalised.
        g_pFunction = nullptr;
        FileArea::TearDown();
    }
};

// Sends a row through the same parsing and printing as the listing, so built-in rows can be
// compared in their printed form. The row must parse, as the result is used at once. The printed
// buffer belongs to the caller and goes back through MemoryManager, after being copied.
std::string Printed(const char* text) {
    SGamepadMapping* m = SGamepadMapping::CreateFromString(text);
    char* printed = m->ToString();
    std::string out = printed;
    MemoryManager::Free(printed);
    delete m;
    return out;
}

TEST_F(GamepadDatabase, TheVariableTheFileAndTheBuiltinRowsAreListedNewestFirst) {
    test_env::Set("SDL_GAMECONTROLLERCONFIG", "e1,From Env,a:b5");
    // Mixes two rows with a comment that contains commas, an empty line and CRLF endings. Only the
    // two rows may come out, with no carriage return left in them.
    Put(Save() + "gamecontrollerdb.txt",
        "f1,First Line,x:b1\r\n# comment, with, commas\r\n\r\nf2,Second Line,y:b2\r\n");
    InitGamepadFunctions();
    std::string expected =
        "e1,From Env,platform:Mac OS X,a:b5,\n"
        "f2,Second Line,platform:Mac OS X,y:b2,\n"
        "f1,First Line,platform:Mac OS X,x:b1,\n";
    // Rows are put in front as they are read, so the built-in table appears from its last row to
    // its first.
    for (int i = g_GamepadBuiltinMappingCount - 1; i >= 0; --i) expected += Printed(g_GamepadBuiltinMappings[i]) + "\n";
    RValue result = Call(Named("gamepad_get_hardware_mappings"), {});
    ASSERT_EQ(KIND_OF(&result), uint32_t(KIND_STRING));
    EXPECT_EQ(RValueStringText(&result), expected);
    FREE_RValue(&result);

    // The file through the built-in: its two mappings again.
    RValue added = Call(Named("gamepad_add_hardware_mapping_from_file"), {S("gamecontrollerdb.txt")});
    // The result is the number of mappings read from the file; the comment and the empty line do
    // not count.
    EXPECT_EQ(added.val, 2);
}

TEST_F(GamepadDatabase, TheBundlesFileIsReadWhenTheSaveAreaHasNone) {
    Put(Bundle() + "gamecontrollerdb.txt", "b1,Bundle Pad,a:b0");
    InitGamepadFunctions();
    // Stops the test before the next line would read through a null head.
    ASSERT_NE(SGamepadMapping::s_pGPDatabaseEntries, nullptr);
    EXPECT_STREQ(SGamepadMapping::s_pGPDatabaseEntries->name, "Bundle Pad");
    // A second registration starts from an empty database.
    InitGamepadFunctions();
    // One row from the bundle's file plus the built-in ones. Had the first registration's rows
    // stayed, the count would be twice that.
    int count = 0;
    for (const SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->next) ++count;
    EXPECT_EQ(count, g_GamepadBuiltinMappingCount + 1);
}

}  // namespace
