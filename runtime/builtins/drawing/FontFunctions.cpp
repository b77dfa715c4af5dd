// Font built-ins over the font table. Font arguments are font references or
// plain indices: strict (an index outside the table is an error; an emptied
// slot inside it reaches the built-in, which answers for a missing font),
// except `font_exists` (quiet: a value of another kind is no font) and
// `font_get_name` (lenient). Sprite arguments are plain indices.
#include "runtime/builtins/drawing/FontFunctions.h"

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontAdd.h"
#include "runtime/text/FontTable.h"

namespace {

using namespace assetresults;

// The three resolvers differ only in the last two flags: false, false is strict, true, false
// lenient, and true, true quiet. Font_Number() is read on each call, so the accepted range follows
// the table as fonts are added.
int32_t StrictFont(RValue* args, int i) {
    return ZVGetRef(args, i, reftag::kFont, Font_Number(), nullptr, false, false);
}
int32_t LenientFont(RValue* args, int i) {
    return ZVGetRef(args, i, reftag::kFont, Font_Number(), nullptr, true, false);
}
int32_t QuietFont(RValue* args, int i) { return ZVGetRef(args, i, reftag::kFont, Font_Number(), nullptr, true, true); }

// Can give null for an emptied slot, which passes the strict range check; the getters below
// therefore test the pointer before using it.
CFontKT* FontArg(RValue* args, int i) { return Font_Data(StrictFont(args, i)); }

// The sprite of a sprite-font built-in, or -1 (after raising `message`) when
// there is none.
int32_t SpriteArg(RValue* args, int i, const char* message) {
    const int32_t sprite = ZVGetInt32(args, i);
    // The conversion only yields a number, so whether a sprite stands behind it has to be tested
    // separately. Callers must check for a negative return and stop.
    if (!Sprite_Exists(sprite)) {
        ZVError("%s", message);
        return -1;
    }
    return sprite;
}

}  // namespace

// The quiet index is not checked here: Font_Exists has to answer for a value that matched no font,
// and turns it into 0.
void F_FontExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Font_Exists(QuietFont(args, 0)) ? 1 : 0);
}

void F_FontGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Font_Name(LenientFont(args, 0)));
}

// Reads the name held by the font object itself, whereas F_FontGetName asks the table by index. A
// missing font and a font without a name both give an empty string.
void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* font = FontArg(args, 0);
    SetText(result, font && font->GetName() ? font->GetName() : "");
}

void F_FontGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* font = FontArg(args, 0);
    SetNumber(result, font ? double(font->GetSize()) : 0.0);
}

void F_FontGetBold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* font = FontArg(args, 0);
    SetNumber(result, font && font->GetBold() ? 1 : 0);
}

void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* font = FontArg(args, 0);
    SetNumber(result, font && font->GetItalic() ? 1 : 0);
}

// A missing font answers -1 here and in F_FontGetLast, because 0 could be a genuine character
// code.
void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* font = FontArg(args, 0);
    SetNumber(result, font ? font->GetFirst() : -1);
}

void F_FontGetLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* font = FontArg(args, 0);
    SetNumber(result, font ? font->GetLast() : -1);
}

// Sets a flag shared with the rest of the font code; no existing font is touched by this call.
void F_FontAddEnableAA(RValue&, CInstance*, CInstance*, int, RValue* args) { g_FontAntialias = ZVGetBool(args, 0); }

void F_FontAddGetEnableAA(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_FontAntialias ? 1 : 0);
}

void F_FontAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = ZVGetString(args, 0);
    const float size = ZVGetFloat(args, 1);
    const bool bold = ZVGetBool(args, 2), italic = ZVGetBool(args, 3);
    const int first = ZVGetInt32(args, 4), last = ZVGetInt32(args, 5);
    // Whatever index Font_Add returns is wrapped as a font reference, with no separate branch for
    // a font that could not be added.
    SetRef(result, reftag::kFont, Font_Add(name, size, bold, italic, first, last));
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t sprite = SpriteArg(args, 0, "Trying to create font from non-existing sprite.");
    // The error has already been raised by SpriteArg; leaving here keeps -1 from reaching the font
    // table, and the result is not written.
    if (sprite < 0) return;
    SetRef(result, reftag::kFont, Font_AddSprite(sprite, ZVGetInt32(args, 1), ZVGetBool(args, 2), ZVGetInt32(args, 3)));
}

