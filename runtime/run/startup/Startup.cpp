// Start-up phases and shut-down.
#include "runtime/run/startup/Startup.h"

#include "runtime/run/startup/DebuggerLinkHost.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/audio/AudioInterface.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GameEndCollection.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/support/StartupStamps.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/RValue.h"  // g_flagBitPattern
#include "runtime/data/Buffer.h"
#include "runtime/debug/Profiler.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputRecording.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/native/NativeCalls.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/RomDisk.h"
#include "runtime/run/startup/Script.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/RoomList.h"

// Takes the program from launch to a prepared game and back down. Init readies the low layers;
// BeginToEnd then takes two calls, one to load the data file and create the window, one to start
// graphics and input and prepare the game through DoTheWork. g_bGetResolution tells which phase is
// due, and g_GameLoadFailed bars the second after a failed first. Quit takes the subsystems down
// in a fixed order, while RunGame sets up a command line for another game. A language exception
// caught in Init, BeginToEnd, EndOfGame or Quit skips that sequence's remaining steps.
int g_bGetResolution = 1;
bool g_BorderlessFullscreen = false;
// Set by RunGame once g_pCommandLine holds the arguments for the next game.
bool g_ReStart = false;
int64_t g_StartTime = 0;
// Raised by either phase when the game cannot be loaded or prepared.
bool g_GameLoadFailed = false;

namespace {

// The start's skeleton error: the count, the last error and its words.
constexpr size_t kSkeletonErrorTextSize = 1536;

// The built-in data area's entries for the particle textures.
const uint8_t* RomDiskEntry(int index, int32_t* size) {
    *size = RomDisk::Size(index);
    // An index out of range yields a null pointer together with the size 0 stored above.
    return RomDisk::Load(index);
}

// A language exception raised during start-up or shut-down is shown and ends the sequence.
void CatchKTLException(const ZVKTLException& e) {
    rel_csol.Output("%s\n", e.what());
    ShowMessage(e.what());
}

void RunFirstPhase() {
    SetMainThread();
    init_csol.Output("Create Error Form\n");
    // The error form and the job manager are created only when absent, so running this phase again
    // in the same process keeps the existing ones.
    if (!ErrorForm) {
        ErrorForm = new Code_Error();
        ErrorForm->Create();
    }
    if (!g_pJobMan) {
        g_pJobMan = new JobManager();
        g_pJobMan->Init();
        g_pJobMan->Start();
    }
    TextureLoadManager::Init();
    bucketsShouldInit = true;
    InitConsole_BecomeDebug();
    if (!RunnerLoadGame()) {
        g_GameLoadFailed = true;
        // The phase counts as done even though loading failed, so a later BeginToEnd does not
        // repeat it; the failure flag then keeps the second phase from running.
        g_bGetResolution = 0;
        return;
    }
    g_StartTime = static_cast<int64_t>(std::time(nullptr));
    init_csol.Output("Get Resolution\n");
    // A failure here does not end the phase: the window is still created, and the flag takes
    // effect at the next BeginToEnd.
    if (!GetResolution(g_pGameFileBuffer, g_GameFileLength)) g_GameLoadFailed = true;
    StartupStamp(StartupPhase::DataFile);
    // Must come before the window is created, because it may replace the initial width and height
    // passed to CreateDesktopWindow.
    ApplyInitialWindowEnvironment();
    init_csol.Output("Create Window\n");
    CreateDesktopWindow(g_InitialScreenSizeX, g_InitialScreenSizeY);
    StartupStamp(StartupPhase::Window);
    g_bGetResolution = 0;
}

// The skeleton sprites that gave no skeleton were each reported as the data
// file was read; the start raises one error naming how many and the last.
void RaiseSkeletonErrors() {
    if (g_totalSpineErrors <= 0) return;
    char text[kSkeletonErrorTextSize];
    // A long last error is cut to fit: the buffer holds 1535 characters and the terminator.
    std::snprintf(text, sizeof text,
                  "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
                  g_totalSpineErrors, g_lastSpineError);
    // The finished text is passed as an argument, not as the format, since the error's words may
    // contain percent signs.
    ZVError("%s", text);
}

void RunSecondPhase() {
    // A headless start's OpenGL driver is still loading on its thread: the
    // wait starts the back ends that need neither OpenGL nor the game.
    if (g_fHeadless && HeadlessGLContext::DisplayOpening()) Modules_StartEarly();
    init_csol.Output("Init Graphics\n");
    if (!InitGraphics()) return;
    init_csol.Output("IO Init\n");
    // The recording request is handed over ahead of IO_Init, so input starts with the request
    // already in place.
    IO_SetRecordRequest(g_pIO_RecordFileName, g_IO_Record, g_IO_Playback);
    IO_Init();
    init_csol.Output("Process Messages\n");
    ProcessMessages();
    init_csol.Output("Splash!\n");
    DrawSplash();
    init_csol.Output("Start Frame\n");
    init_csol.Output("Part Create Textures\n");
    // Relies on RomDisk::Init having run in Init, as RomDiskEntry finds nothing in an area that
    // was not set.
    Part_CreateTextures(RomDiskEntry);
    init_csol.Output("Debug Init Remote Interface\n");
    init_csol.Output("VM Init\n");
    if (g_fDoWallpaper) {
        init_csol.Output("Wallpaper Network\n");
        Modules_Call(module::kWallpaper, &KestovaModule::init);
    }
    init_csol.Output("Create Load Form\n");
    init_csol.Output("Do The Work\n");
    if (!DoTheWork()) g_GameLoadFailed = true;
    // Raised after DoTheWork because the count and the last error are gathered while the data file
    // is read. It runs even if DoTheWork failed.
    RaiseSkeletonErrors();
}

// Returns false and leaves the value alone when the variable is absent. Text that is not a number
// still counts as present and gives 0.
bool LaunchInt(LaunchVariable variable, int* value) {
    const char* v = LaunchVariables_Get(variable);
    if (!v) return false;
    *value = std::atoi(v);
    return true;
}

}  // namespace

