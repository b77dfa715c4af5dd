// Keys, text and mouse from SDL events pushed to the window, through the
// view's handlers into the next step.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// Pushes made-up SDL events into the queue of a real window on SDL's dummy video driver and checks
// what the engine's input functions report a step later. Key, Text and Button queue events, Pump
// lets the window hand them to the view, and Step also starts an engine step, which turns what was
// gathered into pressed, held and released states. The window lives for the whole suite, while the
// input state is global, so SetUp resets it before each test. Checks on the IO functions therefore
// come after a Step, those on the view's own globals already after a Pump.
class ViewInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL picks its video driver when video starts, so this must come before the window is
        // created; the dummy driver needs no display.
        test_env::Set("SDL_VIDEODRIVER", "dummy");
        ASSERT_TRUE(DesktopWindow_Create("input", 400, 600));
        ASSERT_NE(g_pGLView, nullptr);
    }
    static void TearDownTestSuite() { DesktopWindow_Destroy(); }
    void SetUp() override {
        IO_Init();
        g_pGLView->clearKeys();
        g_DoMouseButton = 0;
        // Frame and device size are equal, so pointer positions pass unscaled unless a test
        // changes the device size.
        g_pGLView->setFrame({0, 0, 400, 600});
        g_DeviceWidth = 400;
        g_DeviceHeight = 600;
        // SDL keeps one modifier state for the whole process, so a value set by an earlier test
        // would otherwise carry over.
        SDL_SetModState(KMOD_NONE);
        // Takes out events still queued from the window's creation or an earlier test, so that
        // they don't land in this test's first step.
        Pump();
    }
    void TearDown() override { IO_Quit(); }

    // None does not prove that SDL's queue is empty: a press that follows typed text is held back
    // for the next frame and ends the loop too. Events pushed together may thus need several
    // calls.
    static void Pump() {
        while (DesktopWindow_PollEvent() != DesktopEvent::None) {
        }
    }
    // scancode is the key's position and sym what the layout puts there; tests set them apart on
    // purpose. SDL_PushEvent copies the event, so the local one may go out of scope.
    static void Key(SDL_EventType type, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void Text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and the last byte is never written, so the text stays terminated
        // even when it is cut.
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }
    // A key typed: down with its text, then up.
    static void Type(SDL_Scancode scancode, char c) {
        // SDL's own order for a real key: the text follows its key-down and comes before the
        // key-up.
        Key(SDL_KEYDOWN, scancode, c);
        Text(std::string(1, c).c_str());
        Key(SDL_KEYUP, scancode, c);
    }
    static void Button(SDL_EventType type, int button, int x = 10, int y = 10) {
        SDL_Event e{};
        e.type = type;
        e.button.button = static_cast<Uint8>(button);
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void Step() {
        // Events have to reach the view before the step starts, or they would count only for the
        // step after.
        Pump();
        IO_Start_Step();
    }
};

TEST_F(ViewInput, KeyTableEntriesAndKeysWithoutAPair) {
    struct Case {
        int mac, engine;
    };
    // Key 0 is a real entry, 65, and not "no key"; 300 lies outside the table and gives 0.
    for (const Case& c : {Case{29, 48}, Case{41, 186}, Case{92, 105}, Case{99, 114}, Case{104, 72}, Case{24, 24},
                          Case{51, 8}, Case{117, 46}, Case{0, 65}, Case{113, 81}, Case{300, 0}})
        EXPECT_EQ(KeyTableEntry(c.mac), c.engine) << "Mac key " << c.mac;
}

TEST_F(ViewInput, TheLayoutsLetterDecidesLettersAndThePositionDecidesDigits) {
    // On a French layout the key in the A position types "q", and the digit
    // row types "&" unshifted.
    Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'q');
    Key(SDL_KEYDOWN, SDL_SCANCODE_1, '&');
    Key(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, 'm');
    Step();
    // 81 is 'Q', the capital of the layout's letter, while 65 would be the position's 'A'. The
    // digit goes the other way: 49 is '1' although the key types "&".
    EXPECT_TRUE(IO_Key_Pressed(81));
    EXPECT_FALSE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Pressed(49));
    EXPECT_TRUE(IO_Key_Pressed(77));
    // The last key is the one pushed last, 'M', not the highest code.
    EXPECT_EQ(IO_Key_Last_Get(), 77);
}

