// Drawing and measuring text in the current font, colour and alignment. The
// font module installs the routines; until it does, text draws nothing and
// measures 0 wide.
#pragma once

struct TextDrawHooks {
    // `separation` and `width` -1: the font's line separation, no wrapping.
    void (*draw)(float x, float y, const char* text, int separation, int width) = nullptr;
    float (*width)(const char* text, int separation, int width) = nullptr;
};
void GR_Text_SetHooks(const TextDrawHooks& hooks);

void GR_Text_Draw(float x, float y, const char* text, int separation, int width);
float GR_Text_Width(const char* text, int separation, int width);