void INITIALIZE_Locale() {
    // glibc has no ".UTF8" locale: the UTF-8 character classes are "C.UTF-8".
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    // Numbers keep the "C" locale so that the C library reads and prints 1.5 with a point; under a
    // locale with a decimal comma, parsing "1.5" would stop at 1. Dates follow the user's
    // environment.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
}

bool Init() {
    try {
        dbg_csol.Create(L"Debug output window", true);
        // Done early because the particle textures of the second phase are read from this area.
        RomDisk::Init(RomDisk_BuiltInArea());
        Timing_Init();
        // Needs the timer started above. Only the low 32 bits of the time are kept.
        g_flagBitPattern = static_cast<uint32_t>(Timing_Time());
        InitFastCRC();
        INITIALIZE_PlatformSpecific();
        Modules_Call(module::kSupportFile, &KestovaModule::init);
        Modules_Call(module::kGraphicsDraw, &KestovaModule::init);
        Modules_Call(module::kCodeConstant, &KestovaModule::init);
        INITIALIZE_Locale();
        Modules_Call(module::kGraphicsWindow, &KestovaModule::init);
        Modules_Call(module::kParticleMain, &KestovaModule::init);
        INITIALIZE_Run_Global();
        INITIALIZE_Time_Main();
        INITIALIZE_Variable_BuiltIn();
        Modules_Call(module::kPath, &KestovaModule::init);
        Modules_Call(module::kScore, &KestovaModule::init);
        INITIALIZE_Main();
        ProcessMessages();
    } catch (const ZVKTLException& e) {
        CatchKTLException(e);
    }
    return true;
}

// The first call finds g_bGetResolution at 1 and runs the first phase, which leaves it at 0; the
// next call therefore goes to the second phase, unless g_GameLoadFailed is set. The test is made
// inside the try block so that an exception from either phase is shown in the same way.
void BeginToEnd() {
    try {
        if (g_bGetResolution == 1)
            RunFirstPhase();
        else if (!g_GameLoadFailed)
            RunSecondPhase();
    } catch (const ZVKTLException& e) {
        CatchKTLException(e);
    }
}

bool DoTheWork() {
    // The seed has a resolution of one second, so two starts within the same second get the same
    // rand sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    InitFastCRC();
    if (!RunnerLoadWad()) {
        dbg_csol.Output("Failed to load the game\n");
        return false;
    }
    // The data file's header gave the debugger port; the wait comes before
    // any game code runs.
    DebuggerLink_Start();
    rel_csol.Output("Variable_Global_Init()\n");
    // The global variables are set up after the data file has been read and before PrepareGame
    // works on the game.
    Variable_Global_Init();
    rel_csol.Output("PrepareGame()\n");
    // False reaches the second phase, which turns it into g_GameLoadFailed; Run_Start and the
    // Preparation stamp are then skipped.
    if (!PrepareGame()) return false;
    rel_csol.Output("Run_Start\n");
    Run_Start();
    StartupStamp(StartupPhase::Preparation);
    Audio_EngineReportStatus();
    return true;
}

