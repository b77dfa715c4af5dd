// Back-end choice, the controller back end's per-step sampling and the
// translation of symbolic codes.
#include "runtime/platform/gamepad/GamepadBackend.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/core/support/Console.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/gamepad/Gamepad.h"

// Selects the back end for updating, translating and quitting: true for the controller source
// sampled here, false for the support library.
bool g_UseGameController = false;
// The profile last sampled in each slot. The translation functions read it to tell which controls
// exist.
int32_t g_PadType[4] = {};
// Set by OnPause and consumed by the next sampling of the slot.
uint8_t g_PausePressed[4] = {};

namespace {

constexpr int kSlots = 4;
// The extended layout is the standard one, indices 0 to 20, followed by 21 to 25 for triggers,
// thumbstick buttons and options. The sample arrays are sized for this larger layout.
constexpr int kExtendedButtons = 26;
constexpr int kStandardButtons = 21;
constexpr int kAxes = 4;

// The support library's entry points.
using EntryFn = void (*)();
using TranslateFn = int (*)(int pad, int code);
// Stays all null unless every entry point was found, so callers can test a single pointer before
// using it.
struct Library {
    void* handle = nullptr;
    EntryFn init = nullptr;
    EntryFn quit = nullptr;
    EntryFn update = nullptr;
    TranslateFn translateButton = nullptr;
    TranslateFn translateAxis = nullptr;
};
Library g_library;

std::unique_ptr<GamepadSource> g_source;
std::string g_libraryPath;

// The sample handed to a slot; cleared before each slot is filled, so that a
// control one pad lacks reads 0 rather than what another pad wrote there.
float g_ButtonStates[kExtendedButtons];
float g_AxisStates[kAxes];

void OnPause(GamepadController* controller) {
    const int i = controller->playerIndex;
    // The range check protects the array from a controller whose index lies outside the four
    // slots.
    if (i >= 0 && i < kSlots) g_PausePressed[i] = 1;
}

float Pressed(const GamepadElement& e) { return e.pressed ? 1.0f : 0.0f; }

// Buttons 0 to 20, shared by both profiles.
void ReadStandardButtons(const GamepadController& c, float pause) {
    float* b = g_ButtonStates;
    b[0] = c.buttonA.value;
    b[1] = c.buttonB.value;
    b[2] = c.buttonX.value;
    b[3] = c.buttonY.value;
    b[4] = c.leftShoulder.value;
    b[5] = c.rightShoulder.value;
    // Passed in because the profiles differ: the extended one gives its menu button, the standard
    // one the latched pause press.
    b[6] = pause;
    b[7] = c.dpadUp.value;
    b[8] = c.dpadDown.value;
    b[9] = c.dpadLeft.value;
    b[10] = c.dpadRight.value;
    // The same ten controls again, now as 0 or 1 instead of their values. Symbolic button codes
    // translate to these entries, so 0x8001 reads b[11] rather than b[0].
    b[11] = Pressed(c.buttonA);
    b[12] = Pressed(c.buttonB);
    b[13] = Pressed(c.buttonX);
    b[14] = Pressed(c.buttonY);
    b[15] = Pressed(c.leftShoulder);
    b[16] = Pressed(c.rightShoulder);
    b[17] = Pressed(c.dpadUp);
    b[18] = Pressed(c.dpadDown);
    b[19] = Pressed(c.dpadLeft);
    b[20] = Pressed(c.dpadRight);
}

void ReadExtended(const GamepadController& c) {
    // The menu button stands where older controllers report their pause.
    ReadStandardButtons(c, c.buttonMenu.value);
    float* b = g_ButtonStates;
    b[21] = c.leftTrigger.value;
    b[22] = c.rightTrigger.value;
    // An optional control that is absent keeps the 0 written when the sample was cleared.
    if (c.hasRightThumbstickButton) b[23] = c.rightThumbstickButton.value;
    if (c.hasLeftThumbstickButton) b[24] = c.leftThumbstickButton.value;
    if (c.hasButtonOptions) b[25] = c.buttonOptions.value;
    g_AxisStates[0] = c.leftX;
    // Both vertical axes change sign on the way in: a leftY of 0.7 is stored as -0.7.
    g_AxisStates[1] = -c.leftY;
    g_AxisStates[2] = c.rightX;
    g_AxisStates[3] = -c.rightY;
}

// The description is set before the connection, so it is already in place when the discovered
// event is posted. A slot that is connected keeps its description.
void Connect(KTGamePad* pad, const GamepadController& c, const char* fallback) {
    if (pad->IsConnected()) return;
    pad->SetDeviceId(c.productCategory.empty() ? fallback : c.productCategory.c_str());
    pad->SetConnected(true);
}

// Pairs the source's controllers with the slots by position, then fills and submits one sample per
// slot. Slots past the last controller are disconnected, which posts the lost event and clears
// them.
void UpdateIOSControllers() {
    if (g_source) g_source->Poll();
    const int count = g_source ? g_source->ControllerCount() : 0;
    for (int i = 0; i < kSlots; ++i) {
        KTGamePad* pad = KTGamePad::Slot(i);
        if (!pad) continue;
        // Without a source count is 0, so g_source is not dereferenced here.
        GamepadController* c = i < count ? g_source->Controller(i) : nullptr;
        if (!c) {
            g_PadType[i] = GAMEPAD_PROFILE_NONE;
            if (pad->IsConnected()) {
                pad->SetDeviceId("");
                pad->SetConnected(false);
            }
            continue;
        }
        if (!c->pauseHandler) c->pauseHandler = OnPause;
        // The pause handler reports for the slot the controller is sampled
        // in now, also after an earlier controller went away.
        c->playerIndex = i;
        // The latch is read and cleared together, turning a pause press into button 6 at 1 for a
        // single sample; the next one returns to 0 unless the handler fired again.
        const float pause = g_PausePressed[i] ? 1.0f : 0.0f;
        g_PausePressed[i] = 0;
        std::fill(std::begin(g_ButtonStates), std::end(g_ButtonStates), 0.0f);
        std::fill(std::begin(g_AxisStates), std::end(g_AxisStates), 0.0f);
        switch (c->profile) {
            case GAMEPAD_PROFILE_EXTENDED:
                g_PadType[i] = GAMEPAD_PROFILE_EXTENDED;
                // Counts come before Update, which copies as many elements as the slot currently
                // has. A slot going from standard to extended grows from 21 to 26 buttons here.
                pad->UpdateCounts(kExtendedButtons, kAxes);
                Connect(pad, *c, "iOS Extended Controller");
                ReadExtended(*c);
                pad->Update(g_ButtonStates, g_AxisStates);
                break;
            case GAMEPAD_PROFILE_STANDARD:
                g_PadType[i] = GAMEPAD_PROFILE_STANDARD;
                // This profile has no axes, which is why a null axis array is passed to Update
                // below.
                pad->UpdateCounts(kStandardButtons, 0);
                Connect(pad, *c, "iOS Standard Controller");
                ReadStandardButtons(*c, pause);
                pad->Update(g_ButtonStates, nullptr);
                break;
            default:
                g_PadType[i] = GAMEPAD_PROFILE_NONE;
                // An unknown profile is connected so that scripts can see it, but gets no button
                // or axis sample; its hats are still read below.
                if (!pad->IsConnected()) {
                    pad->SetDeviceId("Unrecognised Controller");
                    pad->SetConnected(true);
                }
                break;
        }
        // Hats are read whatever the profile: a joystick without a known
        // layout is often one whose d-pad is a hat.
        pad->UpdateHats(c->hats.data(), int(c->hats.size()));
    }
}

int TranslateIOSGamepadButton(int pad, int code) {
    // Codes below 0x8000 are already button indices and pass through.
    if (code < 0x8000) return code;
    // Symbolic codes need a known profile. The -1 given otherwise is refused by NamesButton, so
    // such a button reads as not held.
    if (pad < 0 || pad >= kSlots || g_PadType[pad] == GAMEPAD_PROFILE_NONE) return -1;
    const bool extended = g_PadType[pad] == GAMEPAD_PROFILE_EXTENDED;
    switch (code) {
        case 0x8001:
            return 11;
        case 0x8002:
            return 12;
        case 0x8003:
            return 13;
        case 0x8004:
            return 14;
        case 0x8005:
            return 15;
        case 0x8006:
            return 16;
        case 0x8007:
            // The triggers are sampled by the extended profile alone, at indices 21 and 22.
            return extended ? 21 : -1;
        case 0x8008:
            return extended ? 22 : -1;
        case 0x8009:
            // Indices 23 to 25 are returned for the standard profile too. There they lie past its
            // 21 buttons, so NamesButton refuses them and they read 0.
            return 25;
        case 0x800A:
            return 6;
        case 0x800B:
            return 24;
        case 0x800C:
            return 23;
        case 0x800D:
            return 17;
        case 0x800E:
            return 18;
        case 0x800F:
            return 19;
        case 0x8010:
            return 20;
        default:
            return -1;
    }
}

int TranslateIOSGamepadAxis(int pad, int code) {
    if (code < 0x8000) return code;
    if (pad < 0 || pad >= kSlots) return -1;
    // The four codes follow the order of g_AxisStates: 0x8011 gives 0 for leftX and 0x8014 gives 3
    // for rightY. AxisValue reads 0 for the -1 returned otherwise.
    if (code >= 0x8011 && code <= 0x8014 && g_PadType[pad] == GAMEPAD_PROFILE_EXTENDED) return code - 0x8011;
    return -1;
}

// The absence of the library at its path was said (once for each path set).
bool g_toldLibraryAbsent = false;

// Opens the support library with all six entry points; false (and closed)
// when it cannot be opened or lacks one, so that a partial library is never
// half used.
bool OpenLibrary(const std::string& path) {
    // The library is optional: where it is not installed the SDL back end
    // serves, which is said once, on the debug console, and is no error.
    struct stat st {};
    // Only a missing file is treated as not installed. Any other stat failure goes on to dlopen,
    // whose error is then printed.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        if (!g_toldLibraryAbsent)
            dbg_csol.Output("Gamepads: no %s installed, using SDL game controllers\n", path.c_str());
        g_toldLibraryAbsent = true;
        return false;
    }
    // Discards an older pending error, so that the message read below belongs to this dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        // Reading the error also clears it, so the text is kept for both the test and the message.
        const char* error = dlerror();
        if (error)
            rel_csol.Output("Unable to find libZuvoGamepad.so at path %s. Error %s\n", path.c_str(), error);
        else
            rel_csol.Output("Unable to find libZuvoGamepad.so at path %s. No dlerror \n", path.c_str());
        return false;
    }
    // The order is fixed: the indices into entries below rely on it.
    const char* names[] = {
        "EnumerateGamepads",           "ZuvoGamepadInitM",         "ZuvoGamepadQuitM", "ZuvoGamepadUpdateM",
        "ZuvoTranslateGamepadButtonM", "ZuvoTranslateGamepadAxisM"};
    void* entries[6] = {};
    for (int i = 0; i < 6; ++i) {
        entries[i] = dlsym(handle, names[i]);
        if (!entries[i]) {
            rel_csol.Output("libZuvoGamepad.so at path %s has no entry point %s\n", path.c_str(), names[i]);
            dlclose(handle);
            return false;
        }
    }
    // Called once, ahead of init, and not kept in g_library.
    reinterpret_cast<EntryFn>(entries[0])();
    // Stored after all six lookups succeeded; a failed open therefore leaves g_library as
    // GamepadInitM reset it.
    g_library.handle = handle;
    g_library.init = reinterpret_cast<EntryFn>(entries[1]);
    g_library.quit = reinterpret_cast<EntryFn>(entries[2]);
    g_library.update = reinterpret_cast<EntryFn>(entries[3]);
    g_library.translateButton = reinterpret_cast<TranslateFn>(entries[4]);
    g_library.translateAxis = reinterpret_cast<TranslateFn>(entries[5]);
    g_library.init();
    rel_csol.Output("libZuvoGamepad.so found at path %s\n", path.c_str());
    return true;
}

}  // namespace

