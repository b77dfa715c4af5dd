/*
 * Times drawn scenes in microseconds, turns the times into frame-rate figures and draws text and
 * bars through the shared vertex batch. BeginFrame clears the block table and opens block 0, Push
 * and Pop add nested blocks, and EndFrame closes the scene and updates the statistics. The table
 * outlives EndFrame, so bar displays can read it until the next BeginFrame. The formatting
 * printers all end in Print, which turns characters into textured quads. Pixel coordinates rely on
 * the projection that BeginDebugDraw sets and EndDebugDraw takes back, using one shared record of
 * saved state.
 */
#include "runtime/debug/GraphicsPerf.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugFont.h"
#include "runtime/debug/overlay/OverlayBackends.h"
#include "runtime/graphics/BatchVertices.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/window/WindowSize.h"

uint32_t GraphicsPerf::ms_DisplayFlags = 0;
float GraphicsPerf::ms_frameScale = 1.0f;
float GraphicsPerf::ms_debugAlpha = 0.8f;
bool GraphicsPerf::ms_debugGamepadEnable = false;
int32_t GraphicsPerf::ms_debugGamepadIndex = -1;
uint32_t GraphicsPerf::ms_MinimisedFlags = 0;
bool GraphicsPerf::ms_mouseOverOverlay = false;
bool GraphicsPerf::ms_keyboardUsedByOverlay = false;
int64_t GraphicsPerf::ms_Time = 0;
float GraphicsPerf::ms_Resolution = 66666.664f;
int32_t GraphicsPerf::ms_frameCount = 0;
// The extremes start reversed, so the first recorded rate replaces both. The minimum integer is
// written as a subtraction because 2147483648 does not fit an int literal.
int32_t GraphicsPerf::ms_minFPS = 2147483647;
int32_t GraphicsPerf::ms_maxFPS = -2147483647 - 1;
int32_t GraphicsPerf::ms_avgFPS = 30;
float GraphicsPerf::ms_curRoomFPS = 0.0f;
float GraphicsPerf::ms_heightFont = 14.0f;
PerfGameInfo GraphicsPerf::ms_gameInfo;

