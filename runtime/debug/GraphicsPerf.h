// The debug overlay's entry points that the rest of the engine calls: its
// display flags, the flip timing it reports, and the debug drawing pass the
// engine's own on-screen aids (virtual keys, collision trees) draw in. A pass
// draws in screen pixels with the device's size; everything it changes (render
// states, view and projection) is given back when it closes.
//
// Invariant: passes do not nest; EndDebugDraw without an open pass does nothing.
#pragma once

#include <cstdint>

#include "runtime/graphics/DrawSetup.h"

struct GraphicsPerf {
    // Overlay flags (the command line and the options file set them).
    static uint32_t ms_DisplayFlags;
    static uint32_t ms_MinimisedFlags;
    // The overlay's scale and opacity, and its gamepad navigation.
    static float ms_frameScale;
    static float ms_debugAlpha;
    static bool ms_debugGamepadEnable;
    static int32_t ms_debugGamepadIndex;
    // How long the last flip took, in microseconds (kept by the drawing layer).
    static inline int64_t& ms_TimingOverflow = g_FlipDuration;
    // Whether, in the overlay's last pass, the mouse was over one of its
    // windows and whether it took the keyboard (the pass sets them; the
    // application then leaves that input alone).
    static bool ms_mouseOverOverlay;
    static bool ms_keyboardUsedByOverlay;
    static bool IsMouseOverDebugOverlay() { return ms_mouseOverOverlay; }
    static bool IsKeyboardDebugOverlay() { return ms_keyboardUsedByOverlay; }

    // Opens a drawing pass in screen pixels: render states saved, cull, depth
    // test, lighting and fog off, blending on, view and projection set for the
    // device's size (near 1, far 32000), world identity.
    static void BeginDebugDraw();
    // Closes it: the stage texture unbound, the states, view and projection
    // restored.
    static void EndDebugDraw();
    // True between the two.
    static bool InDebugDraw();
};
