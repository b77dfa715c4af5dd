// The font table and the module's start and end: the glyph renderer, the
// "FONT" chunk, lookups by index and name, and the original fonts.
#include "runtime/text/FontTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/data/DataFileView.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/text/Font.h"
#include "runtime/text/GraphicsText.h"

// The handle of the glyph renderer (null when it failed to start).
FT_Library g_FreeTypeLibrary = nullptr;

namespace Font_Main {
// Fonts by index, null for an empty slot. It runs parallel to `names`, and `number` is the length
// of both, so the three change together.
std::vector<CFontKT*> items;
// Copies made by Dup, released with std::free and not with delete; null once the slot is deleted.
std::vector<char*> names;
int number = 0;
int originalNumber = 0;
// The data file's font of each original slot; kept alive while its slot is
// replaced or emptied, so that restoring it never hands out a freed font.
std::vector<CFontKT*> pOriginalFonts;
// Kept apart from `names` because deleting a slot frees its name there, while a reset has to bring
// it back.
std::vector<std::string> originalNames;
}  // namespace Font_Main

namespace {

using namespace Font_Main;

// Looks through all the originals, not just the one of the same index, so an original placed in
// another slot is protected too.
bool IsOriginal(const CFontKT* font) {
    return font && std::find(pOriginalFonts.begin(), pOriginalFonts.end(), font) != pOriginalFonts.end();
}

// Every font the table frees goes through here: the text module must not
// keep pointing at it.
void FreeFont(CFontKT* font) {
    if (!font) return;
    // Cleared before the delete, so the text module is never left with a dangling pointer.
    if (Graphics_Text::thefont == font) Graphics_Text::thefont = nullptr;
    delete font;
}

// Originals may be in both lists. The first loop therefore skips them and the second deletes each
// one, which avoids a double delete. IsOriginal needs pOriginalFonts intact during the first loop,
// so this order must stay.
void DeleteTable() {
    for (CFontKT*& f : items) {
        if (!IsOriginal(f)) FreeFont(f);
        f = nullptr;
    }
    for (CFontKT*& f : pOriginalFonts) {
        FreeFont(f);
        f = nullptr;
    }
    for (char*& n : names) {
        std::free(n);
        n = nullptr;
    }
    items.clear();
    names.clear();
    pOriginalFonts.clear();
    originalNames.clear();
    number = originalNumber = 0;
}

char* Dup(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

void Font_Init() {
    // The library is made once and outlives the table: FINALIZE_Font_Main comes through here again
    // and keeps the handle.
    if (!g_FreeTypeLibrary) {
        const FT_Error error = FT_Init_FreeType(&g_FreeTypeLibrary);
        if (error) {
            g_FreeTypeLibrary = nullptr;
            rel_csol.Output("Error while initialising FreeType %d\n", int(error));
        }
    }
    if (g_FreeTypeLibrary) {
        // The global takes over the spread FreeType starts with, so the SDF pass can tell when a
        // font needs another one.
        FT_Int spread = 0;
        const FT_Error error = FT_Property_Get(g_FreeTypeLibrary, "bsdf", "spread", &spread);
        if (error)
            rel_csol.Output("Couldn't get SDF spread value from FreeType %d\n", int(error));
        else
            g_Font_SDF_Spread = int(spread);
    }
    DeleteTable();
}

void Font_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t n = chunk.Count(0, "font list");
    const uint32_t start = chunk.offset(), end = chunk.offset() + chunk.length();

    // Read everything first: a damaged record leaves the old table in place.
    std::vector<CFontKT*> fonts(n, nullptr);
    // Both lists start as nulls, so the handler below can release every entry, however far the
    // reading got.
    std::vector<char*> fontNames(n, nullptr);
    try {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(1 + i);
            // A zero offset leaves an empty slot instead of being dropped, which keeps the indices
            // of later fonts in step with the file.
            if (record == 0) continue;
            auto* font = new CFontKT();
            // Stored before loading, so a throw from the loader still finds the font in the list
            // and frees it.
            fonts[i] = font;
            if (g_wadVersion > 16)
                font->LoadFromChunk(f, record, start, end);
            else
                font->LoadFromChunk_Prev(f, record, start, end);
            const char* name = f.Text(f.U32(record, "font name"), "font name");
            fontNames[i] = Dup(name ? name : "");
        }
    } catch (...) {
        // A plain delete is enough: these fonts were not yet in the table, so the text module
        // cannot be pointing at them.
        for (CFontKT* font : fonts) delete font;
        for (char* name : fontNames) std::free(name);
        throw;
    }
    // From here nothing reads the file any more, so the old table can go.
    DeleteTable();
    items = std::move(fonts);
    names = std::move(fontNames);
    // The same pointers, not copies: until a slot is replaced or deleted, its font is in both
    // lists.
    pOriginalFonts = items;
    for (char* name : names) originalNames.emplace_back(name ? name : "");
    number = originalNumber = int(n);
}

