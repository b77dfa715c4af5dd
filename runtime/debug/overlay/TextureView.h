// The overlay's texture view: any texture page with its size, group and mip
// count, drawn over a checkerboard (optionally as its alpha channel) with a
// magnifying pop-up under the pointer. Render state changes ride in the
// draw list as callbacks that the overlay's renderer runs while it draws.
//
// Invariants: looking at a texture never loads it (automatic loading is off
// while the window is drawn and restored after, also when it is not drawn);
// each store callback is followed by its restore callback in the same draw
// list, so the renderer's states come back as they were. Main thread only.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "runtime/debug/overlay/OverlayWindows.h"

struct ImDrawList;
struct ImDrawCmd;

// The preview's width for a content width: the largest power of two
// strictly below it (0 for widths of 1 or less).
int TextureView_PreviewWidth(int available);

// The magnifier for a zoom setting, a pointer position relative to the
// preview's corner and the preview's size: the region shown (preview
// pixels), its corner, its texture coordinates and the pop-up's size.
struct TextureMagnifier {
    float region;
    ImVec2 corner;
    ImVec2 uv0, uv1;
    int size;
};
TextureMagnifier TextureView_Magnifier(int zoom, ImVec2 relativeMouse, float width, float height);

class KTTextureView : public KTDebugWindowBase {
public:
    static constexpr int kCheckerCell = 32;
    static constexpr int kZoomMin = 1, kZoomMax = 5;

    KTTextureView();
    void Render() override;

    // Draw callbacks (user data: the view).
    static void setNoTexFilter(const ImDrawList* list, const ImDrawCmd* cmd);
    static void restoreTexFilter(const ImDrawList* list, const ImDrawCmd* cmd);
    static void storeDrawAlphaBlend(const ImDrawList* list, const ImDrawCmd* cmd);
    static void setDrawAlphaBlend(const ImDrawList* list, const ImDrawCmd* cmd);
    static void restoreDrawAlphaBlend(const ImDrawList* list, const ImDrawCmd* cmd);

    int textureIndex = 0;
    bool gridEnable = true;
    bool drawAlphaEnable = false;
    bool tooltipZoomEnable = true;
    uint32_t savedBlend[4] = {};    // source, source alpha, destination, destination alpha
    uint32_t savedSampler[2] = {};  // stage 0 magnification, minification
    float dark[3] = {0.125f, 0.125f, 0.125f};
    float light[3] = {0.5f, 0.5f, 0.5f};
    int zoom = 1;
    // What the last drawn frame showed (tests): "texture is NULL" or not,
    // and the preview's size.
    bool shownNull = false;
    int previewWidth = 0, previewHeight = 0;

private:
    void DrawChecker(ImDrawList* list, ImVec2 at, float w, float h, float cell) const;
};
