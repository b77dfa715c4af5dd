// The UI layers of the game: view- and GUI-space layers laid out by flex
// panels. Held here is what the layer system asks of them: finding one by
// name or by its room layer, its draw space and offsets, its flex panel
// node, and laying it out again.
#pragma once

#include <cstdint>
#include <string>

class CLayer;

namespace kt::uilayer {

class UILayer {
public:
    UILayer(const char* name, int32_t drawSpace) : m_name(name ? name : ""), m_drawSpace(drawSpace) {}

    const std::string& get_name() const { return m_name; }
    int32_t get_drawspace() const { return m_drawSpace; }
    float get_xoffset() const { return m_xoffset; }
    float get_yoffset() const { return m_yoffset; }
    void set_xoffset(float x) { m_xoffset = x; }
    void set_yoffset(float y) { m_yoffset = y; }
    // The index of the layer's root flex panel node (-1: none).
    int32_t get_flexpanel_node() const { return m_flexpanelNode; }
    void set_flexpanel_node(int32_t node) { m_flexpanelNode = node; }
    // Lays the layer's items out again inside the rectangle (through the
    // layout hook; the rectangle is kept for the next drawing).
    void layout(float x, float y, float w, float h);
    float m_layoutRect[4] = {0, 0, 0, 0};
    int32_t m_layoutCount = 0;

private:
    std::string m_name;
    int32_t m_drawSpace;
    float m_xoffset = 0, m_yoffset = 0;
    int32_t m_flexpanelNode = -1;
};

// What places a text element of a UI layer: offsets from the anchor point of
// its laid-out rectangle and its scale (the element keeps a pointer to it).
struct UILayerTextItem {
    float m_xoffset = 0, m_yoffset = 0;
    float m_xscale = 1, m_yscale = 1;
};

}  // namespace kt::uilayer

// Lays the UI layer out again in its last rectangle (nothing for null or a
// layer never laid out).
void UILayer_UpdateLayout(kt::uilayer::UILayer* layer);

// The flex layout of a UI layer's panels, installed by the layout module.
using UILayerLayoutFn = void (*)(kt::uilayer::UILayer* layer, float x, float y, float w, float h);
void UILayers_SetLayoutHook(UILayerLayoutFn fn);

// A new UI layer (owned by the table); the table is emptied by UILayers_Clear.
kt::uilayer::UILayer* UILayers_Add(const char* name, int32_t drawSpace);
void UILayers_Clear();
// The UI layer of that name (exact), or null.
kt::uilayer::UILayer* UILayers_Get_By_Name(const char* name);
// The UI layer a room layer belongs to (by the layer's name), or null.
kt::uilayer::UILayer* UILayers_Get_By_Layer(const CLayer* layer);
// The rectangle UI layers in view space are first laid out in.
void UILayers_Calculate_Initial_View_Rect(float* x, float* y, float* w, float* h);
// The index by which scripts name a flex panel node.
int32_t FLEXPANEL_Get_Index(int32_t node);
