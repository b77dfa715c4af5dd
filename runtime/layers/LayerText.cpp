// Text elements and text items, with the stencil mask that clips wrapped text
// to its frame.
#include "runtime/layers/LayerText.h"
#include "runtime/graphics/BatchVertices.h"

#include <cmath>

#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Layer.h"

// Slot i of a mask's values goes to the state in slot i here, and the Field enum below names the
// same slots. The order of all three must change together, or a value would be sent to the wrong
// state.
const int ClippingMaskState::kStates[9] = {eRS_StencilRef,      eRS_StencilEnable,    eRS_StencilFunc,
                                           eRS_StencilPass,     eRS_ColorWriteEnable, eRS_ZWriteEnable,
                                           eRS_AlphaTestEnable, eRS_AlphaRef,         eRS_AlphaFunc};
int32_t g_clippingMaskCount = 0;

namespace {

// Each pointer is null until installed. DrawTextItem refuses to run without layout and drawLines;
// the other hooks are tested where they are called and may be absent.
LayerTextHooks s_hooks;

// The states as they were before the first mask began.
ClippingMaskState g_globalClippingMaskState;
// Head of a linked stack, newest mask first, owning its nodes. Null means no mask is active, which
// tells BeginFrameMask to record the states and EndFrameMask to put them back.
ClippingMaskState* g_clippingMaskFirst = nullptr;

enum Field { kRef, kEnable, kFunc, kPass, kColourWrite, kZWrite, kAlphaTest, kAlphaRef, kAlphaFunc };

void Set(int field, uint32_t value) { g_States.SetRenderState(eRenderState(ClippingMaskState::kStates[field]), value); }
uint32_t Get(int field) { return g_States.GetRenderState(eRenderState(ClippingMaskState::kStates[field])); }

// The frame quad: the frame and one pixel more each way, at the drawing depth.
void DrawFrameQuad(float fw, float fh) {
    const float z = GR_Depth;
    if (auto* v = static_cast<ColouredVertex*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 16, 4))) {
        v[0] = {0, 0, z, 0xFFFFFFFFu};
        v[1] = {0, fh + 1, z, 0xFFFFFFFFu};
        v[2] = {fw + 1, 0, z, 0xFFFFFFFFu};
        v[3] = {fw + 1, fh + 1, z, 0xFFFFFFFFu};
    }
    // Flushed at once so that the quad is drawn under the states the caller has just set; both
    // callers change them right after this returns.
    Graphics::Flush();
}

// Works in two stages: the frame quad is drawn with colour and z writes off, so it shows nothing,
// then the stencil pass and function are switched for the text that follows. A matching
// EndFrameMask must come after the text.
void BeginFrameMask(float fw, float fh) {
    // The recording happens just for the outermost mask, and before the stencil is enabled.
    // Recorded later, the restore would bring back mask states in place of the caller's.
    if (!g_clippingMaskFirst) {
        for (int i = 0; i < 9; ++i) g_globalClippingMaskState.values[i] = Get(i);
        Set(kEnable, 1);
    }
    // Five of the nine slots are filled. Stencil enable and the three alpha slots stay kUnchanged,
    // so Apply passes over them.
    auto* mask = new ClippingMaskState;
    mask->values[kRef] = 1;
    mask->values[kFunc] = 5;
    mask->values[kPass] = 3;
    mask->values[kColourWrite] = 0;
    mask->values[kZWrite] = 0;
    mask->Apply();
    mask->m_pNext = g_clippingMaskFirst;
    g_clippingMaskFirst = mask;
    ++g_clippingMaskCount;
    const ClippingMaskState& recorded = g_globalClippingMaskState;
    // An alpha test that was off is switched on just for the quad and put back below. One that was
    // already on keeps its own reference and function.
    const bool alphaOff = recorded.values[kAlphaTest] == 0;
    if (alphaOff) {
        Set(kAlphaTest, 1);
        Set(kAlphaRef, 0);
        Set(kAlphaFunc, 5);
    }
    DrawFrameQuad(fw, fh);
    Set(kPass, 7);
    Set(kFunc, 4);
    // The text has to be visible, so the recorded write states return here while the stencil test
    // stays on.
    Set(kColourWrite, recorded.values[kColourWrite]);
    Set(kZWrite, recorded.values[kZWrite]);
    if (alphaOff) {
        Set(kAlphaTest, recorded.values[kAlphaTest]);
        Set(kAlphaRef, recorded.values[kAlphaRef]);
        Set(kAlphaFunc, recorded.values[kAlphaFunc]);
    }
}