void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t sprite = SpriteArg(args, 0, "Trying to create font from non-existing sprite.");
    if (sprite < 0) return;
    // The second argument is a string of characters here, where F_FontAddSprite takes a number in
    // the same place; the remaining two arguments match.
    const char* map = ZVGetString(args, 1);
    SetRef(result, reftag::kFont, Font_AddSpriteExt(sprite, map, ZVGetBool(args, 2), ZVGetInt32(args, 3)));
}

namespace {

// The font and sprite of a replacer; false after raising the error for a missing one.
bool ReplaceArgs(RValue* args, int32_t* font, int32_t* sprite) {
    *font = StrictFont(args, 0);
    // The strict lookup only proves that the index lies within the table, so an emptied slot has
    // to be caught here. The font is tested before the sprite, so when both are missing the error
    // is about the font.
    if (!Font_Exists(*font)) {
        ZVError("Trying to replace non-existing font.");
        return false;
    }
    *sprite = SpriteArg(args, 1, "Trying to replace font from non-existing sprite.");
    // Both outputs may be used only after a true return; on false the sprite is either untouched
    // or -1.
    return *sprite >= 0;
}

}  // namespace

// Unlike the add functions, this answers 1 or 0 and not a reference: the font keeps its index, so
// references scripts already hold go on naming the same slot.
void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t font = -1, sprite = -1;
    if (!ReplaceArgs(args, &font, &sprite)) return;
    const bool done = Font_ReplaceSprite(font, sprite, ZVGetInt32(args, 2), ZVGetBool(args, 3), ZVGetInt32(args, 4));
    SetNumber(result, done ? 1 : 0);
}

void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t font = -1, sprite = -1;
    if (!ReplaceArgs(args, &font, &sprite)) return;
    const char* map = ZVGetString(args, 2);
    const bool done = Font_ReplaceSpriteExt(font, sprite, map, ZVGetBool(args, 3), ZVGetInt32(args, 4));
    SetNumber(result, done ? 1 : 0);
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t font = StrictFont(args, 0);
    // Needed although the lookup is strict: deleting the same font twice can give an index still
    // inside the table whose slot is empty, and that ends in this error.
    if (!Font_Exists(font)) {
        ZVError("Trying to delete non-existing font.");
        return;
    }
    SetNumber(result, Font_Delete(font) ? 1 : 0);
}

// Ties each script name to its function; the number is the argument count. It has to cover the
// highest index the function reads: F_FontAdd reads args 0 to 5, so it is registered with 6, and
// the replacers read 0 to 4, so they have 5.
void InitFontFunctions() {
    Function_Add("font_exists", F_FontExists, 1, false);
    Function_Add("font_get_name", F_FontGetName, 1, false);
    Function_Add("font_get_fontname", F_FontGetFontName, 1, false);
    Function_Add("font_get_size", F_FontGetSize, 1, false);
    Function_Add("font_get_bold", F_FontGetBold, 1, false);
    Function_Add("font_get_italic", F_FontGetItalic, 1, false);
    Function_Add("font_get_first", F_FontGetFirst, 1, false);
    Function_Add("font_get_last", F_FontGetLast, 1, false);
    Function_Add("font_add_enable_aa", F_FontAddEnableAA, 1, false);
    Function_Add("font_add_get_enable_aa", F_FontAddGetEnableAA, 0, false);
    Function_Add("font_add", F_FontAdd, 6, false);
    Function_Add("font_add_sprite", F_FontAddSprite, 4, false);
    Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, false);
    Function_Add("font_replace_sprite", F_FontReplaceSprite, 5, false);
    Function_Add("font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, false);
    Function_Add("font_delete", F_FontDelete, 1, false);
}
