// The immediate-mode debug overlay's start-up and its two back ends.
//
// The overlay owns its own widget-library context (the platform panels keep
// theirs); every entry point here makes the overlay's context current for its
// work and puts the previous one back, so the two never see each other's
// state. The renderer draws the library's draw lists through the runtime's
// vertex batch (clip rectangles as scissors, indexed geometry turned into
// triangle lists); the platform side feeds it the runtime's keyboard, mouse,
// gamepad and typed characters.
//
// Invariants: started at most once and never shut down while the program
// runs; an overlay frame is begun at most once until it is rendered (a frame
// begun while the overlay is hidden stays open into the next frame). Main
// thread only (the log's output hook, OverlayLog.h, is the exception).
#pragma once

#include <cstdint>

struct ImDrawData;
struct ImGuiContext;

// Started (library, back ends, windows) and an overlay frame open.
extern bool g_Imgui_Inited;
extern int g_Imgui_NewFrameCount;

// Starts the library once: its own context, the dark style, the back ends,
// gamepad navigation, the console hook and the overlay's windows.
void ImGui_DoInit();
// The overlay's context (null before start-up).
ImGuiContext* Overlay_Context();

// Renderer back end.
void ImGui_ImplKTGFX_Init();
bool ImGui_ImplKTGFX_CreateFontsTexture();
void ImGui_ImplKTGFX_DestroyFontsTexture();
bool ImGui_ImplKTGFX_CreateDeviceObjects();
void ImGui_ImplKTGFX_DestroyDeviceObjects();
void ImGui_ImplKTGFX_NewFrame();
void ImGui_ImplKTGFX_RenderDrawData(ImDrawData* data);
// The scissor of a clip rectangle (library coordinates) as device pixels;
// false when it is empty in either direction.
struct OverlayScissor {
    int x, y, w, h;
};
bool ImGui_ImplKTGFX_ClipToScissor(const float clip[4], float displayX, float displayY, float scaleX, float scaleY,
                                   OverlayScissor* out);

// Platform back end.
void ImGui_ImplKT_Init();
void ImGui_ImplKT_NewFrame();
// A typed character; dropped before start-up.
void ImGui_ImplKT_AddChar(int code);
// The gamepad slot driving the overlay: ms_debugGamepadIndex when connected,
// else with -1 the first connected slot; -1 for none.
int ImGui_ImplKT_GamepadSlot();
// A stick value with the overlay's dead zone (|v| <= 0.1 counts as 0).
float ImGui_ImplKT_StickValue(float value);

// Loads the fonts scripts queued, each merged into the atlas with its
// glyph ranges, the font texture rebuilt after each.
void ActionFontInfo();
// How many fonts the atlas holds and how often its texture was made (tests).
int Overlay_FontCount();
int Overlay_FontTextureBuilds();

// The frame: begun by GraphicsPerf::BeginFrame, drawn by EndFrame while the
// overlay is shown and the drawing layer draws automatically.
void Overlay_BeginFrame();
void Overlay_EndFrame();
