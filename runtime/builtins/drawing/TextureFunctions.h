// The texture and texture-group built-ins: whether textures are uploaded,
// uploading and releasing them ahead of use, what a group holds, loading and
// unloading groups, the load manager's mode, and the console messages of
// uploads and releases.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;
struct Texture;

#define KESTOVA_TEXTURE_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_TEXTURE_BUILTIN(F_TextureIsReady);
KESTOVA_TEXTURE_BUILTIN(F_TexturePrefetch);
KESTOVA_TEXTURE_BUILTIN(F_TextureFlush);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupGetTextures);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupGetSprites);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupGetFonts);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupGetTilesets);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupGetNames);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupLoad);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupUnload);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupGetStatus);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupSetMode);
KESTOVA_TEXTURE_BUILTIN(F_TexturegroupExists);
KESTOVA_TEXTURE_BUILTIN(F_TextureDebugMessages);

#undef KESTOVA_TEXTURE_BUILTIN

// Console lines for a texture that became uploaded or was released (the
// back end reports them while the debug message level is not 0).
void TextureDebugReady(Texture* texture);
void TextureDebugFlushed(Texture* texture);

// Hands the load manager the two message routines above.
void TextureFunctions_Link();

// The texture rows of the resource family, in its order.
void InitTextureFunctions();