TEST_F(ViewInput, AModifierGivesEdgesForItsGenericAndItsSidedCode) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    Step();
    // 16 is Shift on either side, 160 the left one and 161 the right one, which must stay
    // untouched.
    EXPECT_TRUE(IO_Key_Pressed(16));
    EXPECT_TRUE(IO_Key_Pressed(160));
    EXPECT_FALSE(IO_Key_Pressed(161));
    // The modifier mask of a release no longer holds the key let go, hence KMOD_NONE.
    Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE);
    Step();
    EXPECT_TRUE(IO_Key_Released(16));
    EXPECT_TRUE(IO_Key_Released(160));
    EXPECT_FALSE(IO_Key_Down(16));
    EXPECT_FALSE(IO_Key_Down(160));
    // The right Control key and the right system key.
    Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RGUI, SDLK_RGUI, KMOD_RCTRL | KMOD_RGUI);
    Step();
    EXPECT_TRUE(IO_Key_Down(17));
    EXPECT_TRUE(IO_Key_Down(163));
    // The right system key is expected under 91, with no separate code checked for its side.
    EXPECT_TRUE(IO_Key_Down(91));
}

TEST_F(ViewInput, TypingThenBackspaceLeavesTheFirstCharacter) {
    Type(SDL_SCANCODE_A, 'a');
    Type(SDL_SCANCODE_B, 'b');
    // No text event goes with it: the key-down alone has to remove the "b".
    Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Step();
    EXPECT_STREQ(IO_String_Get(), "a");
    EXPECT_TRUE(IO_Key_Pressed(8));
    // Backspace shortens the string but leaves the last typed character as it was.
    EXPECT_EQ(IO_Char_Last_Get(), 'b');
}

TEST_F(ViewInput, ArrowsForwardDeleteAndFunctionKeysKeepTheirCodesAndAddNoCharacter) {
    Type(SDL_SCANCODE_A, 'a');
    // sym is 0 for these keys, so their codes can come only from the scancode. In this order they
    // are 37, 38, 46, 116 and 36; the forward delete, 46, must not take the "a" away as Backspace
    // would.
    for (SDL_Scancode s : {SDL_SCANCODE_LEFT, SDL_SCANCODE_UP, SDL_SCANCODE_DELETE, SDL_SCANCODE_F5, SDL_SCANCODE_HOME})
        Key(SDL_KEYDOWN, s, 0);
    Step();
    EXPECT_STREQ(IO_String_Get(), "a");
    for (int key : {37, 38, 46, 116, 36}) EXPECT_TRUE(IO_Key_Pressed(key)) << key;
}

TEST_F(ViewInput, AHeldKeyTypesOnceHoweverLongItRepeats) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a');
    Text("a");
    for (int i = 0; i < 5; ++i) {
        Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0, true);
        // An SDL text event has no repeat flag of its own, so this "a" can be told from a fresh
        // one only by the repeated key-down before it.
        Text("a");
    }
    Step();
    EXPECT_STREQ(IO_String_Get(), "a");
    EXPECT_TRUE(IO_Key_Pressed(65));
    // A step without new events ends the pressed edge, but the key stays down because no key-up
    // has come.
    Step();
    EXPECT_FALSE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Down(65));
}

TEST_F(ViewInput, TypingPastTheCapacityRestartsWithTheLastCharacterKept) {
    // 1022 times 'a' and one 'b' make 1023 characters, which still fit. The 'x' would be the
    // 1024th, so the string starts again from the kept 'b' and becomes "bx", length 2.
    IO_String_Set((std::string(1022, 'a') + "b").c_str());
    Type(SDL_SCANCODE_X, 'x');
    Step();
    EXPECT_STREQ(IO_String_Get(), "bx");
    EXPECT_EQ(g_IO_String_Curr, 2);
}

