// Sprites added, replaced and copied at run time, and the HTTP and
// background-load paths that fill them later.
#include "runtime/sprites/SpriteAdd.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/images/AsyncImageReads.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/http/HttpRequestHandler.h"
#include "runtime/platform/native/RunnerInterface.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/sprites/VectorShapes.h"

namespace {

// Shared by the whole file and replaced as one unit by SpriteRuntime_SetHooks. A hook may be left
// null, so each use here tests the pointer first and falls back to a default, a failure or doing
// nothing.
SpriteRuntimeHooks g_hooks;

constexpr int32_t kDefaultHttpTimeoutMs = 60000;
constexpr int kPlaceholderSize = 64;
// Page entries hold 16-bit sizes: a wider or taller background image cannot be described.
constexpr int kMaxEntrySize = 0x7FFF;

// Bits packed by Flags into SpriteAddRecord::flags, so that the options given to an HTTP add
// survive until FillFromReply decodes the answer.
enum : int32_t { kFlagPrecise = 1, kFlagRemoveBack = 2, kFlagSmooth = 4, kFlagPreload = 8 };

bool IsHttp(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}
bool IsDataUrl(const char* name) { return std::strncmp(name, "data:", 5) == 0; }

// Only text is lowered, so suffix must be given in lower case. "A.ZVS" against ".zvs" has n = 5
// and m = 4, so the comparison starts at text[1]. The unsigned char cast matters because tolower
// is undefined for negative char values.
bool EndsWithNoCase(const char* text, const char* suffix) {
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i)
        if (std::tolower(static_cast<unsigned char>(text[n - m + i])) != suffix[i]) return false;
    return true;
}

bool FileFound(const char* name) { return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name); }

int32_t HttpTimeout() { return g_hooks.httpTimeoutMs ? g_hooks.httpTimeoutMs() : kDefaultHttpTimeoutMs; }

void InstancesChanged(int index) {
    if (g_hooks.instancesChanged) g_hooks.instancesChanged(index);
}

// The slot's sprite carries its id and the table's name (loaders clear both).
void Stamp(int index) {
    // Has to run after a load, not before it, or the loader wipes what was set here. An index
    // without a sprite is ignored.
    if (CSprite* s = Sprite_Data(index)) {
        s->m_index = index;
        s->m_pName = Sprite_Name(index);
    }
}

// Precise plus smooth, for example, gives 1 | 4 = 5.
int Flags(bool precise, bool removeBack, bool smooth, bool preload) {
    return (precise ? kFlagPrecise : 0) | (removeBack ? kFlagRemoveBack : 0) | (smooth ? kFlagSmooth : 0) |
           (preload ? kFlagPreload : 0);
}

// The record is copied to the heap because the request outlives the caller's temporary.
// ASYNCFunc_SpriteCleanup deletes that copy through m_pUserData, so the process functions only
// read it.
void StartHttpAdd(const char* url, const SpriteAddRecord& record, HttpProcessFn process) {
    LoadSave::HTTP_Get(url, process, ASYNCFunc_SpriteCleanup, new SpriteAddRecord(record), HttpTimeout());
}

// Event 60 for an add that never started.
void RaiseImageLoaded(const char* name, int status) {
    // Sprite_Add_Async passes -3 when the name is found nowhere and -4 when the load could not
    // start. The id is -1 because the new slot is removed again in both cases.
    const int map = CreateDsMap();
    AddToDsMap(map, "filename", name);
    AddToDsMap(map, "id", -1.0);
    AddToDsMap(map, "http_status", 0.0);
    AddToDsMap(map, "status", double(status));
    CreateAsynEventWithDSMap(map, 60);
}

bool LoadFile(CSprite* s, const char* name, int frames, bool precise, bool removeBack, bool smooth, bool preload,
              int xOrigin, int yOrigin, bool keepAlpha) {
    // The data URL test comes first so that an inline payload that happens to end in ".zvs" is not
    // taken for a file name. The hook receives only the origin; the frame count and flags apply to
    // the other formats. Without a hook a .zvs load fails.
    if (!IsDataUrl(name) && EndsWithNoCase(name, ".zvs"))
        return g_hooks.loadZVS && g_hooks.loadZVS(s, name, xOrigin, yOrigin);
    return s->LoadFromFile(name, frames, precise, removeBack, smooth, preload, xOrigin, yOrigin, keepAlpha);
}