namespace {

constexpr float kNear = 1.0f;
constexpr float kFar = 32000.0f;
constexpr float kEyeDepth = 16000.0f;
constexpr uint32_t kCullNone = 0;

// What EndDebugDraw needs to undo a pass. There is a single record, so a second BeginDebugDraw
// must not overwrite it; `open` guards against that.
struct SavedPass {
    bool open = false;
    uint32_t zEnable = 0, cullMode = 0, lighting = 0, fog = 0;
    float view[16] = {};
    float projection[16] = {};
    bool projIsOrtho = false;
    float projNear = 0, projFar = 0;
};
SavedPass g_pass;

// The frame's timing blocks.
TimingBlock TimingData[kMaxTimingBlocks];
// Indices into TimingData of the blocks still open, outermost first. SP is how many are open, so
// the innermost is at SP - 1.
int TimingStack[kMaxTimingDepth];
int SP = 0;
int g_PerfCurrentBlock = 0;
// True from BeginFrame to the end of EndFrame. Push and EndFrame begin a frame themselves when it
// is false.
bool g_BeginPerf = false;
// Pushes refused (the block table or the stack full) whose pops are still to come.
int g_refusedPushes = 0;

constexpr uint32_t kTotalColour = 0xff000080;
constexpr int kStatisticsAfterFrames = 100;
constexpr float kMicrosPerSecond = 1000000.0f;
// Four sixtieths of a second in microseconds: the full width of the timing bar spans four frames
// at 60 a second, and each quarter of it one.
constexpr float kBarResolution = 66666.664f;

// The font's texture slot (-1: not made yet).
int g_fontSlot = -1;
constexpr int kAtSign = '@';
constexpr int kTabStop = 64;
constexpr float kTextDepth = 0.7f;
constexpr int kPrintChunk = 256;  // characters reserved at a time

// Bars.
constexpr float kBarDepth = 0.5f;
// The debug pass turns the depth test off, so there the drawing order, not these depths, decides
// what lies on top.
constexpr float kTickDepth = 0.4f;
constexpr float kPerfBarTop = 10.0f, kPerfBarBottom = 20.0f;
constexpr float kTickTop = 8.0f;
constexpr float kMemoryBarTop = 30.0f, kMemoryBarBottom = 40.0f;
constexpr int kTicks = 5;
constexpr int64_t kInitialMaxMemory = 25165824;
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kBlack = 0xff000000;
// The bytes that the full width of the memory bar stands for. It grows by tripling and stays grown
// between calls; only ResetForTest lowers it.
int64_t g_MaxMemory = kInitialMaxMemory;
float g_LastBarEdge = 0.0f;
int g_MemoryPrims = 0;

// Banner.
constexpr uint32_t kBannerColour = 0xc0000000;
constexpr float kBannerHeight = 100.0f;
constexpr int kRunnerYear = 2024;
constexpr const char* kRunnerRevision = "r32908";

constexpr int kPerfVertexFormat = 24;

// The font's texture; made on first use when `make` (a game that never
// prints debug text keeps its texture slots as they were).
Texture* FontTexture(bool make = true) {
    // The slot is looked up again on each call instead of keeping a texture pointer, so a font
    // texture that has since gone is noticed and can be made anew.
    if (g_fontSlot >= 0 && GR_Texture_Exists(g_fontSlot, false, false, false, false)) {
        RTexture* slot = GR_Texture_Get(g_fontSlot, false, false, false, false);
        if (slot && slot->pTexture) return slot->pTexture;
    }
    if (!make || g_GraphicsInitialised != 1) return nullptr;
    g_fontSlot = GR_Texture_Create_Bytes(kDebugFontSheetWidth, kDebugFontSheetHeight, kDebugFontAlpha);
    if (g_fontSlot < 0) return nullptr;
    RTexture* slot = GR_Texture_Get(g_fontSlot, false, false, false, false);
    return slot ? slot->pTexture : nullptr;
}

// Bars and rectangles are drawn with the solid white texture so that the vertex colour shows
// unchanged. The result is null while that texture does not exist.
Texture* Untextured() { return g_SolidWhiteTexturePtr ? g_SolidWhiteTexturePtr->pTexture : nullptr; }

const DebugGlyph* Glyph(unsigned char c) {
    if (c < kDebugFontFirstCode || c > kDebugFontLastCode) return nullptr;
    return &GeneralFontTable[c - kDebugFontFirstCode];
}
// The advance of a character: its width, or a space's for one outside the font.
int Advance(unsigned char c) {
    const DebugGlyph* g = Glyph(c);
    return g ? g->width : GeneralFontTable[0].width;
}

// The height of '@' plus two pixels of spacing stands for every line, whatever characters the line
// holds.
int LineHeight() { return GeneralFontTable[kAtSign - kDebugFontFirstCode].height + 2; }

// Formats into buf (kPerfFormatBuffer characters are kept); the length kept.
int FormatV(char (&buf)[kPerfFormatBuffer + 1], const char* format, va_list args) {
    // vsnprintf returns the length the full result would have had, not what it stored. A
    // 3000-character result is therefore cut to 2048 characters plus the terminator, and 2048 is
    // returned. A negative value means formatting failed and gives an empty string.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return n < kPerfFormatBuffer ? n : kPerfFormatBuffer;
}

void Quad(TexturedVertex* v, float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0, float v0,
          float u1, float v1) {
    // (top-left, top-right, bottom-right) and (bottom-right, bottom-left, top-left)
    v[0] = {x0, y0, z, colour, u0, v0};
    v[1] = {x1, y0, z, colour, u1, v0};
    v[2] = {x1, y1, z, colour, u1, v1};
    v[3] = {x1, y1, z, colour, u1, v1};
    v[4] = {x0, y1, z, colour, u0, v1};
    v[5] = {x0, y0, z, colour, u0, v0};
}

float DisplayWidth() { return float(g_DeviceWidth); }

// Draws the text four times in the outline colour, one pixel off along each diagonal, then once on
// top in its own colour. The added 2 covers the outline's pixel on either side.
int OutlinedPrint(float x, float y, uint32_t outline, uint32_t colour, const char* text) {
    GraphicsPerf::Print(x - 1, y - 1, 1, 1, outline, text, -1);
    GraphicsPerf::Print(x + 1, y - 1, 1, 1, outline, text, -1);
    GraphicsPerf::Print(x - 1, y + 1, 1, 1, outline, text, -1);
    GraphicsPerf::Print(x + 1, y + 1, 1, 1, outline, text, -1);
    return GraphicsPerf::Print(x, y, 1, 1, colour, text, -1) + 2;
}

// Splits the text into lines no wider than the limit and prints each one below the last. Every
// turn of the outer loop starts on a character that is neither space nor newline and ends past it,
// so the loop must finish. Newlines end a line, but a run of them is skipped as one, so blank
// lines take no height.
int WrapPrint(int x, int y, uint32_t outline, uint32_t colour, const char* text) {
    if (!text[0]) return 0;
    const int limit = g_DeviceWidth - 4;
    if (g_DeviceWidth < 4) return 0;
    int lastWidth = 0;
    size_t pos = 0;
    while (text[pos]) {
        while (text[pos] == ' ' || text[pos] == '\n') ++pos;
        if (!text[pos]) break;
        const size_t start = pos;
        size_t end = start, i = start, breakAt = 0;
        int width = 0, lineWidth = 0, breakWidth = 0;
        bool haveBreak = false;
        // Measures one line. With characters 8 wide and a limit of 40, "abc defg" records a break
        // at the space with width 24, reaches 40 after the 'd', and overflows at the 'e'. The line
        // falls back to "abc", 24 wide, and the next one starts at "defg".
        for (;;) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == 0 || c == '\n') {
                end = i;
                lineWidth = width;
                break;
            }
            const int advance = Advance(c);
            if (width + advance > limit) {
                if (c == ' ') {
                    end = i;
                    lineWidth = width;
                } else if (haveBreak) {
                    end = breakAt;
                    lineWidth = breakWidth;
                } else if (i > start) {
                    // A word wider than the line is broken at the line's end.
                    end = i;
                    lineWidth = width;
                } else {
                    // One character alone is wider than the line. It is taken anyway, since an
                    // empty line would leave pos where it was and loop forever.
                    end = i + 1;
                    lineWidth = advance;
                }
                break;
            }
            // Only the first space of a run is a break, so the recorded width holds no trailing
            // spaces and centring stays true.
            if (c == ' ' && i > start && text[i - 1] != ' ') {
                haveBreak = true;
                breakAt = i;
                breakWidth = width;
            }
            width += advance;
            ++i;
        }
        const int count = int(end - start);
        // kPerfCentreX is a marker, not a position: it asks for each line to be centred by its own
        // width.
        const int lineX = x == kPerfCentreX ? (limit - lineWidth) / 2 : x;
        const char* line = text + start;
        if (outline != 0) {
            GraphicsPerf::Print(float(lineX - 1), float(y), 1, 1, outline, line, count);
            GraphicsPerf::Print(float(lineX + 1), float(y), 1, 1, outline, line, count);
            GraphicsPerf::Print(float(lineX), float(y - 1), 1, 1, outline, line, count);
            GraphicsPerf::Print(float(lineX), float(y + 2), 1, 1, outline, line, count);
        }
        GraphicsPerf::Print(float(lineX), float(y), 1, 1, colour, line, count);
        y += LineHeight();
        lastWidth = lineWidth;
        pos = end;
    }
    return lastWidth;
}

}  // namespace

