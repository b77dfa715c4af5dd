// The font table: fonts by index (the data file's first, then those added at
// run time), their resource names, and the fonts the data file put in each
// original slot.
#pragma once

#include <cstdint>
#include <vector>

class CFontKT;

// Starts the glyph renderer, reads its distance-field spread, and empties the table.
void Font_Init();
// Reads the "FONT" chunk into a fresh table. A damaged record throws
// DataFileError and leaves the previous table in place.
void Font_Load(uint8_t* data, uint32_t length, uint8_t* base);
int Font_Number();
int Font_Original_Number();
bool Font_Exists(int index);
CFontKT* Font_Data(int index);
// "<undefined>" for an index outside the table or an empty slot.
const char* Font_Name(int index);
// Exact, case-sensitive; -1 when no filled slot has the name.
int Font_Find(const char* name);
void Font_List(std::vector<int>& list);
int CountFonts();
// Appends a font in a new slot; its index.
int Font_Add(CFontKT* font, const char* name);
// Replaces the font of a filled slot (the old one is deleted unless it is an original).
bool Font_Replace(int index, CFontKT* font);
bool Font_Delete(int index);
void Font_Reset_to_Original(int index);
void Font_FreeTextures();
void FINALIZE_Font_Main();
// Fills the font entries of what a deleted run-time texture group gives back
// (the data file's count, reset to the original, delete); the other entries
// are left as they are.
struct TextureGroupAssetFunctions;
void Font_FillTextureGroupFunctions(TextureGroupAssetFunctions& functions);
// The built-in default font, made on first call.
CFontKT* MakeDefaultFont();
// Deletes the built-in default font (it is made again on next need).
void Font_DeleteDefault();
