// The tilesets' and the view area's links to the graphics layer.
#include "runtime/layers/TilesetGraphics.h"

#include <cstring>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/layers/Tileset.h"
#include "runtime/world/Room.h"

namespace {

// A page entry's texture id, or the id itself; the slot may stand in with a
// placeholder while its own texture loads.
bool LookUp(const TilesetPageEntry* entry, int textureID, TilesetTexture* out) {
    // The entry takes precedence; textureID is read only when entry is null.
    const int id = entry ? entry->texture : textureID;
    RTexture* t = GR_Texture_Get(id);
    // out is left untouched on failure, so callers must check the result before using it.
    if (!t || !t->pTexture) return false;
    out->texture = t->pTexture;
    out->texelWidth = t->texelW;
    out->texelHeight = t->texelH;
    return true;
}

// Returns -1 for an unusable bitmap, which CTileset reads as having no texture.
int CreateTexture(CBitmap32* bitmap, bool preload) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    CBitmap32::PixelData* data = bitmap->GetData();
    // The byte count is compared in 64 bits: 40000 by 40000 pixels need 6.4 billion bytes, more
    // than an int holds. It also keeps the fill from reading past the pixel data.
    if (w <= 0 || h <= 0 || !data->pixels || int64_t(data->length) < int64_t(w) * h * 4) return -1;
    const int id = GR_Texture_Create_And_Fill(w, h, data->pixels, w * h * 4, 6, 0);
    if (preload && id >= 0) GR_Texture_Preload(id);
    return id;
}

CBitmap32* CopyBitmap(const CBitmap32* bitmap) {
    // The cast only lets a const bitmap reach the copying constructor; the caller owns the result
    // and releases it through FreeBitmap.
    return bitmap ? new CBitmap32(const_cast<CBitmap32*>(bitmap)) : nullptr;
}

void FreeBitmap(CBitmap32* bitmap) { delete bitmap; }

void BitmapSize(const CBitmap32* bitmap, int* width, int* height) {
    *width = bitmap ? bitmap->GetWidth() : 0;
    *height = bitmap ? bitmap->GetHeight() : 0;
}

bool RoomSize(int* width, int* height) {
    // Without a running room the outputs keep their values.
    if (!Run_Room) return false;
    *width = Run_Room->m_width;
    *height = Run_Room->m_height;
    return true;
}

}  // namespace

void Tileset_LinkGraphics() {
    Tileset_SetTextureLookup(LookUp);
    TilesetImageFunctions functions;
    functions.createTexture = CreateTexture;
    functions.freeTexture = GR_Texture_Free;
    functions.copyBitmap = CopyBitmap;
    functions.freeBitmap = FreeBitmap;
    functions.bitmapSize = BitmapSize;
    // The table is copied by value, so the local variable may go out of scope.
    Tileset_SetImageFunctions(functions);
    DrawSetup_SetRoomSizeSource(RoomSize);
}