void GraphicsPerf::BeginDebugDraw() {
    if (g_pass.open) return;
    // Vertices already queued belong to the caller's states and matrices, so they must be drawn
    // before any of these change.
    Graphics::Flush();
    g_States.SaveStates();
    g_pass.open = true;
    g_pass.zEnable = g_States.GetRenderState(eRS_ZEnable);
    g_pass.cullMode = g_States.GetRenderState(eRS_CullMode);
    g_pass.lighting = g_States.GetRenderState(eRS_Lighting);
    g_pass.fog = g_States.GetRenderState(eRS_FogEnable);
    Graphics::GetMatrix(MATRIX_VIEW, g_pass.view);
    Graphics::GetMatrix(MATRIX_PROJECTION, g_pass.projection);
    g_pass.projIsOrtho = g_ProjIsOrtho;
    g_pass.projNear = g_ProjNear;
    g_pass.projFar = g_ProjFar;

    const int w = g_DeviceWidth, h = g_DeviceHeight;
    const float fw = float(w), fh = float(h);
    zvMatrix view, projection, world;
    view.SetIdentity();
    // Pixel centres land on whole screen coordinates.
    view.m[12] = -float(w / 2) - (w ? 1.0f / fw : 0.0f);
    view.m[13] = -float(h / 2) + (h ? 1.0f / fh : 0.0f);
    // Puts flat geometry midway between the near and far planes, so small z values such as the
    // text's 0.7 land near 16000 and are not clipped.
    view.m[14] = kEyeDepth;
    // The negative height turns the y axis over, so y grows downwards from the top of the screen.
    zvMatrix::OrthoLH(&projection, fw, -fh, kNear, kFar);
    world.SetIdentity();
    Graphics::SetMatrices(world.m, view.m, projection.m);
    g_ProjIsOrtho = true;
    g_ProjNear = kNear;
    g_ProjFar = kFar;
    g_States.SetRenderState(eRS_CullMode, kCullNone);
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_FogEnable, 0);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    // Only binds a font that already exists. EndFrame opens a pass every frame, so making the font
    // here would take a texture slot in games that print nothing.
    g_States.SetTexture(g_DefaultTextureStage, FontTexture(false));
}