// Takes ownership and destroys the source held before. One set ahead of GamepadInitM is kept by it
// instead of the SDL source.
void Gamepad_SetSource(std::unique_ptr<GamepadSource> source) { g_source = std::move(source); }
GamepadSource* Gamepad_Source() { return g_source.get(); }

// A path set explicitly wins. Otherwise it is derived from the executable: /games/bin/run gives
// /games/bin/../lib/libZuvoGamepad.so, and a name without a slash counts as lying in the current
// directory.
std::string Gamepad_LibraryPath() {
    if (!g_libraryPath.empty()) return g_libraryPath;
    std::string exe = GetExeName();
    const size_t slash = exe.rfind('/');
    exe = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    return exe + "/../lib/libZuvoGamepad.so";
}

void Gamepad_SetLibraryPath(const std::string& path) {
    // An empty path brings back the derived default.
    g_libraryPath = path;
    g_toldLibraryAbsent = false;
}

void GamepadInitM() {
    // Clears the old entry points first, so that none is called if opening fails.
    g_library = Library{};
    // With the library open, the slot table and the source are not set up here.
    if (OpenLibrary(Gamepad_LibraryPath())) return;
    g_UseGameController = true;
    std::fill(std::begin(g_PadType), std::end(g_PadType), 0);
    std::fill(std::begin(g_PausePressed), std::end(g_PausePressed), uint8_t(0));
    if (!g_source) g_source = Gamepad_CreateSdlSource();
    KTGamePad::SetGamePadCount(kSlots);
    rel_csol.Output("GamepadInitM");
    for (int i = 0; i < kSlots; ++i) {
        // When the table already has four entries SetGamePadCount returns early and the old slots
        // are still there, so they are deleted. In a new table the entries are null and the delete
        // does nothing.
        delete KTGamePad::ms_ppGamePads[i];
        auto* pad = new KTGamePad(kExtendedButtons, kAxes);
        KTGamePad::ms_ppGamePads[i] = pad;
        pad->SetConnected(false);
    }
}

