// Texture and texture-group built-ins over the texture slots, the group table
// and the load manager. Missing groups and sprites are reported on the
// console and never raise; only the list built-ins' argument count does.
#include "runtime/builtins/drawing/TextureFunctions.h"

#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

using namespace assetresults;

// The overlay's texture-group view and the overlay itself.
constexpr uint32_t kOverlayTextureGroups = 0x80u;
// Set together with the view bit when group debugging is turned on. Turning it off clears the view
// bit alone, so other overlay views stay visible.
constexpr uint32_t kOverlayOn = 0x40000000u;

// A texture id, or a registered page entry's texture id; -1 for anything else.
int TextureIdOf(RValue* args, int i) {
    // Undefined is caught before any conversion, so it gives -1 and never reaches the integer
    // converter.
    const RValue* v = &args[i];
    if (KIND_OF(v) == KIND_UNDEFINED) return -1;
    const int64_t value = KIND_OF(v) == KIND_PTR ? int64_t(reinterpret_cast<intptr_t>(v->ptr)) : ZVGetPtrOrInt(args, i);
    // With 5 slots, the values -1 to 4 are returned as they are. Anything else, such as 5 or a
    // large handle, is taken as a page entry and looked up.
    if (value == -1 || value == 0 || (value > 0 && value < GR_Texture_Count())) return int(value);
    return TexturePageEntry_TextureId(value);
}

// The group a string argument names, with its id; null (and no message) for
// anything but a string.
STextureGroupInfo* GroupArg(RValue* args, int i, int* id) {
    *id = -1;
    // The id is already -1 here, so a caller that ignores the null result still does not hold a
    // stale group number.
    if (KIND_OF(&args[i]) != KIND_STRING) return nullptr;
    return TextureGroupInfo_Find(ZVGetString(args, i), id);
}

// A slot counts as uploaded when it exists, is not a placeholder, has a texture, and that texture
// carries TEX_READY. A null slot is simply not ready, so callers can pass a lookup's result
// straight in.
bool IsUploaded(const RTexture* slot) {
    return slot && !slot->placeholder && slot->pTexture && (slot->pTexture->flags & TEX_READY) != 0;
}

// The slot when it holds its own texture, looked up with loading requested.
RTexture* OwnTextureLoading(int id) {
    RTexture* slot = GR_Texture_Get(id, true, true, false, false);
    return slot && !slot->placeholder && slot->pTexture ? slot : nullptr;
}

void Prefetch(int id) {
    if (RTexture* slot = OwnTextureLoading(id)) Graphics::PrefetchTexture(slot->pTexture);
}

// Uses the lookup that does not load, since fetching a page just to release it would be wasted
// work. Slots without a texture of their own are skipped.
void Flush(int id) {
    RTexture* slot = GR_Texture_Get_NoLoad(id);
    if (slot && !slot->placeholder && slot->pTexture) Graphics::FlushTexture(slot->pTexture);
}

// The four list built-ins: one group name, an array sized to the list.
template <typename Fill>
void GroupList(RValue& result, const char* name, int argc, RValue* args,
               const std::vector<int32_t> STextureGroupInfo::*list, Fill fill) {
    // The result becomes an empty array before any check, so a wrong argument count, a non-string
    // argument or an unknown group still leaves the script an array it can measure and loop over.
    SetNewArray(result, 0);
    if (argc != 1) {
        ZVError("%s() - needs the name of the texture group", name);
        return;
    }
    int id = -1;
    const STextureGroupInfo* group = GroupArg(args, 0, &id);
    if (!group) return;
    const std::vector<int32_t>& items = group->*list;
    // Replaces the empty array with one of the final size; the fill callback then writes each
    // element in place, in the order of the group's list.
    RefDynamicArrayOfRValue* array = SetNewArray(result, int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) fill(array->m_items[i], items[i]);
}

// Textures in a group are reported at whatever level the hook is called. Those outside a group
// need a level above 1, so level 1 shows grouped textures and level 2 shows both.
void DebugLine(Texture* texture, const char* verb) {
    if (!texture || texture->slot == -1) return;
    const STextureGroupInfo* group = TextureGroupInfo_FindTex(texture->slot);
    if (group)
        dbg_csol.Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", verb,
                        group->pName ? group->pName : "", texture->slot, texture->width, texture->height);
    else if (g_TextureDebugMessages > 1)
        dbg_csol.Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", verb, texture->slot,
                        texture->width, texture->height);
}

}  // namespace

