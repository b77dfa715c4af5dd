// The platform side of the gamepad slots: chooses the back end once at
// start-up (the gamepad support library when it is installed beside the
// program, else the controller back end), creates and connects the slots,
// feeds them one sample per step and translates the engine's symbolic button
// and axis codes (0x8001 to 0x8014) into slot indices. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Profiles a controller offers.
enum GamepadProfile : int32_t {
    GAMEPAD_PROFILE_NONE = 0,      // no controller, or one with no known layout
    GAMEPAD_PROFILE_STANDARD = 1,  // face buttons, shoulders and d-pad
    GAMEPAD_PROFILE_EXTENDED = 2,  // the same with two sticks and two triggers
};

// One element of a controller: its analogue value (0 to 1) and whether it counts as pressed.
struct GamepadElement {
    float value = 0.0f;
    bool pressed = false;
};

// One attached controller as a controller source sees it. Stick y axes are
// positive upwards; the back end turns them so that down is positive.
struct GamepadController {
    virtual ~GamepadController() = default;

    GamepadProfile profile = GAMEPAD_PROFILE_NONE;
    std::string productCategory;  // the controller's name
    GamepadElement buttonA, buttonB, buttonX, buttonY;
    GamepadElement leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    GamepadElement dpadUp, dpadDown, dpadLeft, dpadRight;
    GamepadElement buttonMenu;  // extended profile's menu button
    bool hasLeftThumbstickButton = false, hasRightThumbstickButton = false, hasButtonOptions = false;
    GamepadElement leftThumbstickButton, rightThumbstickButton, buttonOptions;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    // The device's hats (d-pads reported as one element), each a bit set:
    // up 1, right 2, down 4, left 8; any profile may have them.
    std::vector<int32_t> hats;

    // The player index and pause handler the back end gives a controller;
    // the source calls the handler when the controller's pause is pressed.
    int playerIndex = -1;
    void (*pauseHandler)(GamepadController* controller) = nullptr;
    void Pause() {
        if (pauseHandler) pauseHandler(this);
    }
};

// Where the controller back end finds its controllers: the attached ones in
// the order they were attached (oldest first), refreshed once per step.
class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    // Starts the source's back end ahead of the first poll; Poll starts it
    // when this was not called.
    virtual void Start() {}
    // Takes in attached and removed controllers and their current state.
    virtual void Poll() = 0;
    virtual int ControllerCount() const = 0;
    virtual GamepadController* Controller(int index) = 0;
};

// The source the next GamepadInitM uses (null: SDL's game controllers).
// Tests hand a fake one; the back end owns it until GamepadQuitM.
void Gamepad_SetSource(std::unique_ptr<GamepadSource> source);
// The source in use, or null.
GamepadSource* Gamepad_Source();
// SDL's game controllers as a source.
std::unique_ptr<GamepadSource> Gamepad_CreateSdlSource();

// The support library's path: "<folder of the executable>/../lib/libZuvoGamepad.so".
std::string Gamepad_LibraryPath();
// Tests point the library look-up elsewhere (empty: the path above).
void Gamepad_SetLibraryPath(const std::string& path);

void GamepadInitM();
// Makes SDL's source and starts it ahead of GamepadInitM (which then keeps
// it); nothing when a source is set or the support library is present.
void GamepadStartEarlyM();
void GamepadUpdateM();
void GamepadQuitM();
bool GamepadSupportedM();
void GamepadReportFailureM();
int TranslateGamepadButtonM(int pad, int code);
int TranslateGamepadAxisM(int pad, int code);

// The controller back end's state.
extern bool g_UseGameController;
extern int32_t g_PadType[4];
extern uint8_t g_PausePressed[4];
