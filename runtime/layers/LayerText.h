// Text elements on layers: the element placed with a world matrix, and a text
// item laid out into lines and drawn, clipped to its frame through the
// stencil buffer when wrapped text overflows it.
#pragma once

#include <cstdint>

class CLayer;
struct CLayerTextElement;

// Text layout and drawing live with the fonts; they are reached through these
// (installed once fonts are linked). Without them text elements draw nothing.
struct LayerTextHooks {
    int32_t (*getFont)() = nullptr;
    // Makes the font current and applies it.
    void (*setFont)(int32_t font) = nullptr;
    // The size of the text laid out without a frame.
    void (*measure)(const char* text, int32_t font, float charSpacing, float lineSpacing, float paragraphSpacing,
                    float* width, float* height) = nullptr;
    // Lays the text out into a line list (owned by the hooks) with the block's size.
    void* (*layout)(const char* text, int32_t frameWidth, int32_t frameHeight, int32_t alignment, bool wrap,
                    int32_t wrapMode, float charSpacing, float lineSpacing, float paragraphSpacing, float* blockWidth,
                    float* blockHeight) = nullptr;
    // Draws the lines with the current colour and alpha.
    void (*drawLines)(void* lines, float x, float y, float charSpacing, int32_t frameWidth, const void* effect,
                      bool effectFlag) = nullptr;
    void (*freeLines)(void* lines) = nullptr;
};
void LayerText_SetHooks(const LayerTextHooks& hooks);

// The render states a clip mask sets, in this order: stencil reference,
// stencil enable, stencil function, stencil pass operation, colour write
// mask, z write, alpha test enable, alpha reference, alpha function.
struct ClippingMaskState {
    static constexpr uint32_t kUnchanged = 0xCAFEBABEu;
    static const int kStates[9];
    uint32_t values[9] = {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                          kUnchanged, kUnchanged, kUnchanged, kUnchanged};
    ClippingMaskState* m_pNext = nullptr;
    // Sets every state whose value is not kUnchanged, in field order.
    void Apply() const;
};
// The active masks (at most one: a text item is clipped only while it draws).
extern int32_t g_clippingMaskCount;

void DrawLayerTextElement(const float* rect, CLayer* layer, CLayerTextElement* element);
void DrawTextItem(const char* text, int32_t font, uint32_t colour, float alpha, float frameWidth, float frameHeight,
                  int32_t alignment, bool wrap, int32_t wrapMode, float charSpacing, float lineSpacing,
                  float paragraphSpacing, const void* effect, bool effectFlag);

void LayerText_ResetForTest();