void GraphicsPerf::EndDebugDraw() {
    if (!g_pass.open) return;
    // The pass's own vertices must be drawn while its states and projection still hold.
    Graphics::Flush();
    g_States.SetTexture(0, nullptr);
    g_States.SetRenderState(eRS_CullMode, g_pass.cullMode);
    g_States.SetRenderState(eRS_ZEnable, g_pass.zEnable);
    g_States.SetRenderState(eRS_Lighting, g_pass.lighting);
    g_States.SetRenderState(eRS_FogEnable, g_pass.fog);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    // No world matrix is handed back, because BeginDebugDraw did not record one; it leaves the
    // identity in place.
    Graphics::SetMatrices(nullptr, g_pass.view, g_pass.projection);
    g_ProjIsOrtho = g_pass.projIsOrtho;
    g_ProjNear = g_pass.projNear;
    g_ProjFar = g_pass.projFar;
    g_States.RestoreStates(false);
    g_pass.open = false;
}

bool GraphicsPerf::InDebugDraw() { return g_pass.open; }

void GraphicsPerf::SetDebugFont() { g_States.SetTexture(g_DefaultTextureStage, FontTexture()); }

void GraphicsPerf::Init() {
    ms_Resolution = kBarResolution;
    SP = 0;
    g_refusedPushes = 0;
    g_BeginPerf = false;
    ms_heightFont = float(LineHeight());
}

void GraphicsPerf::BeginFrame() {
    SP = 0;
    g_refusedPushes = 0;
    // Must be set before the Push below: Push calls BeginFrame whenever the flag is false, and the
    // two would call each other without end.
    g_BeginPerf = true;
    // Read before "Total" is pushed, so that block starts are measured from a moment no later than
    // the first block.
    ms_Time = Timing_Time();
    g_PerfCurrentBlock = 0;
    g_numTextureSwaps = 0;
    g_numVertexBatches = 0;
    Push(kTotalColour, "Total");
    ImGui_DoInit();
    Overlay_BeginFrame();
}

void GraphicsPerf::Push(uint32_t colour, const char* label) {
    if (!g_BeginPerf) BeginFrame();
    // Once either table is full, refused pushes are always the innermost ones: a full block table
    // stays full until the next frame, and a full stack cannot shrink while Pop is still using up
    // refusals. That is why a plain count is enough to match them.
    if (g_PerfCurrentBlock >= kMaxTimingBlocks || SP >= kMaxTimingDepth) {
        ++g_refusedPushes;
        return;
    }
    const int index = g_PerfCurrentBlock++;
    TimingBlock& block = TimingData[index];
    block.start = Timing_Time();
    // A block still open has equal start and end, so it draws as a bar of no width rather than
    // with an end left from an earlier frame.
    block.end = block.start;
    block.colour = colour;
    block.label = label;
    TimingStack[SP++] = index;
}

void GraphicsPerf::Pop() {
    // The pop of a refused push closes nothing: the block it would close is
    // still open for its own pop. (Only a refusal made while blocks were open
    // can be matched this way; the stack never loses a block to it.)
    if (g_refusedPushes > 0) {
        --g_refusedPushes;
        return;
    }
    if (SP <= 0) return;
    TimingData[TimingStack[--SP]].end = Timing_Time();
}

int GraphicsPerf::BlockCount() { return g_PerfCurrentBlock; }
// The index is not checked; it must be from 0 to BlockCount() - 1.
const TimingBlock& GraphicsPerf::Block(int index) { return TimingData[index]; }
int GraphicsPerf::Depth() { return SP; }
bool GraphicsPerf::FrameBegun() { return g_BeginPerf; }