// Carries the request's id in the pointer value instead of its address. A callback that arrives
// after the request has gone then gets null from the lookup rather than a dangling pointer.
// SpriteAddAsyncLoadFunc reverses the cast.
void* RequestUser(int requestId) { return reinterpret_cast<void*>(static_cast<intptr_t>(requestId)); }

// Queues a background load of a file; false when it cannot start.
bool LoadFromFileAsync(const char* name, int sprite, int frames, int xOrigin, int yOrigin, bool prefetch,
                       bool fromBundle) {
    auto* request = new SSpriteLoadRequest(TextureLoadManager::NextSpriteRequestId(), sprite, frames, xOrigin, yOrigin,
                                           prefetch, name);
    // Taken before the request is handed over; from then on the request is reached only by looking
    // up this id under the texture load lock.
    const int id = request->m_RequestID;
    TextureLoadManager::ProcessSpriteLoadRequest(request, true);
    if (EndsWithNoCase(name, ".json")) {
        // A skeleton: the request holds it while its files are read.
        auto* skeleton = new CSkeletonSprite(name, id);
        TextureLoadLock lock;
        SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(id);
        // Ownership passes to the request only if it holds this very skeleton. If the request has
        // gone or holds another one, the skeleton is deleted here.
        if (!r || r->m_pSkeleton != skeleton) delete skeleton;
        return true;
    }
    // A save file is read at once on this thread, then passed to the same callback the bundle read
    // uses. The callback takes over the buffer. A failed read therefore still returns true and
    // shows up as the request's state instead.
    if (!fromBundle) {
        uint32_t size = 0;
        uint8_t* data = LoadSave::ReadSaveFile(name, &size);
        SpriteAddAsyncLoadFunc(data, size, RequestUser(id));
        return true;
    }
    if (LoadSave::ReadBundleFileAsync(name, SpriteAddAsyncLoadFunc, RequestUser(id))) return true;
    // The caller reports the failure: the queued request ends without an event.
    TextureLoadLock lock;
    if (SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(id)) r->m_Aborted.store(1);
    return false;
}

// Fills a slot from an HTTP reply; true when the sprite holds the image.
bool FillFromReply(HTTP_REQ_CONTEXT* request, const SpriteAddRecord& record) {
    // The sprite may have been deleted while the download ran, so it is looked up again by index
    // and may be null.
    CSprite* s = Sprite_Data(record.index);
    const bool hasData = request->m_pData && request->m_received > 0;
    bool loaded = false;
    // A 200 reply with an empty body counts as a failure, as does a sprite that no longer exists.
    if (request->m_httpStatus == 200 && hasData && s) {
        const bool removeBack = (record.flags & kFlagRemoveBack) != 0;
        loaded = s->LoadFromBuffer(request->m_pData, request->m_received, record.frames,
                                   (record.flags & kFlagPrecise) != 0, removeBack, (record.flags & kFlagSmooth) != 0,
                                   record.xOrigin, record.yOrigin, !removeBack);
        if (!loaded)
            dbg_csol.Output("Failed to decode data in Sprite_Add %s\n", request->m_pURL ? request->m_pURL : "");
    }
    // Runs after a failed decode too: the load may already have cleared the id and name, and
    // instances must learn of whatever the sprite now holds.
    if (s) {
        Stamp(record.index);
        InstancesChanged(record.index);
    }
    return loaded;
}