TEST_F(ViewInput, TextTakesOnlyItsFirstCharacterAndKeepsItsCodePoint) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_E, 'e');
    Text("\xC3\xA9\xC3\xA9");  // "éé" from one key
    Step();
    EXPECT_STREQ(IO_String_Get(), "\xC3\xA9");
    // The bytes C3 A9 decode to (0x03 << 6) | 0x29 = 0xE9, so the last character is a code point
    // and not the first byte, 0xC3.
    EXPECT_EQ(IO_Char_Last_Get(), 0xE9);
}

TEST_F(ViewInput, ARemappedKeyIsStoredUnderItsNewCode) {
    IO_Keymap_Set(65, 66);
    Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a');
    Step();
    EXPECT_TRUE(IO_Key_Pressed(66));
    EXPECT_FALSE(IO_Key_Pressed(65));
    // A code mapped outside the table is dropped, not stored out of bounds.
    IO_Keymap_Set(67, 4000);
    Key(SDL_KEYDOWN, SDL_SCANCODE_C, 'c');
    Step();
    // Still 66 from the step before: the dropped key leaves no trace in the last key either.
    EXPECT_EQ(IO_Key_Last_Get(), 66);
}

TEST_F(ViewInput, ControlWithTheLeftButtonIsTheRightButton) {
    // SDL's mouse button events carry no modifiers, so the Control key has to be set in SDL's
    // global state.
    SDL_SetModState(KMOD_LCTRL);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(g_DoMouseButton, 2);
    // Control is still held at the release, which must clear the bit set by the press, 2, and not
    // leave the right button stuck.
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(g_DoMouseButton, 0);
    SDL_SetModState(KMOD_NONE);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Step();
    EXPECT_EQ(g_DoMouseButton, 1);
    EXPECT_TRUE(IO_Button_Pressed(1, 0));
}

TEST_F(ViewInput, MiddleAndExtraButtonsSetTheirBits) {
    struct Case {
        int sdl, bit, engine;
    };
    // The bit is 1 << (engine - 1): button 3 gives 4 and button 5 gives 16. SDL numbers the middle
    // button 2 and the right one 3, so those two swap places.
    for (const Case& c : {Case{SDL_BUTTON_RIGHT, 2, 2}, Case{SDL_BUTTON_MIDDLE, 4, 3}, Case{SDL_BUTTON_X1, 8, 4},
                          Case{SDL_BUTTON_X2, 16, 5}}) {
        Button(SDL_MOUSEBUTTONDOWN, c.sdl);
        Step();
        EXPECT_EQ(g_DoMouseButton, c.bit) << c.sdl;
        EXPECT_TRUE(IO_Button_Pressed(c.engine, 0)) << c.sdl;
        Button(SDL_MOUSEBUTTONUP, c.sdl);
        Step();
        EXPECT_EQ(g_DoMouseButton, 0) << c.sdl;
        EXPECT_TRUE(IO_Button_Released(c.engine, 0)) << c.sdl;
    }
}

// A click whose press and release both arrive between two steps (a quick
// tap, or a synthetic click) is held for one step and released in the next,
// for every button; it used to leave no trace at all.
TEST_F(ViewInput, AClickBetweenTwoStepsIsPressedInOneStepAndReleasedInTheNext) {
    struct Case {
        int sdl, engine;
    };
    for (const Case& c : {Case{SDL_BUTTON_LEFT, 1}, Case{SDL_BUTTON_RIGHT, 2}, Case{SDL_BUTTON_MIDDLE, 3}}) {
        Button(SDL_MOUSEBUTTONDOWN, c.sdl, 30, 40);
        Button(SDL_MOUSEBUTTONUP, c.sdl, 30, 40);
        Pump();
        g_pGLView->updateEvents();
        // The release has been pumped already, yet the frame's record still shows the press.
        EXPECT_EQ(static_cast<uint32_t>(g_InputEvents[0].state), 0x80000003u) << c.sdl;
        IO_Start_Step();
        EXPECT_TRUE(IO_Button_Pressed(c.engine, 0)) << c.sdl;
        EXPECT_TRUE(IO_Button_Down(c.engine, 0)) << c.sdl;
        EXPECT_FALSE(IO_Button_Released(c.engine, 0)) << c.sdl;
        EXPECT_EQ(IO_Mouse_X(0), 30);
        EXPECT_EQ(IO_Mouse_Y(0), 40);
        g_pGLView->updateEvents();
        EXPECT_EQ(g_InputEvents[0].state, 0) << c.sdl;
        // No new events here: this step delivers the release kept back from the click.
        Step();
        EXPECT_FALSE(IO_Button_Pressed(c.engine, 0)) << c.sdl;
        EXPECT_FALSE(IO_Button_Down(c.engine, 0)) << c.sdl;
        EXPECT_TRUE(IO_Button_Released(c.engine, 0)) << c.sdl;
        // The released edge lasts a single step, which also leaves the button idle for the next
        // case.
        Step();
        EXPECT_FALSE(IO_Button_Released(c.engine, 0)) << c.sdl;
    }
    // Two clicks between the same two steps still make one press.
    for (int i = 0; i < 2; ++i) {
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    }
    Step();
    EXPECT_TRUE(IO_Button_Pressed(1, 0));
    Step();
    EXPECT_TRUE(IO_Button_Released(1, 0));
}

