// The table of UI layers and the lookups the layer system makes in it.
#include "runtime/flex/UILayers.h"

#include <memory>
#include <vector>

#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"

namespace {

std::vector<std::unique_ptr<kt::uilayer::UILayer>> g_uiLayers;
UILayerLayoutFn g_layout = nullptr;

}  // namespace

void kt::uilayer::UILayer::layout(float x, float y, float w, float h) {
    m_layoutRect[0] = x;
    m_layoutRect[1] = y;
    m_layoutRect[2] = w;
    m_layoutRect[3] = h;
    ++m_layoutCount;
    if (g_layout) g_layout(this, x, y, w, h);
}

void UILayers_SetLayoutHook(UILayerLayoutFn fn) { g_layout = fn; }

void UILayer_UpdateLayout(kt::uilayer::UILayer* layer) {
    if (!layer || layer->m_layoutCount == 0) return;
    const float* r = layer->m_layoutRect;
    layer->layout(r[0], r[1], r[2], r[3]);
}

kt::uilayer::UILayer* UILayers_Add(const char* name, int32_t drawSpace) {
    g_uiLayers.push_back(std::make_unique<kt::uilayer::UILayer>(name, drawSpace));
    return g_uiLayers.back().get();
}

void UILayers_Clear() { g_uiLayers.clear(); }

kt::uilayer::UILayer* UILayers_Get_By_Name(const char* name) {
    if (!name) return nullptr;
    for (auto& l : g_uiLayers)
        if (l->get_name() == name) return l.get();
    return nullptr;
}

kt::uilayer::UILayer* UILayers_Get_By_Layer(const CLayer* layer) {
    return layer && layer->m_pName ? UILayers_Get_By_Name(layer->m_pName) : nullptr;
}

void UILayers_Calculate_Initial_View_Rect(float* x, float* y, float* w, float* h) {
    // The first room's size until views give another.
    const CRoom* room = Run_Room;
    if (x) *x = 0;
    if (y) *y = 0;
    if (w) *w = room ? float(room->m_width) : 0;
    if (h) *h = room ? float(room->m_height) : 0;
}

int32_t FLEXPANEL_Get_Index(int32_t node) { return node; }