// Draws the same quad again with other stencil settings, so it needs the sizes given to
// BeginFrameMask to cover the same pixels. Colour and z writes are off again and the picture under
// the quad is kept.
void EndFrameMask(float fw, float fh) {
    const ClippingMaskState& recorded = g_globalClippingMaskState;
    if (recorded.values[kAlphaTest] == 0) {
        Set(kAlphaTest, 1);
        Set(kAlphaRef, 0);
        Set(kAlphaFunc, 5);
    }
    Set(kPass, 2);
    Set(kFunc, 3);
    Set(kColourWrite, 0);
    Set(kZWrite, 0);
    DrawFrameQuad(fw, fh);
    if (ClippingMaskState* mask = g_clippingMaskFirst) {
        g_clippingMaskFirst = mask->m_pNext;
        --g_clippingMaskCount;
        mask->Apply();
        delete mask;
    }
    // Comes after the popped mask's Apply, which turns colour and z writes off. The recording has
    // all nine slots filled, so it overrides those values and the stencil enable too.
    if (!g_clippingMaskFirst) g_globalClippingMaskState.Apply();
}

}  // namespace

void ClippingMaskState::Apply() const {
    for (int i = 0; i < 9; ++i)
        if (values[i] != kUnchanged) Set(i, values[i]);
}

void LayerText_SetHooks(const LayerTextHooks& hooks) { s_hooks = hooks; }

// Font, colour and alpha are drawing globals, so they are saved, changed for this item and put
// back at the end. The early return stands before the first change and has nothing to undo.
void DrawTextItem(const char* text, int32_t font, uint32_t colour, float alpha, float frameWidth, float frameHeight,
                  int32_t alignment, bool wrap, int32_t wrapMode, float charSpacing, float lineSpacing,
                  float paragraphSpacing, const void* effect, bool effectFlag) {
    if (!text || !s_hooks.layout || !s_hooks.drawLines) return;
    const int32_t oldFont = s_hooks.getFont ? s_hooks.getFont() : -1;
    const uint32_t oldColour = Draw_Color, oldAlpha = Draw_Alpha;
    // Just the low 24 bits are used as colour; opacity comes from the separate alpha argument.
    ZVKTL_draw_set_colour(int(colour & 0xFFFFFFu));
    ZVKTL_draw_set_alpha(alpha);
    if (s_hooks.setFont) s_hooks.setFont(font);
    float blockW = 0, blockH = 0;
    void* lines = s_hooks.layout(text, int32_t(frameWidth), int32_t(frameHeight), alignment, wrap, wrapMode,
                                 charSpacing, lineSpacing, paragraphSpacing, &blockW, &blockH);
    // Unwrapped text is not clipped. Wrapped text may exceed the frame by two pixels before the
    // mask is used: with a frame 100 wide, a block of 102 draws directly and one of 103 is
    // clipped.
    const bool clip = wrap && (blockW > frameWidth + 2 || blockH > frameHeight + 2);
    if (clip) BeginFrameMask(frameWidth, frameHeight);
    s_hooks.drawLines(lines, 0, 0, charSpacing, int32_t(frameWidth), effect, effectFlag);
    if (clip) EndFrameMask(frameWidth, frameHeight);
    if (s_hooks.setFont) s_hooks.setFont(oldFont);
    Draw_Color = oldColour;
    Draw_Alpha = oldAlpha;
    if (s_hooks.freeLines) s_hooks.freeLines(lines);
}