// Starts the SDL source ahead of GamepadInitM, which then finds g_source set and keeps it.
void GamepadStartEarlyM() {
    if (g_source) return;
    // The support library, where it is installed, replaces SDL's source.
    struct stat st {};
    // errno is meaningful only after stat fails, hence the order. Unless the library is clearly
    // missing, the choice is left to GamepadInitM.
    if (stat(Gamepad_LibraryPath().c_str(), &st) == 0 || errno != ENOENT) return;
    g_source = Gamepad_CreateSdlSource();
    g_source->Start();
}

void GamepadUpdateM() {
    if (g_UseGameController)
        UpdateIOSControllers();
    else if (g_library.update)
        g_library.update();
}

void GamepadQuitM() {
    if (g_library.quit && !g_UseGameController) {
        g_library.quit();
        return;
    }
    // The slots are deleted before the table shrinks, because SetGamePadCount frees just the
    // array. No lost events are posted, as deletion bypasses SetConnected.
    for (int i = 0; i < KTGamePad::msGamePadCount; ++i) {
        delete KTGamePad::ms_ppGamePads[i];
        KTGamePad::ms_ppGamePads[i] = nullptr;
    }
    KTGamePad::SetGamePadCount(0);
    rel_csol.Output("GamepadQuitM\n");
    g_source.reset();
    g_UseGameController = false;
}

bool GamepadSupportedM() { return true; }
void GamepadReportFailureM() {}

int TranslateGamepadButtonM(int pad, int code) {
    // Plain indices pass through, so 5 stays 5, while 0x8001 becomes 11 on a pad with a known
    // profile. With neither back end active the code comes back unchanged.
    if (g_UseGameController) return code <= 0x7FFF ? code : TranslateIOSGamepadButton(pad, code);
    return g_library.translateButton ? g_library.translateButton(pad, code) : code;
}

int TranslateGamepadAxisM(int pad, int code) {
    if (g_UseGameController) return code <= 0x7FFF ? code : TranslateIOSGamepadAxis(pad, code);
    return g_library.translateAxis ? g_library.translateAxis(pad, code) : code;
}
