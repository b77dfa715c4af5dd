// The engine-drawn performance overlay. It frames every drawn scene
// (BeginFrame/EndFrame), keeps the frame's coloured timing blocks (block 0,
// "Total", spans the scene), derives the frame-rate statistics, and offers a
// small toolkit drawn straight into the vertex batch: the debug drawing pass
// (screen pixels, every changed state given back), a bitmap-font printer,
// bar displays of the timing blocks and of memory use, and a version banner.
//
// Invariants: at most kMaxTimingBlocks blocks a frame and kMaxTimingDepth open
// at once (further pushes are ignored, their pops close the innermost open
// block); passes do not nest and EndDebugDraw without an open pass does
// nothing; nothing is allocated per frame. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/graphics/DrawSetup.h"

// One timing block; the label is the caller's (not copied).
struct TimingBlock {
    int64_t start;
    int64_t end;
    uint32_t colour;
    const char* label;
};

constexpr int kMaxTimingBlocks = 1024;
constexpr int kMaxTimingDepth = 20;
constexpr int kPerfFormatBuffer = 2048;  // longer format results are cut here

// Display bits of ms_DisplayFlags and ms_MinimisedFlags.
constexpr uint32_t kPerfOverlayShown = 0x40000000u;
constexpr uint32_t kPerfFPSWindow = 2;
constexpr uint32_t kPerfLogWindow = 4;
constexpr uint32_t kPerfAudioWindow = 16;
constexpr uint32_t kPerfTextureGroupWindow = 128;
constexpr uint32_t kPerfDebugViewWindow = 256;
constexpr uint32_t kPerfMemoryWindow = 512;
constexpr uint32_t kPerfTextureWindow = 1024;
constexpr uint32_t kPerfFlexPanelWindow = 4096;

// The x of oprintf_wrap that centres each line.
constexpr int kPerfCentreX = int(0x81234567u);

// What the banner and the memory bars show of the game; the run layer, which
// knows them, hands them over.
struct PerfGameInfo {
    uint64_t dataFileBytes = 0;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionRevision = 0;
    int versionBuild = 0;
};

struct GraphicsPerf {
    // Overlay flags (the command line and the options file set them).
    static uint32_t ms_DisplayFlags;
    static uint32_t ms_MinimisedFlags;
    // The overlay's scale and opacity, and its gamepad navigation.
    static float ms_frameScale;
    static float ms_debugAlpha;
    static bool ms_debugGamepadEnable;
    static int32_t ms_debugGamepadIndex;
    // How long the last flip took, in microseconds (kept by the drawing
    // layer); added to the frame time for the statistics.
    static inline int64_t& ms_TimingOverflow = g_FlipDuration;
    // Whether, in the overlay's last pass, the mouse was over one of its
    // windows and whether it took the keyboard (the pass sets them; the
    // application then leaves that input alone).
    static bool ms_mouseOverOverlay;
    static bool ms_keyboardUsedByOverlay;
    static bool IsMouseOverDebugOverlay() { return (ms_DisplayFlags & kPerfOverlayShown) && ms_mouseOverOverlay; }
    static bool IsKeyboardDebugOverlay() { return (ms_DisplayFlags & kPerfOverlayShown) && ms_keyboardUsedByOverlay; }

    // Frame timing and statistics.
    static int64_t ms_Time;      // the frame's BeginFrame
    static float ms_Resolution;  // microseconds the full width of a bar display stands for
    static int32_t ms_frameCount;
    static int32_t ms_minFPS, ms_maxFPS, ms_avgFPS;  // kept once 101 frames have ended
    static float ms_curRoomFPS;                      // of the last frame
    static float ms_heightFont;                      // line height of the font
    static PerfGameInfo ms_gameInfo;

    static void Init();
    static void Quit() {}
    // Brackets a drawn scene: blocks reset, "Total" open ... statistics, the
    // debug-draw state left clean.
    static void BeginFrame();
    static void EndFrame();
    static void Push(uint32_t colour, const char* label);
    static void Pop();
    // The frame's blocks and the open depth, for the frame-rate displays.
    static int BlockCount();
    static const TimingBlock& Block(int index);
    static int Depth();
    static bool FrameBegun();

    // Opens a drawing pass in screen pixels: render states saved, cull, depth
    // test, lighting and fog off, blending on, view and projection set for the
    // device's size (near 1, far 32000), world identity, the font bound (once
    // it is made: the first print or SetDebugFont makes it).
    static void BeginDebugDraw();
    // Closes it: the stage texture unbound, the states, view and projection
    // restored.
    static void EndDebugDraw();
    // True between the two.
    static bool InDebugDraw();
    // Binds the font's texture on the default stage (making it when needed).
    static void SetDebugFont();

    // The printer: characters 32 to 136 of the font (others advance as a
    // space, a tab moves to the next multiple of 64); the width drawn.
    static int Print(float x, float y, float sx, float sy, uint32_t colour, const char* text, int limit);
    static int strwidth(const char* text, int limit);
    static void printf(float x, float y, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void cprintf(float y, float span, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Outlined text; the width plus 2 (0 for a null format).
    static int oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // Centred across the device by the width of the format text as written.
    static void coprintf(float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Wrapped to the device's width less 4; the width of the last line.
    static int oprintf_wrap(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // The same for a format stored scrambled with kPerfScrambleByte.
    static int oprintf_wrap_decode(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...);

    // Bars of the timing blocks and of memory, and the banner.
    static void BuildPerfDisplay();
    static void DisplayFPS(float fps);
    static void GenerateMemoryPerf();
    static void AddMemoryBar(int bytes, uint32_t colour, void* vertices);
    static void RenderRectangle(float x, float y, float w, float h, uint32_t colour);
    static void DisplayVersionInfo();
    static void DisplayTexGroup() {}
    static void HandleInput() {}
    static void DisplayXBGameChat() {}
    static void DisplayAudioSync() {}
    static void DisplayConsole() {}
    static void DisplayAudio() {}

    // Back to the state at program start (tests).
    static void ResetForTest();
};

// Six vertices of a bar from x0 to x1 on y 10 to 20 (the timing bar's row).
void AddPerfBar(void* vertices, float x0, float x1, uint32_t colour);

// The byte texts for oprintf_wrap_decode are stored combined with.
constexpr uint8_t kPerfScrambleByte = 0x5A;