void DrawSplash() {
    if (g_fDisableWindow || !ShouldDisplaySplash()) return;
    // Draws frames 0 to 4, handling window messages after each so that the window keeps
    // responding, then passes -1 as a closing call outside the frame range.
    for (int frame = 0; frame < 5; ++frame) {
        DrawLogo(frame);
        ProcessMessages();
    }
    DrawLogo(-1);
}

void InitKTLFunctions() { Modules_RegisterFunctions(); }

void EndOfGame() {
    try {
        IO_Quit();
        g_Profiler.ProfileDump();
    } catch (const ZVKTLException& e) {
        CatchKTLException(e);
    }
}

// The order matters, since later steps remove what earlier ones may still use. Rows are reached by
// name through the module table, and a row without a quit entry is passed over. An exception
// leaves the try block at once, so the steps after the one that threw do not run.
void Quit() {
    g_Profiler.Clean();
    // Its connection lives in the socket table the networking quit empties.
    DebuggerLink_Stop();
    try {
        // Before anything lets the game's objects go.
        Modules_Call(module::kInterpreter, &KestovaModule::quit);
        Modules_Call(module::kGestures, &KestovaModule::quit);
        Modules_Call(module::kZuvo, &KestovaModule::quit);
        Modules_Call(module::kNetworking, &KestovaModule::quit);
        Modules_Call(module::kWallpaper, &KestovaModule::quit);
        Modules_Call(module::kSequenceMain, &KestovaModule::quit);
        Modules_Call(module::kAnimCurves, &KestovaModule::quit);
        Modules_Call(module::kEffects, &KestovaModule::quit);
        Modules_Call(module::kScore, &KestovaModule::quit);
        Modules_Call(module::kCodeConstant, &KestovaModule::quit);
        FINALIZE_Code_Function();
        FINALIZE_Code_Main();
        FINALIZE_Code_Variable();
        Modules_Call(module::kMotionGrid, &KestovaModule::quit);
        FINALIZE_Room_Main();
        FINALIZE_Instance_Class();
        FINALIZE_Run_Main();
        FINALIZE_Object_Lists();
        Modules_Call(module::kParticleMain, &KestovaModule::quit);
        Modules_Call(module::kSpriteClass, &KestovaModule::quit);
        Modules_Call(module::kSpriteMain, &KestovaModule::quit);
        Modules_Call(module::kSupportFile, &KestovaModule::quit);
        Modules_Call(module::kVertexFormats, &KestovaModule::quit);
        Modules_Call(module::kGraphicsDisplay, &KestovaModule::quit);
        Modules_Call(module::kTileset, &KestovaModule::quit);
        // Textures are let go while the graphics device is still up; GR_D3D_End and the device
        // row's quit come further down and must stay after this.
        FINALIZE_Graphics_Texture();
        FINALIZE_Script_Main();
        FINALIZE_Variable_Main();
        Modules_Call(module::kFontMain, &KestovaModule::quit);
        Modules_Call(module::kGraphicsText, &KestovaModule::quit);
        Modules_Call(module::kFunctionFile, &KestovaModule::quit);
        FINALIZE_Timeline_Main();
        FINALIZE_Time_Main();
        FINALIZE_Runner_Form();
        Modules_Call(module::kYoga, &KestovaModule::quit);
        Modules_Call(module::kAudio, &KestovaModule::quit);
        GR_D3D_End();
        Modules_Call(module::kDevice, &KestovaModule::quit);
        FINALIZE_PlatformSpecific();
        // The extensions finished with the game: their libraries can go.
        DLL_Free_All();
        FreeAllBuffers();
        Modules_Call(module::kDataStructures, &KestovaModule::quit);
        FreeAllObjects();
        DoFullGCAtGameEnd();
        FINALIZE_Object_Main();
        // Collects a second time so that whatever FINALIZE_Object_Main lets go is also gathered
        // before ResetGC.
        DoFullGCAtGameEnd();
        ResetGC();
        // Empties the constant lists. Option_Load appends to them, so without this a second game
        // in the same process would also see the first one's constants.
        Option_Quit();
        CLangMan::Clear();
        GameData_Reset();
    } catch (const ZVKTLException& e) {
        CatchKTLException(e);
    }
}

