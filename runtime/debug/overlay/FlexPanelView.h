// The overlay's flex panel view: a JSON editor whose text is built into a
// flex-panel tree, laid out and drawn as coloured boxes beside it.
//
// The flex panels live in a layer above this one, so the view reaches them
// only through the functions handed to it (FlexPanelViewHooks); without them
// it shows the text and its parse errors and draws nothing.
//
// Invariants: one root node, made on the first conversion and reused for
// every later one (never deleted); dirty starts true so the first drawn frame
// converts the default text; the drawing is scaled down, never up, to fit the
// column. Main thread only.
#pragma once

#include <imgui.h>

#include <string>

#include "runtime/debug/overlay/OverlayWindows.h"

// What the view needs of the flex panels; nodes are opaque here.
struct FlexPanelViewHooks {
    void* (*createNode)() = nullptr;
    // Applies the JSON text (already known to parse) to the node; false with
    // the reason in *error when the panels reject it.
    bool (*apply)(void* node, const char* text, const char** error) = nullptr;
    void (*layout)(void* node, float width, float height) = nullptr;
    int (*childCount)(void* node) = nullptr;
    void* (*child)(void* node, int index) = nullptr;
    // Left, top, width and height of the node's last layout.
    void (*rect)(void* node, float out[4]) = nullptr;
};
void FlexPanelView_SetHooks(const FlexPanelViewHooks& hooks);

class KTFlexPanelView : public KTDebugWindowBase {
public:
    static constexpr size_t kSourceBytes = 16384;
    static constexpr int kPaletteSize = 14;
    static constexpr float kLayoutWidth = 1920.0f, kLayoutHeight = 1080.0f;

    KTFlexPanelView();
    void Render() override;

    // Builds the root node from the source text; true when an error text
    // was set (json-c's description, or the panels' reason).
    bool ConvertJSONToFLEXPANEL();
    // The extent of the laid-out tree below the root.
    static void GetFlexPanelChildMaxContentXY(void* node, ImVec2 offset, float* maxX, float* maxY, bool isRoot);
    // Draws the node and its children as boxes; counter picks the colours.
    static void DrawFlexPanel(void* node, ImVec2 origin, ImDrawList* list, float scale, int* counter);
    // The scale that fits a tree of maxX by maxY into avail (never above 1).
    static float FitScale(ImVec2 avail, float maxX, float maxY);

    std::string source;  // the editor's buffer, kSourceBytes long
    void* root = nullptr;
    std::string error;
    bool hasError = false;
    bool dirty = true;
    // Where the last frame drew the tree and at what scale (tests).
    ImVec2 drawnAt{0.0f, 0.0f};
    float drawnScale = 1.0f;
};

// The box colours, in order.
extern const ImU32 g_colours[KTFlexPanelView::kPaletteSize];
