/*
 * Forwards text drawing and measuring to the installed hooks, passing null text on as an empty
 * string; a missing hook draws nothing or measures 0.
 */
#include "runtime/graphics/TextDraw.h"

namespace {
TextDrawHooks g_text;
}

void GR_Text_SetHooks(const TextDrawHooks& hooks) { g_text = hooks; }

void GR_Text_Draw(float x, float y, const char* text, int separation, int width) {
    if (g_text.draw) g_text.draw(x, y, text ? text : "", separation, width);
}

float GR_Text_Width(const char* text, int separation, int width) {
    return g_text.width ? g_text.width(text ? text : "", separation, width) : 0.0f;
}
