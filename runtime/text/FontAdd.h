// Fonts made at run time: from a font file (rendered through FreeType into a
// glyph cache) or from the frames of a sprite, appended to the font table or
// put in place of a font already in it.
#pragma once

// The largest edge of a font's cache texture (script variable
// font_texture_page_size).
extern int g_nFontTextureSize;
// Whether fonts made from files are antialiased (font_add_enable_aa).
extern bool g_FontAntialias;

// The new font's index (its slot named "__newfont<index>"), or -1 when the
// font cannot be made (its slot is not kept).
int Font_Add(const char* file, float size, bool bold, bool italic, int first, int last);
// Frames map to the codes first, first + 1, ... one per frame.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
// Frames map to the codes of the UTF-8 `map`, in order.
int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation);
// A sprite font in place of the font in slot `font` (which keeps its name);
// false, with the slot unchanged, for an empty slot or an invalid sprite font.
bool Font_ReplaceSprite(int font, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int font, int sprite, const char* map, bool proportional, int separation);

// The index of the face in a font file or collection whose style bits (bit 0
// italic, bit 1 bold) equal `style`; -1 when none does or the file cannot be
// opened.
int FindFaceIndex(const unsigned char* bytes, long length, int style);