// The visible columns and rows of each frame become its page entry, and
// together the sprite's box (a worker thread; no request lock held).
struct DecodedFrames {
    // One entry for each frame in order, blank frames included, so an entry's position is its
    // frame number.
    std::vector<ZVTPageEntry> entries;
    // Inclusive pixel positions measured from a frame's own corner, not from the corner of the
    // whole strip.
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Frames lie side by side in one strip of 4-byte pixels. The division drops leftover columns on
// the right: width 100 with 3 frames gives 33 each, and column 99 belongs to none. The count must
// be at least 1 and at most width, which the caller ensures by clamping.
DecodedFrames MeasureFrames(const uint8_t* pixels, int width, int height, int count) {
    DecodedFrames out;
    const int fw = width / count;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        // The limits start inside out, so the first visible pixel sets all four. A maxX still at
        // -1 after the scan means that the frame has no visible pixel.
        int minX = fw, maxX = -1, minY = height, maxY = -1;
        for (int y = 0; y < height; ++y) {
            // With width 128 and 2 frames, row 2 of frame 1 starts at byte (2 * 128 + 64) * 4 =
            // 1280. The size_t casts keep large images from overflowing int.
            const uint8_t* row = pixels + (size_t(y) * size_t(width) + size_t(i) * size_t(fw)) * 4;
            for (int x = 0; x < fw; ++x)
                if (row[size_t(x) * 4 + 3] != 0) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        }
        ZVTPageEntry e{};
        e.original_width = static_cast<int16_t>(fw);
        e.original_height = static_cast<int16_t>(height);
        // No texture page is assigned at this stage; only the geometry is known.
        e.texture = -1;
        if (maxX < 0) {
            // Nothing visible: a 1 x 1 crop at the frame's corner, as data-file frames have.
            e.x = static_cast<int16_t>(i * fw);
            e.w = e.h = e.crop_width = e.crop_height = 1;
            out.entries.push_back(e);
            continue;
        }
        // x is a position in the strip, while x_offset is relative to the frame. For frame 1 of
        // 64-pixel frames with columns 10 to 19 visible, x = 74, x_offset = 10 and w = 19 - 10 + 1
        // = 10.
        e.x = static_cast<int16_t>(i * fw + minX);
        e.y = static_cast<int16_t>(minY);
        e.w = e.crop_width = static_cast<int16_t>(maxX - minX + 1);
        e.h = e.crop_height = static_cast<int16_t>(maxY - minY + 1);
        e.x_offset = static_cast<int16_t>(minX);
        e.y_offset = static_cast<int16_t>(minY);
        out.entries.push_back(e);
        // The first visible frame sets the box and later ones widen it. Blank frames have already
        // left through continue, so they cannot pull the box towards the corner.
        if (!any) {
            out.left = float(minX), out.right = float(maxX), out.top = float(minY), out.bottom = float(maxY);
            any = true;
        } else {
            out.left = std::min(out.left, float(minX)), out.right = std::max(out.right, float(maxX));
            out.top = std::min(out.top, float(minY)), out.bottom = std::max(out.bottom, float(maxY));
        }
    }
    // When all frames are blank the box covers a full frame instead of collapsing to the single
    // pixel at 0, 0.
    if (!any) out.right = float(fw - 1), out.bottom = float(height - 1);
    return out;
}

// Applies a background request to its sprite. False means that the sprite has gone or the setup
// failed; in either case neither the stamp nor the instance notice happens.
bool SetupHook(int sprite, SSpriteLoadRequest* request) {
    CSprite* s = Sprite_Data(sprite);
    if (!s || !s->SetupFromRequest(request)) return false;
    Stamp(sprite);
    InstancesChanged(sprite);
    return true;
}

// Yields -1 for a missing sprite as well as for one without textures.
int FirstTexture(int sprite) {
    const CSprite* s = Sprite_Data(sprite);
    return s && s->m_pTextures && s->m_numTextures > 0 ? s->m_pTextures[0] : -1;
}

}  // namespace

void SpriteRuntime_SetHooks(const SpriteRuntimeHooks& hooks) { g_hooks = hooks; }
const SpriteRuntimeHooks& SpriteRuntime_Hooks() { return g_hooks; }