// A field takes the typed text in its step and empties it when a press moves
// the focus: the keys typed before a click and those typed after it must
// reach the steps on their own side of the press, however many of them one
// frame gathers.
TEST_F(ViewInput, KeysAndPressesReachTheStepsInTheOrderTheyCame) {
    struct Taken {
        bool pressed;
        std::string typed;
    };
    // Emptying the string after each step, as a field would, makes typed hold only the text of
    // that one step.
    const auto step = [] {
        Step();
        Taken taken{IO_Button_Pressed(1, 0), IO_String_Get()};
        IO_String_Set("");
        return taken;
    };
    Type(SDL_SCANCODE_A, 'a');
    Type(SDL_SCANCODE_B, 'b');
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    Type(SDL_SCANCODE_C, 'c');
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    Type(SDL_SCANCODE_D, 'd');
    // Everything is queued before the first step, so "ab", click, "c", click, "d" spreads over
    // five steps. The sixth shows that nothing is left over or delivered twice.
    const Taken want[] = {{false, "ab"}, {true, ""}, {false, "c"}, {true, ""}, {false, "d"}, {false, ""}};
    for (const Taken& w : want) {
        const Taken got = step();
        EXPECT_EQ(got.pressed, w.pressed) << w.typed;
        EXPECT_EQ(got.typed, w.typed);
    }
}

// A modal panel reads SDL's events itself: the event held back for the next
// frame is handed to it first, once.
TEST_F(ViewInput, TheEventHeldForTheNextFrameIsHandedOverOnce) {
    // The typed key comes first because it is what makes Pump hold back the press after it.
    Type(SDL_SCANCODE_A, 'a');
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40);
    Pump();
    SDL_Event held{};
    ASSERT_TRUE(DesktopWindow_TakeHeldEvent(&held));
    EXPECT_EQ(held.type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(held.button.x, 30);
    EXPECT_FALSE(DesktopWindow_TakeHeldEvent(&held));
    // Once handed over, the press belongs to the caller and must not turn up in a later step as
    // well.
    Step();
    EXPECT_FALSE(IO_Button_Pressed(1, 0));
}

TEST_F(ViewInput, ThePointerIsInDrawablePixels) {
    // Twice the 400 x 600 frame in each direction, so the point (200, 300) becomes (400, 600).
    g_DeviceWidth = 800;
    g_DeviceHeight = 1200;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 200;
    e.motion.y = 300;
    SDL_PushEvent(&e);
    Step();
    EXPECT_EQ(g_MouseX, 400);
    EXPECT_EQ(g_MouseY, 600);
    EXPECT_EQ(IO_Mouse_X(0), 400);
    EXPECT_EQ(IO_Mouse_Y(0), 600);
}

TEST_F(ViewInput, WheelEventsGiveDeltasAndDirections) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The whole-number x stays 0, so the 0.5 expected below can come only from the precise field.
    // A negative y is a turn towards the user, that is, down.
    e.wheel.preciseX = 0.5f;
    e.wheel.preciseY = -2.0f;
    e.wheel.y = -2;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
    Step();
    EXPECT_TRUE(IO_Wheel_Down(0));
    EXPECT_FALSE(IO_Wheel_Up(0));
    EXPECT_FLOAT_EQ(IO_Wheel_X(0), 0.5f);
    EXPECT_FLOAT_EQ(IO_Wheel_Y(0), -2.0f);
}