void GraphicsPerf::EndFrame() {
    if (!g_BeginPerf) BeginFrame();
    // Closes the innermost open block only. With pushes and pops balanced that is "Total", block
    // 0, whose length is the frame time used below.
    if (SP > 0) TimingData[TimingStack[SP - 1]].end = Timing_Time();
    SP = 0;
    g_refusedPushes = 0;
    const int64_t frameTime = TimingData[0].end - TimingData[0].start;
    // Skips the first frames, whose times would spoil the extremes. The count is raised only
    // afterwards, so the first rate is recorded by the 102nd EndFrame.
    if (ms_frameCount > kStatisticsAfterFrames) {
        const int64_t measured = frameTime + ms_TimingOverflow;
        // A frame measured as taking no time has no rate to record.
        if (measured > 0) {
            // The rate is cut to a whole number: 16667 microseconds give 59. The average is halved
            // with each new rate, so from 30 it moves to (59 + 30) / 2 = 44 and follows recent
            // frames closely.
            const int fps = int(kMicrosPerSecond / float(measured));
            if (fps < ms_minFPS) ms_minFPS = fps;
            if (fps > ms_maxFPS) ms_maxFPS = fps;
            ms_avgFPS = (fps + ms_avgFPS) / 2;
        }
    }
    ++ms_frameCount;
    ms_curRoomFPS = frameTime > 0 ? kMicrosPerSecond / float(frameTime) : 0.0f;
    if (g_GraphicsInitialised == 1) {
        // An empty pass still flushes what is queued. If drawing code left a pass open, the first
        // call does nothing and the second closes it.
        BeginDebugDraw();
        EndDebugDraw();
    }
    Overlay_EndFrame();
    g_BeginPerf = false;
}

// Lays the characters out from a pen at whole pixels, reserving six vertices for each character of
// a chunk. A negative limit prints the whole text. If no vertices are given the pen still moves,
// so the returned width does not depend on drawing.
int GraphicsPerf::Print(float x, float y, float sx, float sy, uint32_t colour, const char* text, int limit) {
    if (!text) return 0;
    const size_t length = std::strlen(text);
    const int count = limit < 0 ? int(length) : int(std::min(length, size_t(limit)));
    float pen = std::trunc(x);
    const float top = std::trunc(y);
    Texture* font = FontTexture();
    for (int at = 0; at < count; at += kPrintChunk) {
        const int n = std::min(kPrintChunk, count - at);
        auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, font, kPerfVertexFormat, n * 6));
        int drawn = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[at + i]);
            if (c == '\t') {
                // Rounds up to a multiple of 64 in screen coordinates, not relative to x. A pen at
                // 10 moves to 64; one already at 64 stays, as (64 + 63) / 64 is cut to 1.
                pen = std::trunc((pen + (kTabStop - 1)) / kTabStop) * kTabStop;
                continue;
            }
            const DebugGlyph* g = c == ' ' ? nullptr : Glyph(c);
            if (!g) {
                pen += float(GeneralFontTable[0].width) * sx;
                continue;
            }
            const float w = float(g->width) * sx, h = float(g->height) * sy;
            if (v) {
                const float u0 = float(g->u) / kDebugFontSheetWidth, v0 = float(g->v) / kDebugFontSheetHeight;
                const float u1 = float(g->u + g->width) / kDebugFontSheetWidth;
                const float v1 = float(g->v + g->height) / kDebugFontSheetHeight;
                // Indexed by characters drawn, not by i, so spaces and tabs leave no gaps and the
                // unused vertices all lie at the end.
                Quad(v + drawn * 6, pen, top, pen + w, top + h, kTextDepth, colour, u0, v0, u1, v1);
                ++drawn;
            }
            pen += w;
        }
        // Gives the tail back; otherwise the batch would draw vertices that were never written.
        if (v && drawn < n) Graphics::FreeVerts((n - drawn) * 6);
    }
    // Measured from x before truncation: with x at 10.5 and 16 pixels of text, the pen runs from
    // 10 to 26 and the result is 15.
    return int(pen - x);
}

int GraphicsPerf::strwidth(const char* text, int limit) {
    if (!text || limit == 0) return 0;
    int width = 0;
    for (int i = 0; text[i] && (limit < 0 || i < limit); ++i) width += Advance(static_cast<unsigned char>(text[i]));
    return width;
}