// Hands the sprite functions to the texture load manager as a table of callbacks, and connects the
// vector sprites and the native extension entries.
void SpriteRuntime_Link() {
    TextureLoadSpriteFunctions functions;
    functions.exists = Sprite_Exists;
    functions.firstTextureId = FirstTexture;
    functions.setupFromRequest = SetupHook;
    functions.atlasReadCallback = SkeletonLoadTextureFileFunc;
    functions.readCompletionJob = SkeletonLoadTextureCheckCompleteFunc;
    // The cast back to the real type is essential: deleting through void* would not run the
    // skeleton's destructor.
    functions.freeSkeleton = [](void* skeleton) { delete static_cast<CSkeletonSprite*>(skeleton); };
    TextureLoadManager_SetSpriteFunctions(functions);
    VectorSprites_Link();
    // What native extensions reach of the background sprite loads.
    Extension_SetRunnerEntry(kRunnerSlotSpriteAdd, reinterpret_cast<void*>(ASYNCFunc_SpriteAdd));
    Extension_SetRunnerEntry(kRunnerSlotSpriteCleanup, reinterpret_cast<void*>(ASYNCFunc_SpriteCleanup));
    // The three entries work as a set: this one allocates the record, ASYNCFunc_SpriteAdd reads it
    // as its user value, and ASYNCFunc_SpriteCleanup deletes it.
    Extension_SetRunnerEntry(kRunnerSlotSpriteCreateAsync, reinterpret_cast<void*>(ZVCreateSpriteAsync));
}

// For a web address the index comes back at once and the image follows with the reply. For a file
// or data URL the load is finished on return, and -1 means that no sprite was added.
int Sprite_Add(const char* name, int frames, bool precise, bool removeBack, bool smooth, bool preload, int xOrigin,
               int yOrigin, bool placeholder) {
    if (!name) return -1;
    const int index = Sprite_AddEmpty(nullptr);
    if (IsHttp(name)) {
        StartHttpAdd(name, {index, frames, xOrigin, yOrigin, Flags(precise, removeBack, smooth, preload)},
                     placeholder ? ASYNCFunc_SpriteAddOrCreatePlaceholder : ASYNCFunc_SpriteAdd);
        return index;
    }
    // A data URL holds its own content, so it skips the file test. The short-circuit also means
    // that no load is attempted for a name that was not found.
    if ((!IsDataUrl(name) && !FileFound(name)) || !LoadFile(Sprite_Data(index), name, frames, precise, removeBack,
                                                            smooth, preload, xOrigin, yOrigin, !removeBack)) {
        // Removes the slot added above, which works only while it is still the last one; nothing
        // between the two calls may add another sprite.
        Sprite_RemoveLast();
        return -1;
    }
    Stamp(index);
    return index;
}

int Sprite_Add_Async(const char* name, int frames, int xOrigin, int yOrigin, bool prefetch) {
    if (!name) return -1;
    const int index = Sprite_AddEmpty(nullptr);
    // Zero means a single frame. Other odd counts pass through and are clamped once the image's
    // width is known.
    if (frames == 0) frames = 1;
    if (IsHttp(name)) {
        auto* request = new SSpriteLoadRequest(TextureLoadManager::NextSpriteRequestId(), index, frames, xOrigin,
                                               yOrigin, prefetch, name);
        const int id = request->m_RequestID;
        TextureLoadManager::ProcessSpriteLoadRequest(request, true);
        // The user value is a heap copy of the id, not the request itself, so the reply can find
        // out that the request has gone. ASYNCFunc_SpriteAddAsyncCleanup deletes it.
        LoadSave::HTTP_Get(name, ASYNCFunc_SpriteAddAsync, ASYNCFunc_SpriteAddAsyncCleanup, new int(id), HttpTimeout());
        return index;
    }
    // A save file wins over a bundle file of the same name, and the result also selects how
    // LoadFromFileAsync reads it.
    const bool inSave = LoadSave::SaveFileExists(name);
    if (!inSave && !LoadSave::BundleFileExists(name)) {
        RaiseImageLoaded(name, -3);
        Sprite_RemoveLast();
        return -1;
    }
    // A .zvs file does not go through a background request: the hook fills the sprite directly
    // during this call.
    const bool started = EndsWithNoCase(name, ".zvs")
                             ? g_hooks.loadZVS && g_hooks.loadZVS(Sprite_Data(index), name, xOrigin, yOrigin)
                             : LoadFromFileAsync(name, index, frames, xOrigin, yOrigin, prefetch, !inSave);
    if (!started) {
        RaiseImageLoaded(name, -4);
        Sprite_RemoveLast();
        return -1;
    }
    Stamp(index);
    return index;
}

bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool removeBack, bool smooth, bool preload,
                    int xOrigin, int yOrigin) {
    if (!name || index < 0 || index >= Sprite_Number()) return false;
    if (IsHttp(name)) {
        Sprite_FillSlot(index);
        StartHttpAdd(name, {index, frames, xOrigin, yOrigin, Flags(precise, removeBack, smooth, preload)},
                     ASYNCFunc_SpriteAdd);
        // On this path false means only that nothing has been replaced yet; the outcome arrives
        // with the HTTP reply.
        return false;
    }
    // Checked before the slot is touched, so a name that cannot be found leaves the existing
    // sprite as it was.
    if (!IsDataUrl(name) && !FileFound(name)) return false;
    CSprite* s = Sprite_FillSlot(index);
    const bool ok = LoadFile(s, name, frames, precise, removeBack, smooth, preload, xOrigin, yOrigin, !removeBack);
    // Done even when the load failed, since the slot's contents may have changed by then.
    Stamp(index);
    InstancesChanged(index);
    return ok;
}

int Sprite_Add_Alpha(const char* name, int frames, bool precise, bool preload, int xOrigin, int yOrigin) {
    // Web addresses and data URLs get no special handling here: the name has to be found as a save
    // or bundle file.
    if (!name || !FileFound(name)) return -1;
    const int index = Sprite_AddEmpty(nullptr);
    // The fixed arguments remove the background, do not smooth, and keep the alpha channel.
    // Sprite_Add instead keeps alpha only when the background is not removed.
    if (!Sprite_Data(index)->LoadFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin, true)) {
        Sprite_RemoveLast();
        return -1;
    }
    Stamp(index);
    return index;
}

bool Sprite_Replace_Alpha(int index, const char* name, int frames, bool precise, bool preload, int xOrigin,
                          int yOrigin) {
    // The index and the file are both checked before the slot is filled, so a rejected call
    // changes nothing.
    if (!name || index < 0 || index >= Sprite_Number() || !FileFound(name)) return false;
    CSprite* s = Sprite_FillSlot(index);
    const bool ok = s->LoadFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin, true);
    Stamp(index);
    return ok;
}

int Sprite_Add_BIN(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth, int xOrigin,
                   int yOrigin) {
    const int index = Sprite_AddEmpty(nullptr);
    // The pixels are passed as raw bytes, so the channel order is that of the 32-bit words in
    // memory.
    Sprite_Data(index)->LoadFromData(reinterpret_cast<const uint8_t*>(pixels), width, height, frames, precise, false,
                                     smooth, xOrigin, yOrigin, true);
    Stamp(index);
    return index;
}

int Sprite_Duplicate(int index) {
    const CSprite* source = Sprite_Data(index);
    if (!source) return -1;
    const int copy = Sprite_AddEmpty(nullptr);
    CSprite* s = Sprite_Data(copy);
    s->Assign(source);
    // Applies only to a copy that has no bitmaps and whose page entries are not its own. A copy
    // with its own bitmaps or entries is complete after Assign.
    if (s->m_numBitmaps == 0 && s->m_ppTPE && !s->m_bLocalTPE) {
        // Frames on the data file's pages are read back into bitmaps of the copy's own.
        std::vector<ZVTPageEntry> old;
        // Saved by value before the array is dropped, because the loop below needs the old sizes.
        // A null entry becomes an all-zero one, which later gets factor 1.
        for (int i = 0; i < s->m_numTPE; ++i) old.push_back(s->m_ppTPE[i] ? *s->m_ppTPE[i] : ZVTPageEntry{});
        if (s->GenerateBitmapData()) {
            // Frees only the array of pointers; the entries it points to belong to the data file.
            // Pointer and count are then cleared before InitLocalTPE sets up entries for the new
            // textures.
            delete[] s->m_ppTPE;
            s->m_ppTPE = nullptr;
            s->m_numTPE = 0;
            s->InitTexture(false, false);
            s->InitLocalTPE();
            for (int i = 0; i < s->m_numTPE && size_t(i) < old.size(); ++i) {
                // A page entry of width 0 takes factor 1 instead of dividing by zero.
                const int k = old[size_t(i)].w == 0
                                  ? 1
                                  : static_cast<int>(float(old[size_t(i)].crop_width) / float(old[size_t(i)].w));
                ZVTPageEntry* e = s->m_ppTPE[i];
                // A damaged entry's factor must not wrap the 16-bit sizes.
                e->crop_width = static_cast<int16_t>(std::clamp(e->crop_width * k, -32768, 32767));
                e->crop_height = static_cast<int16_t>(std::clamp(e->crop_height * k, -32768, 32767));
                e->original_width = e->crop_width;
                e->original_height = e->crop_height;
            }
            // The copy's masks come from its own bitmaps now: a precise
            // copy of a data-file sprite would otherwise have none.
            s->CreateMask();
        }
    }
    Stamp(copy);
    return copy;
}

