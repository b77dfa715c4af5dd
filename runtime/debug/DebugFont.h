// The debug overlay's bitmap font: a 256 x 128 sheet of coverage bytes
// (rendered at build time) and the glyph rectangle of each character code
// from 32 to 136. Every glyph is 13 texels high, so a line is 15 with its gap.
#pragma once

#include <cstdint>

constexpr int kDebugFontSheetWidth = 256;
constexpr int kDebugFontSheetHeight = 128;
constexpr int kDebugFontFirstCode = 32;
constexpr int kDebugFontLastCode = 136;
constexpr int kDebugFontGlyphCount = kDebugFontLastCode - kDebugFontFirstCode + 1;

// A glyph's rectangle on the sheet, in texels.
struct DebugGlyph {
    uint8_t u, v, width, height;
};

extern const uint8_t kDebugFontAlpha[kDebugFontSheetWidth * kDebugFontSheetHeight];
extern const DebugGlyph GeneralFontTable[kDebugFontGlyphCount];