void GraphicsPerf::printf(float x, float y, uint32_t colour, const char* format, ...) {
    if (!format) return;
    char buf[kPerfFormatBuffer + 1];
    va_list args;
    va_start(args, format);
    FormatV(buf, format, args);
    va_end(args);
    Print(x, y, 1, 1, colour, buf, -1);
}

void GraphicsPerf::cprintf(float y, float span, uint32_t colour, const char* format, ...) {
    if (!format) return;
    char buf[kPerfFormatBuffer + 1];
    va_list args;
    va_start(args, format);
    FormatV(buf, format, args);
    va_end(args);
    const int width = strwidth(buf, -1);
    // Halves the space left over: a text 81 wide in a span of 1280 starts at 600.
    Print((span + 1 - float(width)) * 0.5f, y, 1, 1, colour, buf, -1);
}

int GraphicsPerf::oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    char buf[kPerfFormatBuffer + 1];
    va_list args;
    va_start(args, format);
    FormatV(buf, format, args);
    va_end(args);
    return OutlinedPrint(x, y, outline, colour, buf);
}

void GraphicsPerf::coprintf(float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (!format) return;
    // Centred by the format as written, before its conversions are filled in.
    const int x = (g_DeviceWidth - strwidth(format, -1) + 1) / 2;
    char buf[kPerfFormatBuffer + 1];
    va_list args;
    va_start(args, format);
    FormatV(buf, format, args);
    va_end(args);
    OutlinedPrint(float(x), y, outline, colour, buf);
}

int GraphicsPerf::oprintf_wrap(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    char buf[kPerfFormatBuffer + 1];
    va_list args;
    va_start(args, format);
    FormatV(buf, format, args);
    va_end(args);
    return WrapPrint(x, y, outline, colour, buf);
}

int GraphicsPerf::oprintf_wrap_decode(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    char decoded[kPerfFormatBuffer + 1];
    size_t n = 0;
    // Each byte is restored by XOR until a zero byte or a full buffer. A plain character equal to
    // the key, 'Z', would be stored as zero and end the format early, so these texts must not
    // contain it.
    for (; format[n] && n < size_t(kPerfFormatBuffer); ++n) decoded[n] = char(uint8_t(format[n]) ^ kPerfScrambleByte);
    decoded[n] = 0;
    char buf[kPerfFormatBuffer + 1];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The compiler cannot check this format against its arguments, so callers must match the
    // conversions by hand.
    FormatV(buf, decoded, args);
#pragma GCC diagnostic pop
    va_end(args);
    return WrapPrint(x, y, outline, colour, buf);
}

void AddPerfBar(void* vertices, float x0, float x1, uint32_t colour) {
    Quad(static_cast<TexturedVertex*>(vertices), x0, kPerfBarTop, x1, kPerfBarBottom, kBarDepth, colour, 0, 0, 0, 0);
}

void GraphicsPerf::BuildPerfDisplay() {
    const float width = DisplayWidth();
    const int blocks = g_PerfCurrentBlock;
    if (blocks > 0) {
        auto* v = static_cast<TexturedVertex*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, Untextured(), kPerfVertexFormat, blocks * 6));
        if (v)
            for (int i = 0; i < blocks; ++i) {
                const TimingBlock& b = TimingData[i];
                // Times become pixels from the frame's start: at a width of 1280, a block from 0
                // to 16667 microseconds runs from x 0 to about 320, the second tick. Later blocks
                // come later in the batch, so nested ones cover the block around them.
                AddPerfBar(v + i * 6, float(b.start - ms_Time) / ms_Resolution * width,
                           float(b.end - ms_Time) / ms_Resolution * width, b.colour);
            }
    }
    // Ticks every sixtieth of a second.
    auto* t =
        static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_LINELIST, Untextured(), kPerfVertexFormat, kTicks * 2));
    if (!t) return;
    const int quarter = int(width) / 4;
    for (int i = 0; i < kTicks; ++i) {
        const float x = float(i * quarter);
        t[i * 2] = {x, kTickTop, kTickDepth, kWhite, 0, 0};
        t[i * 2 + 1] = {x, kPerfBarBottom, kTickDepth, kWhite, 0, 0};
    }
}