bool Sprite_Assign(int destination, int source) {
    const CSprite* from = Sprite_Data(source);
    // The source and the destination range are verified before the slot is filled, so a bad index
    // on either side changes nothing.
    if (!from || destination < 0 || destination >= Sprite_Number()) return false;
    CSprite* to = Sprite_FillSlot(destination);
    // The flag is cleared after the copy, so a slot filled from a data-file sprite does not end up
    // marked as game data itself. Assigning a sprite to itself skips both steps.
    if (to != from && to->Assign(from)) to->m_bFromGameData = false;
    Stamp(destination);
    return true;
}

int Sprite_CreatePlaceholder(int index) {
    CSprite* s = Sprite_FillSlot(index);
    if (!s) return -1;
    // A filled circle of radius 32 about (32, 32) in the drawing colour; the
    // rest transparent, whatever the colour (a black circle stays visible).
    const uint32_t colour = (GR_Draw_Get_Color() & 0xFFFFFFu) | 0xFF000000u;
    std::vector<uint32_t> pixels(size_t(kPlaceholderSize) * kPlaceholderSize, 0u);
    const float c = kPlaceholderSize / 2.0f;
    for (int y = 0; y < kPlaceholderSize; ++y)
        for (int x = 0; x < kPlaceholderSize; ++x) {
            // Distances are taken from pixel centres, which keeps the circle symmetric. Pixel (0,
            // 32) gives 31.5² + 0.5² = 992.5, within 1024, and is drawn; pixel (0, 0) gives 1984.5
            // and stays transparent.
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            if (dx * dx + dy * dy <= c * c) pixels[size_t(y) * kPlaceholderSize + size_t(x)] = colour;
        }
    IBitmapLoader* loader = IBitmapLoader::Create(pixels.data(), kPlaceholderSize, kPlaceholderSize);
    IBitmap* bitmap = loader ? loader->Create(0) : nullptr;
    if (bitmap) s->CreateFromBitmap(bitmap, true, false, true, false, 0, 0, true);
    // Bitmap and loader both belong to this function, and the bitmap goes before the loader that
    // made it. Either may be null here, which delete accepts.
    delete bitmap;
    delete loader;
    Stamp(index);
    return index;
}

// Adds an empty sprite and returns a heap record describing how to fill it. The caller owns the
// record until it becomes a request's user data, where ASYNCFunc_SpriteCleanup deletes it. The
// index output may be null.
SpriteAddRecord* ZVCreateSpriteAsync(int* index, int xOrigin, int yOrigin, int frames, int flags) {
    const int id = Sprite_AddEmpty(nullptr);
    if (index) *index = id;
    return new SpriteAddRecord{id, frames, xOrigin, yOrigin, flags};
}

// Fills the sprite, then reports through a new map passed back in mapIndex; the return value is
// the event number. The id is reported even when the load failed, so a script can tell which add
// it was.
int ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* request, void* user, int* mapIndex) {
    const auto* record = static_cast<const SpriteAddRecord*>(user);
    const bool loaded = record && FillFromReply(request, *record);
    const int map = CreateDsMap();
    AddToDsMap(map, "filename", request->m_pURL ? request->m_pURL : "");
    AddToDsMap(map, "id", double(record ? record->index : -1));
    AddToDsMap(map, "http_status", double(request->m_httpStatus));
    // 0 only when a 200 reply decoded into the sprite.
    AddToDsMap(map, "status", loaded ? 0.0 : -1.0);
    *mapIndex = map;
    return 60;
}