int Font_Number() { return number; }
int Font_Original_Number() { return originalNumber; }

bool Font_Exists(int index) { return index >= 0 && index < number && items[size_t(index)] != nullptr; }

CFontKT* Font_Data(int index) { return Font_Exists(index) ? items[size_t(index)] : nullptr; }

const char* Font_Name(int index) { return Font_Exists(index) ? names[size_t(index)] : "<undefined>"; }

// The lowest index wins when several filled slots share a name.
int Font_Find(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < number; ++i)
        if (items[size_t(i)] && names[size_t(i)] && std::strcmp(names[size_t(i)], name) == 0) return i;
    return -1;
}

// Appends to what the caller's list already holds; it is not cleared first.
void Font_List(std::vector<int>& list) {
    for (int i = 0; i < number; ++i)
        if (items[size_t(i)]) list.push_back(i);
}

// Counts filled slots, so it falls below Font_Number once a font has been deleted.
int CountFonts() {
    int n = 0;
    for (int i = 0; i < number; ++i)
        if (items[size_t(i)]) ++n;
    return n;
}

// The table owns the font from here on. Slots emptied by Font_Delete are not filled again: with 5
// slots of which slot 2 is empty, the new font gets index 5.
int Font_Add(CFontKT* font, const char* name) {
    if (items.size() == size_t(number)) {
        items.reserve(items.size() + 5);
        names.reserve(names.size() + 5);
    }
    items.push_back(font);
    names.push_back(Dup(name ? name : ""));
    return number++;
}

bool Font_Replace(int index, CFontKT* font) {
    if (!Font_Exists(index) || !font) return false;
    CFontKT*& slot = items[size_t(index)];
    // Putting a slot's own font back must not free it, and a displaced original has to stay alive
    // for a later reset. The name of the slot is left unchanged.
    if (slot != font && !IsOriginal(slot)) FreeFont(slot);
    slot = font;
    return true;
}

// The slot itself stays, empty, so the indices of the fonts after it do not move.
bool Font_Delete(int index) {
    if (!Font_Exists(index)) return false;
    CFontKT*& slot = items[size_t(index)];
    if (!IsOriginal(slot)) FreeFont(slot);
    slot = nullptr;
    std::free(names[size_t(index)]);
    names[size_t(index)] = nullptr;
    return true;
}

// Fonts added at run time lie at or past originalNumber and have nothing to go back to, so they
// are left alone.
void Font_Reset_to_Original(int index) {
    if (index < 0 || index >= originalNumber || size_t(index) >= pOriginalFonts.size()) return;
    CFontKT*& slot = items[size_t(index)];
    CFontKT* original = pOriginalFonts[size_t(index)];
    if (slot == original) return;
    // An empty slot passes through here as well: null is no original, and FreeFont ignores it.
    if (!IsOriginal(slot)) FreeFont(slot);
    slot = original;
    // A deleted slot gets its name back with the data file's font.
    std::free(names[size_t(index)]);
    // A slot the data file left empty becomes empty again, with a null name.
    names[size_t(index)] = original ? Dup(originalNames[size_t(index)].c_str()) : nullptr;
}

void Font_FreeTextures() {
    for (CFontKT* f : items)
        if (f) f->FreeTexture();
}

void FINALIZE_Font_Main() {
    // Textures go first, while the table still lists the fonts; Font_Init then empties it.
    Font_FreeTextures();
    Font_Init();
}

void Font_FillTextureGroupFunctions(TextureGroupAssetFunctions& functions) {
    functions.gameDataFontCount = Font_Original_Number;
    functions.resetFont = Font_Reset_to_Original;
    // The wrapper drops the bool that Font_Delete answers.
    functions.deleteFont = [](int index) { Font_Delete(index); };
}

// This font lives outside the table: it has no index, and DeleteTable does not free it.
CFontKT* MakeDefaultFont() {
    if (!Graphics_Text::deffont) Graphics_Text::deffont = new CFontKT(Font_builtin);
    return Graphics_Text::deffont;
}

void Font_DeleteDefault() {
    FreeFont(Graphics_Text::deffont);
    Graphics_Text::deffont = nullptr;
}