// Answers 1 or 0 for a single texture or for a whole group named by a string. It looks slots up
// without loading them, so a script can poll it each frame without starting an upload.
void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (KIND_OF(&args[0]) == KIND_STRING) {
        int id = -1;
        const STextureGroupInfo* group = TextureGroupInfo_Find(ZVGetString(args, 0), &id);
        if (!group) {
            rel_csol.Output("texture_is_ready(): Texture group %s not found\n", ZVGetString(args, 0));
            return;
        }
        // The result is still 0 here, so the first page that is not uploaded ends the check. A
        // group with no textures passes the loop and answers 1.
        for (int32_t texture : group->textureIDs)
            if (!IsUploaded(GR_Texture_Get_NoLoad(texture))) return;
        SetNumber(result, 1);
        return;
    }
    SetNumber(result, IsUploaded(GR_Texture_Get_NoLoad(TextureIdOf(args, 0))) ? 1 : 0);
}

// The result is -1 on every path, success included, so a script has to ask texture_is_ready
// whether the upload happened.
void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    if (KIND_OF(&args[0]) == KIND_STRING) {
        int id = -1;
        const STextureGroupInfo* group = TextureGroupInfo_Find(ZVGetString(args, 0), &id);
        if (!group) {
            rel_csol.Output("texture_prefetch(): Texture group %s not found\n", ZVGetString(args, 0));
            return;
        }
        // Copied: loading a page may change the group's record.
        const std::vector<int32_t> textures = group->textureIDs;
        for (int32_t texture : textures) Prefetch(texture);
        // The group's state is refreshed once, after all its pages have been requested, and not
        // once per page.
        TextureGroupInfo_RefreshTextureState(id);
        return;
    }
    const int texture = TextureIdOf(args, 0);
    RTexture* slot = OwnTextureLoading(texture);
    // Leaves before the slot is dereferenced for its texture and group index; a placeholder or an
    // empty slot also ends here.
    if (!slot) return;
    Graphics::PrefetchTexture(slot->pTexture);
    TextureGroupInfo_RefreshTextureState(slot->groupIndex);
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    if (KIND_OF(&args[0]) == KIND_STRING) {
        int id = -1;
        const STextureGroupInfo* group = TextureGroupInfo_Find(ZVGetString(args, 0), &id);
        if (!group) {
            rel_csol.Output("texture_flush(): Texture group %s not found\n", ZVGetString(args, 0));
            return;
        }
        // Pending requests are aborted before the pages are released. In the other order a queued
        // load could bring a page back just after it was flushed.
        TextureLoadManager::AbortTextureGroupLoadRequests(id, true);
        const std::vector<int32_t> textures = group->textureIDs;
        for (int32_t texture : textures) Flush(texture);
        return;
    }
    const int texture = TextureIdOf(args, 0);
    // A negative id names no texture, so neither the load manager nor the slot table is asked
    // about it.
    if (texture < 0) return;
    TextureLoadManager::AbortTextureLoadRequests(texture, true);
    Flush(texture);
}

void F_TexturegroupGetTextures(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList(result, "texturegroup_get_textures", argc, args, &STextureGroupInfo::textureIDs,
              [](RValue& v, int32_t id) {
                  FREE_RValue(&v);
                  v.flags = 0;
                  // Ids are handed out as pointer values, which TextureIdOf reads back through its
                  // KIND_PTR case. Texture 7 leaves as pointer value 7 and returns as id 7 when
                  // passed to texture_flush.
                  v.kind = KIND_PTR;
                  v.ptr = reinterpret_cast<void*>(intptr_t(id));
              });
}

void F_TexturegroupGetSprites(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Sprites, fonts and tilesets come back as tagged references, unlike textures, so the script
    // value carries its asset type along with the index.
    GroupList(result, "texturegroup_get_sprites", argc, args, &STextureGroupInfo::spriteIDs,
              [](RValue& v, int32_t id) { SetRef(v, reftag::kSprite, id); });
}

void F_TexturegroupGetFonts(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList(result, "texturegroup_get_fonts", argc, args, &STextureGroupInfo::fontIDs,
              [](RValue& v, int32_t id) { SetRef(v, reftag::kFont, id); });
}

void F_TexturegroupGetTilesets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList(result, "texturegroup_get_tilesets", argc, args, &STextureGroupInfo::tilesetIDs,
              [](RValue& v, int32_t id) { SetRef(v, reftag::kTileset, id); });
}

void F_TexturegroupGetNames(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Names are gathered first because the array is created at its final size, and unused records
    // in the table must not leave gaps in it.
    std::vector<const char*> names;
    for (const STextureGroupInfo& g : g_TextureGroupInfo)
        if (g.inUse) names.push_back(g.pName);
    RefDynamicArrayOfRValue* array = SetNewArray(result, int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) SetText(array->m_items[i], names[i]);
}