int ASYNCFunc_SpriteAddOrCreatePlaceholder(HTTP_REQ_CONTEXT* request, void* user, int* mapIndex) {
    // Any 200 reply takes the normal route, so an image that fails to decode yields status -1 and
    // no placeholder. Only other statuses draw the circle, and those return no map.
    if (request->m_httpStatus == 200) return ASYNCFunc_SpriteAdd(request, user, mapIndex);
    const auto* record = static_cast<const SpriteAddRecord*>(user);
    if (record && Sprite_Exists(record->index)) {
        Sprite_CreatePlaceholder(record->index);
        InstancesChanged(record->index);
    }
    *mapIndex = -1;
    return 60;
}

void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* request) {
    delete static_cast<SpriteAddRecord*>(request->m_pUserData);
    // Cleared so that a repeated cleanup would delete null, which does nothing.
    request->m_pUserData = nullptr;
}

// Returns -1 on every path and leaves no map: the outcome is recorded in the load request's state
// instead of an event from here.
int ASYNCFunc_SpriteAddAsync(HTTP_REQ_CONTEXT* request, void* user, int* mapIndex) {
    *mapIndex = -1;
    if (!user) return -1;
    // Held to the end, including while decoding is started, so the request cannot change between
    // the lookup and the last store. A decoder finishing on a worker waits for this lock before it
    // touches the request.
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(*static_cast<int*>(user));
    if (!r) return -1;
    r->m_HttpStatus = request->m_httpStatus;
    const bool hasData = request->m_pData && request->m_received > 0;
    if (request->m_httpStatus == 200 && hasData && Sprite_Exists(r->m_SpriteIndex)) {
        // The reply's buffer stays with the HTTP request, so the decoder gets a copy that the load
        // request holds.
        auto* copy =
            static_cast<uint8_t*>(MemoryManager::Alloc(size_t(request->m_received) + 1, __FILE__, __LINE__, false));
        if (copy) {
            std::memcpy(copy, request->m_pData, size_t(request->m_received));
            r->m_pFileData.store(copy);
            r->m_FileLength.store(request->m_received);
            SpriteAddAsyncKickOffDecompression(r);
            return -1;
        }
    }
    // Reached for a status other than 200, an empty body, a deleted sprite or a failed allocation.
    r->m_State.store(eSLS_ReadFailed);
    return -1;
}

void ASYNCFunc_SpriteAddAsyncCleanup(HTTP_REQ_CONTEXT* request) {
    delete static_cast<int*>(request->m_pUserData);
    request->m_pUserData = nullptr;
}

// Takes over data on every path: it is either stored in the request or freed. Null data or a zero
// length marks a failed read.
void SpriteAddAsyncLoadFunc(uint8_t* data, uint32_t length, void* user) {
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(int(reinterpret_cast<intptr_t>(user)));
    if (!r) {
        if (data) MemoryManager::Free(data);
        return;
    }
    // The upper limit exists because m_FileLength is a signed 32-bit value; a longer file would
    // turn negative.
    if (data && length > 0 && length <= uint32_t(INT32_MAX)) {
        r->m_pFileData.store(data);
        r->m_FileLength.store(int32_t(length));
        SpriteAddAsyncKickOffDecompression(r);
        return;
    }
    if (data) MemoryManager::Free(data);
    r->m_State.store(eSLS_ReadFailed);
}