void GraphicsPerf::DisplayFPS(float fps) {
    // The bars are queued first so that the text lies over them.
    BuildPerfDisplay();
    oprintf(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", int(fps), g_numTextureSwaps, g_numVertexBatches);
}

void GraphicsPerf::AddMemoryBar(int bytes, uint32_t colour, void* vertices) {
    // A figure below zero (an estimate larger than what it is taken from) draws nothing.
    const float width = bytes > 0 ? float(bytes) / float(g_MaxMemory) * DisplayWidth() : 0.0f;
    // All six vertices are written even for a bar of no width, because the caller has already
    // reserved them. The bar begins where the last one ended; 6 MB on a 24 MB scale at 1280 pixels
    // adds 320.
    Quad(static_cast<TexturedVertex*>(vertices), g_LastBarEdge, kMemoryBarTop, g_LastBarEdge + width, kMemoryBarBottom,
         kBarDepth, colour, 0, 0, 0, 0);
    g_LastBarEdge += width;
    g_MemoryPrims += 2;
}

void GraphicsPerf::GenerateMemoryPerf() {
    const int64_t total = int64_t(MemoryManager::m_Total);
    // Kept in 64 bits: tripling from 24 MB passes 2 GB after four steps.
    while (total > g_MaxMemory) g_MaxMemory *= 3;
    g_MemoryPrims = 0;
    g_LastBarEdge = 0.0f;
    auto* v =
        static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, Untextured(), kPerfVertexFormat, 24));
    if (!v) return;
    const int64_t data = int64_t(ms_gameInfo.dataFileBytes);
    const int64_t standard = int64_t(MemoryManager::m_StandardSize);
    const int64_t inUse = MemoryManager::m_InUse;
    // AddMemoryBar takes an int, so larger sizes are held at its maximum instead of wrapping to a
    // negative number.
    auto clamp = [](int64_t n) { return int(std::min<int64_t>(n, 0x7fffffff)); };
    // The four parts are differences of growing totals, so when none is negative their widths add
    // up to the total. Their order matters, as each starts at the edge left by the one before.
    AddMemoryBar(clamp(data), 0xffff0000, v);
    AddMemoryBar(clamp(standard - data), 0xff00ff00, v + 6);
    AddMemoryBar(clamp(inUse - standard), 0xffffff00, v + 12);
    AddMemoryBar(clamp(total - inUse), 0xff808080, v + 18);
}

void GraphicsPerf::RenderRectangle(float x, float y, float w, float h, uint32_t colour) {
    auto* v =
        static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, Untextured(), kPerfVertexFormat, 4));
    if (!v) return;
    // Strip order: bottom-left, top-left, bottom-right, top-right. The middle two corners are
    // shared by both triangles.
    v[0] = {x, y + h, 0, colour, 0, 0};
    v[1] = {x, y, 0, colour, 0, 0};
    v[2] = {x + w, y + h, 0, colour, 0, 0};
    v[3] = {x + w, y, 0, colour, 0, 0};
}

void GraphicsPerf::DisplayVersionInfo() {
    const float width = DisplayWidth();
    RenderRectangle(0, 0, width, kBannerHeight, kBannerColour);
    cprintf(40, width, kWhite, "Zuvo Games Runner v%d.%d(%d)[%s]%c", kRunnerYear, 0, 0, kRunnerRevision, ' ');
    if (g_pGameDisplayName)
        cprintf(54, width, kWhite, "Game : %s v%d.%d", g_pGameDisplayName, ms_gameInfo.versionMajor,
                ms_gameInfo.versionMinor);
    printf(width - 80, 80, kWhite, "CLOSE");
    if (ms_DisplayFlags & 0x40000008u) {
        printf(10, 10, kWhite, (ms_DisplayFlags & 0x40000002u) ? "FPS : ON" : "FPS : OFF");
        printf(10, 30, kWhite, (ms_DisplayFlags & 0x40000010u) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void GraphicsPerf::ResetForTest() {
    SP = 0;
    g_refusedPushes = 0;
    g_PerfCurrentBlock = 0;
    g_BeginPerf = false;
    // Forgetting the slot makes the next print create the font again.
    g_fontSlot = -1;
    ms_Time = 0;
    ms_Resolution = kBarResolution;
    ms_frameCount = 0;
    ms_minFPS = 2147483647;
    ms_maxFPS = -2147483647 - 1;
    ms_avgFPS = 30;
    ms_curRoomFPS = 0.0f;
    ms_heightFont = 14.0f;
    g_MaxMemory = kInitialMaxMemory;
    g_LastBarEdge = 0.0f;
    g_MemoryPrims = 0;
}