TEST_F(ViewInput, TheFramesMouseRecordCarriesTheNewPressOnce) {
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40);
    Pump();
    g_pGLView->updateEvents();
    EXPECT_EQ(static_cast<uint32_t>(g_InputEvents[0].state), 0x80000003u);
    EXPECT_EQ(g_InputEvents[0].x, 30);
    // With no event in between, the low bit is gone and the rest stays: the press is reported as
    // new in one record, then only as held.
    g_pGLView->updateEvents();
    EXPECT_EQ(static_cast<uint32_t>(g_InputEvents[0].state), 0x80000002u);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40);
    Pump();
    g_pGLView->updateEvents();
    EXPECT_EQ(g_InputEvents[0].state, 0);
}

TEST_F(ViewInput, FakeKeysGoThroughTheMapAndClearKeyReleasesOne) {
    IO_Keymap_Set(70, 71);
    FakeKeyDown(70);
    Step();
    EXPECT_TRUE(IO_Key_Pressed(71));
    EXPECT_EQ(IO_Key_Current_Get(), 71);
    // clearkey takes the code after mapping, 71, whereas FakeKeyDown was given 70.
    clearkey(71);
    Step();
    EXPECT_TRUE(IO_Key_Released(71));
    EXPECT_EQ(IO_Key_Current_Get(), 0);
    // Down and up between two steps: pressed (and held) in one, released in the next.
    FakeKeyDown(72);
    FakeKeyUp(72);
    Step();
    EXPECT_TRUE(IO_Key_Pressed(72));
    EXPECT_TRUE(IO_Key_Down(72));
    Step();
    EXPECT_TRUE(IO_Key_Released(72));
}

// Command+Control+F is the desktop's full-screen shortcut: while the game
// does not allow full screen it goes no further; any other chord is a key.
TEST_F(ViewInput, TheFullScreenShortcutIsSwallowedOnlyWhileFullScreenIsNotAllowed) {
    // swallowed is the expected result. Num Lock in the mask makes no difference, but Caps Lock or
    // Shift turns the chord into an ordinary key, as does the 0x80 flag.
    struct Case {
        uint32_t flags;
        uint16_t mod;
        SDL_Keycode sym;
        bool swallowed;
    } cases[] = {
        {0, KMOD_LCTRL | KMOD_LGUI, 'f', true},
        {0, KMOD_RCTRL | KMOD_RGUI | KMOD_NUM, 'f', true},  // device-dependent bits aside
        {0x80, KMOD_LCTRL | KMOD_LGUI, 'f', false},
        {0, KMOD_LCTRL | KMOD_LGUI | KMOD_CAPS, 'f', false},
        {0, KMOD_LCTRL | KMOD_LGUI | KMOD_LSHIFT, 'f', false},
        {0, KMOD_LCTRL, 'f', false},
        {0, KMOD_LCTRL | KMOD_LGUI, 'g', false},
    };
    // The flags are global, so they are put back at the end; the checks in the loop are EXPECTs,
    // which do not leave the test early.
    const uint32_t flags = g_InitialScreenFlags;
    for (const Case& c : cases) {
        g_InitialScreenFlags = c.flags;
        const SDL_Scancode scancode = c.sym == 'f' ? SDL_SCANCODE_F : SDL_SCANCODE_G;
        const int key = c.sym == 'f' ? 70 : 71;
        Key(SDL_KEYDOWN, scancode, c.sym, c.mod);
        Step();
        EXPECT_EQ(IO_Key_Pressed(key), !c.swallowed) << std::hex << c.flags << " " << c.mod;
        // The first step takes the release and the second ends its edge, so each case starts with
        // the key up and a new press can be seen.
        Key(SDL_KEYUP, scancode, c.sym, c.mod);
        Step();
        Step();
    }
    g_InitialScreenFlags = flags;
}

}  // namespace
