/*
 * Adapts the text module's functions to the signatures of LayerTextHooks and installs them in one
 * call. Text elements then reach fonts through these adapters: a line list is made by Layout,
 * passed as an untyped pointer to DrawLines, and destroyed by FreeLines. Spacings arrive as floats
 * and are cut to whole numbers on the way.
 */
#include "runtime/layers/LayerTextFonts.h"

#include "runtime/layers/LayerText.h"
#include "runtime/text/Font.h"
#include "runtime/text/GraphicsText.h"

namespace {

void SetCurrentFont(int32_t font) {
    GR_Text_Set_Font(font);
    SetFont();
}

void Measure(const char* text, int32_t font, float charSpacing, float lineSpacing, float paragraphSpacing, float* width,
             float* height) {
    // The casts drop the fraction, so a spacing of 1.9 measures as 1. Layout cuts the same way,
    // which keeps measured and drawn sizes in step.
    GR_Text_Measure_IDEStyle(text, font, int(charSpacing), int(lineSpacing), int(paragraphSpacing), width, height);
}

void* Layout(const char* text, int32_t frameWidth, int32_t frameHeight, int32_t alignment, bool wrap, int32_t wrapMode,
             float charSpacing, float lineSpacing, float paragraphSpacing, float* blockWidth, float* blockHeight) {
    // The caller holds this list until it passes it to FreeLines, which must cast back to the same
    // type to delete it.
    auto* lines = new TStringList();
    Split_TextBlock_IDEstyle(text, *lines, frameWidth, frameHeight, alignment, wrap, int(charSpacing), int(lineSpacing),
                             int(paragraphSpacing), wrapMode, blockWidth, blockHeight);
    return lines;
}

void DrawLines(void* lines, float x, float y, float charSpacing, int32_t frameWidth, const void* effect,
               bool effectFlag) {
    if (!lines) return;
    GR_StringList_Draw_IDEstyle(x, y, *static_cast<TStringList*>(lines), int(charSpacing), 0, float(frameWidth),
                                static_cast<const FontEffectParams*>(effect), effectFlag);
}

void FreeLines(void* lines) { delete static_cast<TStringList*>(lines); }

}  // namespace

void LayerText_UseTextModule() {
    LayerTextHooks hooks;
    hooks.getFont = [] { return int32_t(GR_Text_Get_Font()); };
    hooks.setFont = SetCurrentFont;
    hooks.measure = Measure;
    hooks.layout = Layout;
    hooks.drawLines = DrawLines;
    hooks.freeLines = FreeLines;
    LayerText_SetHooks(hooks);
}