// Consumes g_pExitGame_CMD: the name is copied before its memory is freed and the pointer is
// cleared, so a second call does nothing. With no name set, the command line and g_ReStart are
// left as they were.
void RunGame() {
    if (!g_pExitGame_CMD) return;
    const std::string name = g_pExitGame_CMD;
    MemoryManager::Free(g_pExitGame_CMD);
    g_pExitGame_CMD = nullptr;
    // A quote in the name would end the quoted argument and inject options.
    if (name.find('"') != std::string::npos) {
        dbg_csol.Output("Refusing to run the exit game %s: its name holds a double quote\n", name.c_str());
        return;
    }
    const std::string line = "-game \"" + name + "\"";
    MemoryManager::Free(g_pCommandLine);
    // One byte more than the text is allocated, and the copy below includes the terminator. For
    // the name next.win the line has 16 characters and takes 17 bytes.
    g_pCommandLine = static_cast<char*>(MemoryManager::Alloc(line.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(g_pCommandLine, line.c_str(), line.size() + 1);
    g_ReStart = true;
}

namespace {
// Handlers in order of registration, without null entries or duplicates, as
// SetDebugMode_AddHandler filters both out.
std::vector<DebugModeHandler> g_debugModeHandlers;
}  // namespace

// The flag changes before the handlers run, so a handler that reads g_DebugMode sees the new
// value. Handlers are called even if the mode stays the same. A handler must not register another
// one from inside the call, because growing the vector invalidates the iterators of this loop.
void SetDebugMode(bool on) {
    g_DebugMode = on;
    for (DebugModeHandler handler : g_debugModeHandlers) handler(on);
}

// A new handler is not told the current mode; it first hears of it at the next SetDebugMode.
void SetDebugMode_AddHandler(DebugModeHandler handler) {
    if (!handler) return;
    for (DebugModeHandler h : g_debugModeHandlers)
        if (h == handler) return;
    g_debugModeHandlers.push_back(handler);
}

void MMErrorHandler(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // The message is cut at 1023 characters, and vsnprintf terminates it even then.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    ZVErrorC(buffer);
}

// Applies window settings left in the launch variables, then forgets them so that they affect one
// start only. An absent variable leaves the matching setting as it was.
void ApplyInitialWindowEnvironment() {
    int width = 0, height = 0;
    const bool haveWidth = LaunchInt(LaunchVariable::kWindowWidth, &width);
    const bool haveHeight = LaunchInt(LaunchVariable::kWindowHeight, &height);
    // The size is replaced only as a pair: a width without a height would mix two sizes, so it is
    // ignored.
    if (haveWidth && haveHeight) {
        g_InitialScreenSizeX = width;
        g_InitialScreenSizeY = height;
    }
    LaunchVariables_Forget(LaunchVariable::kWindowWidth);
    LaunchVariables_Forget(LaunchVariable::kWindowHeight);
    int borderless = 0;
    // Read before the fullscreen variable, because the warning below depends on whether the window
    // is borderless.
    if (LaunchInt(LaunchVariable::kWindowBorderless, &borderless)) g_BorderlessFullscreen = borderless != 0;
    int fullscreen = 0;
    if (LaunchInt(LaunchVariable::kWindowFullScreen, &fullscreen)) {
        if (fullscreen != 0) {
            if (!g_BorderlessFullscreen)
                dbg_csol.Output(
                    "WARNING: Attempting to restore non-borderless fullscreen after game_change(), this probably "
                    "won't work.\n");
            // Bit 0 of the flags and wind_fullscreen are changed together to stay in agreement.
            // Flags of 4 become 5 here, and 5 goes back to 4 in the other branch, with the
            // remaining bits kept.
            g_InitialScreenFlags |= 1;
            wind_fullscreen = true;
        } else {
            g_InitialScreenFlags &= ~1u;
            wind_fullscreen = false;
        }
    }
    LaunchVariables_Forget(LaunchVariable::kWindowFullScreen);
    LaunchVariables_Forget(LaunchVariable::kWindowBorderless);
}