// Combines origin, scale, rotation and position into one matrix and draws the text at 0, 0 under
// it. The rect and layer arguments are not used.
void DrawLayerTextElement(const float*, CLayer*, CLayerTextElement* e) {
    if (!e || !e->m_pText) return;
    const float fw = std::trunc(e->m_frameWidth), fh = std::trunc(e->m_frameHeight);
    float ox = e->m_xorigin, oy = e->m_yorigin;
    // The anchor counts through a grid of three columns and three rows, left to right. Anchor 5
    // gives column 2 and row 1, so a 200 by 100 frame adds 200 to the x origin and 50 to the y
    // origin.
    if (e->m_originAnchor != 0) {
        float w = fw, h = fh;
        // Without wrapping the frame does not bound the text, so the measured size is used. With
        // no measure hook the size is zero and the anchor shifts nothing.
        if (!e->m_wrap) {
            w = h = 0;
            if (s_hooks.measure)
                s_hooks.measure(e->m_pText, e->m_fontIndex, e->m_charSpacing, e->m_lineSpacing, e->m_paragraphSpacing,
                                &w, &h);
        }
        ox += float(e->m_originAnchor % 3) * w * 0.5f;
        oy += float(e->m_originAnchor / 3) * h * 0.5f;
    }
    zvMatrix transform;
    bool any = false;
    // Each matrix is multiplied on the right, so steps act in the order they are appended. The
    // origin must go first, to make scaling and rotation pivot on it, and the position last, so
    // that it is neither scaled nor turned.
    auto append = [&](const zvMatrix& m) {
        transform.Multiply(transform, m);
        any = true;
    };
    if (ox != 0 || oy != 0) {
        zvMatrix t;
        t.m[12] = -ox;
        t.m[13] = -oy;
        append(t);
    }
    if (e->m_xscale != 1 || e->m_yscale != 1) {
        zvMatrix s;
        s.m[0] = e->m_xscale;
        s.m[5] = e->m_yscale;
        append(s);
    }
    if (e->m_angle != 0) {
        zvMatrix r;
        zvMatrix::SetZRotation(&r, e->m_angle);
        append(r);
    }
    if (e->m_x != 0 || e->m_y != 0) {
        zvMatrix t;
        t.m[12] = e->m_x;
        t.m[13] = e->m_y;
        append(t);
    }
    // Horizontal alignment sits in the low byte and vertical in the next: 1 and 2 pack to 1 + 512
    // = 513.
    const int32_t alignment = int32_t(e->m_halign) | (int32_t(e->m_valign) << 8);
    auto draw = [&] {
        DrawTextItem(e->m_pText, e->m_fontIndex, e->m_blend, e->m_alpha, fw, fh, alignment, e->m_wrap, e->m_wrapMode,
                     e->m_charSpacing, e->m_lineSpacing, e->m_paragraphSpacing, nullptr, false);
    };
    if (!any) {
        draw();
        return;
    }
    zvMatrix saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved.m);
    zvMatrix world;
    // The element's transform acts first and the world matrix already in force second, so the
    // element follows whatever placement its surroundings set up.
    world.Multiply(transform, saved);
    Graphics::SetMatrix(MATRIX_WORLD, world.m);
    draw();
    Graphics::SetMatrix(MATRIX_WORLD, saved.m);
}

// Leftover masks are deleted without Apply, so the render states stay as they are.
void LayerText_ResetForTest() {
    s_hooks = LayerTextHooks{};
    while (ClippingMaskState* m = g_clippingMaskFirst) {
        g_clippingMaskFirst = m->m_pNext;
        delete m;
    }
    g_clippingMaskCount = 0;
    g_globalClippingMaskState = ClippingMaskState{};
}