void F_TexturegroupLoad(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    // A missing or non-string argument gives -1 silently; a string that matches no group gives -1
    // with a console line.
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING) return;
    int id = -1;
    if (!GroupArg(args, 0, &id)) {
        rel_csol.Output("texturegroup_load(): Texture group \"%s\" not found\n", ZVGetString(args, 0));
        return;
    }
    // Prefetching is on unless the script passes a second argument that converts to false. Whether
    // the load is asynchronous comes from the manager's default, not from the call.
    const bool prefetch = argc < 2 || ZVGetBool(args, 1);
    if (TextureLoadManager::LoadGroup(id, prefetch, g_pTexLoadMan->m_AsyncByDefault != 0)) SetNumber(result, 0);
}

void F_TexturegroupUnload(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING) return;
    int id = -1;
    if (!GroupArg(args, 0, &id)) {
        rel_csol.Output("texturegroup_unload(): Texture group \"%s\" not found\n", ZVGetString(args, 0));
        return;
    }
    if (TextureLoadManager::UnloadGroup(id)) SetNumber(result, 0);
}

void F_TexturegroupGetStatus(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING) return;
    int id = -1;
    if (!GroupArg(args, 0, &id)) {
        rel_csol.Output("texturegroup_get_status(): Texture group \"%s\" not found\n", ZVGetString(args, 0));
        return;
    }
    const int status = TextureGroupInfo_GetStatus(id);
    // The status lookup uses -1 for a failure, the same value already stored as the result. The
    // console line is what tells this case from a bad argument.
    if (status == -1) {
        rel_csol.Output("texturegroup_get_status(): Cannot determine status of texture group \"%s\"\n",
                        ZVGetString(args, 0));
        return;
    }
    SetNumber(result, status);
}

// Each setting changes only when its argument is present: a call with one argument leaves the
// debug mode and the placeholder sprite alone. The result is -1 whatever was set.
void F_TexturegroupSetMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    // The argument is inverted: true turns automatic loading off, and false turns it on.
    if (argc >= 1) g_pTexLoadMan->m_AutomaticLoading = ZVGetBool(args, 0) ? 0 : 1;
    if (argc >= 2) {
        const bool debug = ZVGetBool(args, 1);
        g_pTexLoadMan->m_DebugMode = debug ? 1 : 0;
        if (debug)
            GraphicsPerf::ms_DisplayFlags |= kOverlayOn | kOverlayTextureGroups;
        else
            GraphicsPerf::ms_DisplayFlags &= ~kOverlayTextureGroups;
    }
    if (argc >= 3) {
        int32_t sprite = ZVGetInt32(args, 2);
        // An unknown sprite is not an error; it is replaced by -1, so the manager never stores an
        // index that failed this check.
        if (!Sprite_Exists(sprite)) {
            rel_csol.Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                            sprite);
            sprite = -1;
        }
        g_pTexLoadMan->m_PlaceholderSprite = sprite;
    }
}

void F_TexturegroupExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int id = -1;
    SetBool(result, argc >= 1 && GroupArg(args, 0, &id) != nullptr);
}

// Stores the level as given, without a range check. DebugLine reads it to decide whether textures
// outside a group are reported.
void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_TextureDebugMessages = ZVGetInt32(args, 0);
    SetNumber(result, -1);
}

void TextureDebugReady(Texture* texture) { DebugLine(texture, "unpacked"); }

void TextureDebugFlushed(Texture* texture) { DebugLine(texture, "flushed"); }

// The pair is positional, ready first and flushed second; swapping them would print the wrong
// verb.
void TextureFunctions_Link() { TextureLoadManager_SetDebugHooks({TextureDebugReady, TextureDebugFlushed}); }

// Rows registered with -1 belong to functions that accept optional arguments and test argc
// themselves. The others state a fixed count.
void InitTextureFunctions() {
    Function_Add("texture_is_ready", F_TextureIsReady, 1, false);
    Function_Add("texture_prefetch", F_TexturePrefetch, 1, false);
    Function_Add("texture_flush", F_TextureFlush, 1, false);
    Function_Add("texturegroup_get_textures", F_TexturegroupGetTextures, 1, false);
    Function_Add("texturegroup_get_sprites", F_TexturegroupGetSprites, 1, false);
    Function_Add("texturegroup_get_fonts", F_TexturegroupGetFonts, 1, false);
    Function_Add("texturegroup_get_tilesets", F_TexturegroupGetTilesets, 1, false);
    Function_Add("texturegroup_get_names", F_TexturegroupGetNames, 0, false);
    Function_Add("texturegroup_load", F_TexturegroupLoad, -1, false);
    Function_Add("texturegroup_unload", F_TexturegroupUnload, 1, false);
    Function_Add("texturegroup_get_status", F_TexturegroupGetStatus, 1, false);
    Function_Add("texturegroup_set_mode", F_TexturegroupSetMode, -1, false);
    Function_Add("texturegroup_exists", F_TexturegroupExists, 1, false);
    Function_Add("texture_debug_messages", F_TextureDebugMessages, 1, false);
}