// Picks the decoder from the file's first bytes, never from its name, so a PNG called "a.gif"
// still decodes. Both callers hold the texture load lock. The result arrives in
// SpriteAddAsyncDecompressAsyncFunc.
void SpriteAddAsyncKickOffDecompression(SSpriteLoadRequest* r) {
    const uint8_t* b = r->m_pFileData.load();
    const int length = r->m_FileLength.load();
    // Four bytes are the most that the signature tests below read.
    if (!b || length < 4) return r->m_State.store(eSLS_DecodeFailed);
    // Decoding may finish on a worker before the decoder call returns.
    r->m_State.store(eSLS_Decoding);
    const int64_t user = r->m_RequestID;
    const char* failure = nullptr;
    // These four characters cover both GIF87a and GIF89a.
    if (std::memcmp(b, "GIF8", 4) == 0) {
        if (!ReadGIFFileAsync(b, length, SpriteAddAsyncDecompressAsyncFunc, user, -1, false))
            failure = "sprite_add_ext() - couldn't decompress GIF\n";
    } else if (b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0) {
        if (!ReadPNGFileAsync(b, length, SpriteAddAsyncDecompressAsyncFunc, user, -1, false))
            failure = "sprite_add_ext() - couldn't decompress PNG\n";
    } else if (std::memcmp(b, "fioq", 4) == 0 || std::memcmp(b, "2zoq", 4) == 0) {
        if (!ReadQOIFFileAsync(b, length, SpriteAddAsyncDecompressAsyncFunc, user, -1, false))
            failure = "sprite_add_ext() - couldn't decompress QIOF\n";
    } else if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        if (!ReadJPEGFileAsync(b, length, SpriteAddAsyncDecompressAsyncFunc, user, -1, false))
            failure = "sprite_add_ext() - couldn't decompress JPEG\n";
    } else {
        return r->m_State.store(eSLS_DecodeFailed);
    }
    if (failure) {
        dbg_csol.Output("%s", failure);
        // Replaces the decoding state set above, since no decoder was started that could end it.
        r->m_State.store(eSLS_DecodeFailed);
    }
}

// Takes over pixels and works in three steps: check the request under the lock, measure without
// it, then lock again to store. The request is found by id both times because it may disappear
// during the measuring.
void SpriteAddAsyncDecompressAsyncFunc(void* pixels, int width, int height, int64_t requestId) {
    int frames = 1;
    bool prefetch = false;
    {
        TextureLoadLock lock;
        SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(int(requestId));
        if (!r) {
            if (pixels) MemoryManager::Free(pixels);
            return;
        }
        if (!pixels || width <= 0 || height <= 0 || width > kMaxEntrySize || height > kMaxEntrySize) {
            if (pixels) MemoryManager::Free(pixels);
            return r->m_State.store(eSLS_DecodeFailed);
        }
        // Every frame needs at least one column: 16 frames asked of a 10-pixel image become 10,
        // and zero or less becomes 1. This also keeps MeasureFrames from dividing by zero.
        frames = std::clamp(r->m_NumFrames, 1, width);
        prefetch = r->m_Prefetch != 0;
    }
    // Measured without the lock: the main thread is not held up by a large image.
    DecodedFrames measured = MeasureFrames(static_cast<const uint8_t*>(pixels), width, height, frames);
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(int(requestId));
    if (!r) {
        MemoryManager::Free(pixels);
        return;
    }
    // Copied out of the vector because the request's frame array is released with
    // MemoryManager::Free, as the replacement below shows.
    auto* entries = static_cast<ZVTPageEntry*>(
        MemoryManager::Alloc(sizeof(ZVTPageEntry) * measured.entries.size(), __FILE__, __LINE__, false));
    if (!entries) {
        MemoryManager::Free(pixels);
        return r->m_State.store(eSLS_DecodeFailed);
    }
    std::memcpy(entries, measured.entries.data(), sizeof(ZVTPageEntry) * measured.entries.size());
    if (r->m_pFrames) MemoryManager::Free(r->m_pFrames);
    r->m_pFrames = entries;
    // Stores the clamped count, so that it matches the number of entries in m_pFrames.
    r->m_NumFrames = frames;
    r->m_BBoxLeft = measured.left;
    r->m_BBoxRight = measured.right;
    r->m_BBoxTop = measured.top;
    r->m_BBoxBottom = measured.bottom;
    r->m_Width.store(width);
    r->m_Height.store(height);
    if (prefetch) {
        // The exchange hands back any earlier pixels so they can be freed. Without prefetch only
        // the measurements are kept and the decoded pixels are dropped, while the encoded bytes in
        // m_pFileData are left alone.
        if (uint8_t* old = r->m_pPixels.exchange(static_cast<uint8_t*>(pixels))) MemoryManager::Free(old);
    } else {
        MemoryManager::Free(pixels);
    }
    // Set last, so that whoever sees the ready state also finds the frames, box, size and pixels
    // in place.
    r->m_State.store(eSLS_Ready);
}
