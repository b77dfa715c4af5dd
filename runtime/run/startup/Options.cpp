// Game options.
#include "runtime/run/startup/Options.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"

// Holds the game's option switches and fills them from a chunk of the data file. Option_Init puts
// the window and error switches at their defaults, then Option_Load overwrites options from 64
// flag bits and a table of name and value pairs. Pairs with certain "@@" names set the sleep
// margin, draw colour and version numbers; the others are appended to the constant lists, which
// Option_Quit empties. Some flags land in variables of other layers, so a load reaches beyond the
// options themselves.
bool option_fullscreen = false;
bool option_interpolate = false;
bool option_noborder = false;
bool option_showcursor = true;
bool option_sizeable = false;
bool option_screenkey = true;
bool option_freeze = false;
bool option_writeerrors = false;
bool option_variableerrors = false;
bool option_disablesandbox = false;
uint32_t option_windowcolor = 0xFFFFFF;
bool g_strictJsonHandling = true;
// g_AudioThrowOnError belongs to the sound interface (runtime/audio).
bool g_Allow_Instance_Change = false;
bool g_Legacy_Primitive_Drawing_Behaviour = false;
bool g_UseRawMouseInput = false;
uint32_t g_InitialDrawColor = 0;
int g_GameVersionMajor = 0, g_GameVersionMinor = 0, g_GameVersionBuild = 0, g_GameVersionRevision = 0;
std::vector<std::string> option_const_name;
std::vector<std::string> option_const_val;
int option_const_numb = 0;

void Option_Init() {
    option_fullscreen = false;
    option_interpolate = false;
    option_noborder = false;
    option_showcursor = true;
    option_sizeable = false;
    option_screenkey = true;
    option_freeze = false;
    option_writeerrors = false;
    option_aborterrors = 0;
    option_variableerrors = false;
    option_displayerrors = 1;
    option_windowcolor = 0xFFFFFF;
    Option_Quit();
}

void Option_Quit() {
    option_const_name.clear();
    option_const_val.clear();
    option_const_numb = 0;
}

bool Option_Load(const ChunkView& chunk) {
    // The sign bit marks the new layout: 0x80000000 reads as negative and goes on, while 1 returns
    // here.
    if (static_cast<int32_t>(chunk.Word(0, "options")) >= 0) return true;  // old layout: nothing is set
    if (chunk.Word(1, "options") != 2) return false;
    // Word 3 supplies flags 32 to 63, so bit(36) is bit 4 of that word. It is widened before the
    // shift because shifting a 32-bit value by 32 is undefined.
    const uint64_t flags = uint64_t(chunk.Word(2, "option flags")) | uint64_t(chunk.Word(3, "option flags")) << 32;
    auto bit = [&](int n) { return ((flags >> n) & 1) != 0; };
    // A set g_fInAWindow wins over the chunk's fullscreen flag.
    option_fullscreen = bit(0) && !g_fInAWindow;
    option_interpolate = bit(1);
    option_noborder = bit(3);
    option_showcursor = bit(4);
    option_sizeable = bit(5);
    option_screenkey = bit(9);
    option_freeze = bit(15);
    option_writeerrors = bit(20);
    option_aborterrors = bit(21) ? 1 : 0;
    option_variableerrors = bit(22);
    g_Collision_Compatibility_Mode = bit(27);
    option_disablesandbox = bit(28) && !g_fDoWallpaper;
    g_fCopyOnWriteEnabled = bit(29) ? 1 : 0;
    // Flags 30 to 33 are inverted: a set bit turns the strict or throwing behaviour off.
    g_strictJsonHandling = !bit(30);
    g_strictStringNumberConversion = bit(31) ? 0 : 1;
    g_strictMethodOther = bit(32) ? 0 : 1;
    g_AudioThrowOnError = !bit(33);
    g_Allow_Instance_Change = bit(34);
    g_Legacy_Primitive_Drawing_Behaviour = bit(35);
    // Set both ways: a second game in the same process must not keep the
    // first game's choice.
    g_CoordFixScaleX = g_CoordFixScaleY = g_Legacy_Primitive_Drawing_Behaviour ? 1.0f : 0.0f;
    g_UseRawMouseInput = bit(36);
    option_windowcolor = chunk.Word(5, "window colour");
    GR_Window_Set_Color(option_windowcolor);

    const uint32_t n = chunk.Word(15, "constant count");
    // Sixteen header words take 64 bytes and each constant two words more. The product is taken in
    // 64 bits, since 0x20000000 constants times 8 would wrap to 0 in 32.
    chunk.Require(64, uint64_t(n) * 8, "option constants");
    const DataFileView& f = chunk.file();
    auto name = [&](uint32_t i) { return f.Text(chunk.Word(16 + 2 * i), "constant name"); };
    auto value = [&](uint32_t i) { return f.Text(chunk.Word(17 + 2 * i), "constant value"); };
    auto is = [](const char* a, const char* b) { return a && std::strcmp(a, b) == 0; };
    for (uint32_t i = 0; i < n; ++i) {
        const char* k = name(i);
        const char* v = value(i);
        if (is(k, "@@SleepMargin")) {
            g_SleepMargin = std::atoi(v ? v : "");
        } else if (is(k, "@@DrawColour")) {
            // Base 0 lets the text choose its notation: "0xFF" and "255" both give 255, "010"
            // gives 8, and a missing value gives 0.
            const uint32_t c = static_cast<uint32_t>(std::strtoul(v ? v : "", nullptr, 0));
            Draw_Color = c;
            g_InitialDrawColor = c;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        const char* k = name(i);
        const char* v = value(i);
        if (is(k, "@@VersionMajor")) {
            g_GameVersionMajor = std::atoi(v ? v : "");
        } else if (is(k, "@@VersionMinor")) {
            g_GameVersionMinor = std::atoi(v ? v : "");
        } else if (is(k, "@@VersionBuild")) {
            g_GameVersionBuild = std::atoi(v ? v : "");
        } else if (is(k, "@@VersionRevision")) {
            g_GameVersionRevision = std::atoi(v ? v : "");
        } else if (!is(k, "@@SleepMargin") && !is(k, "@@DrawColour")) {
            // Both lists grow together, with null text stored as an empty string, so one index
            // serves name and value.
            option_const_name.emplace_back(k ? k : "");
            option_const_val.emplace_back(v ? v : "");
        }
    }
    option_const_numb = static_cast<int>(option_const_name.size());
    return true;
}

// A rate below 31 on either side gives 1, which also keeps zero out of the divisions. With a timer
// rate of 60 and Fps 60 the ratio is 1, so the result is 30/60 = 0.5; with Fps 40 the ratio is
// 1.5, so Fps divides instead and gives 30/40 = 0.75.
float Speed_Factor() {
    const int f = static_cast<int>(g_GameTimer.GetFrameRate());
    const int m = Fps;
    if (f < 31 || m < 31) return 1.0f;
    if (static_cast<float>(f) / static_cast<float>(m) < 1.2f) return 30.0f / static_cast<float>(f);
    return 30.0f / static_cast<float>(m);
}
