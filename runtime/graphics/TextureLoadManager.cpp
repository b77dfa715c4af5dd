// The texture load manager's queues and state machines.
#include "runtime/graphics/TextureLoadManager.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/AsyncImageReads.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/http/HttpRequest.h"

// Loads texture pages, texture groups and sprites through three queues of requests, each request a
// small state machine. Asynchronous requests are appended to a queue, which then owns them, and
// Process moves each by at most one step per call; synchronous texture and group requests run to
// their end at once and stay with the caller. Reads and decodes may run on workers, whose
// callbacks look the request up again by id under the shared lock, since it may have been removed.
// A group request starts one request per page and then watches the group's state. Init must run
// first.
int g_TextureDebugMessages = 0;

namespace {

TextureLoadManager s_manager;
TextureLoadSpriteFunctions s_sprites;
TextureLoadEventSink s_eventSink = nullptr;
TextureLoadStateTrace s_trace = nullptr;
// Main-thread time a frame may spend uploading pages once one has been
// uploaded; the rest wait for the next frame (0: no limit).
int64_t s_uploadBudgetMicros = 4000;

// Names are at most 259 characters.
constexpr size_t kMaxName = 260;

// The copy is made with new[], so its owner must free it with delete[]. Null stays null.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Wraps to 0 after the largest value, so ids are never negative and -1 is free to mean that no
// request exists.
int NextId(int32_t& counter) {
    const int id = counter;
    counter = counter == INT32_MAX ? 0 : counter + 1;
    return id;
}

// A slot may show the placeholder while its page is missing; that texture does not belong to the
// slot and must not count as loaded.
bool OwnTexture(const RTexture* t) { return t && t->pTexture && !t->placeholder; }

// Texture requests change state only through here, so the trace sees each change. It can run on a
// worker, because the read and decode callbacks use it too.
void SetState(STextureLoadRequest* r, int state) {
    r->m_State.store(state);
    if (s_trace) s_trace(r, state);
}

// Exchanging the pointer for null before freeing means a buffer is released once, even when
// several steps or the destructor ask for it.
void FreeBytes(STextureLoadRequest* r) {
    if (uint8_t* data = r->m_pFileData.exchange(nullptr)) MemoryManager::Free(data);
    r->m_FileLength.store(0);
}

void FreePixels(STextureLoadRequest* r) {
    if (uint8_t* pixels = r->m_pPixels.exchange(nullptr)) MemoryManager::Free(pixels);
}

// Aborted, gone, or already holding its own texture: the request ends
// without touching the slot (true when the state was changed).
bool EndEarly(STextureLoadRequest* r, bool freeData) {
    if (r->m_Aborted.load()) {
        if (freeData) {
            FreeBytes(r);
            FreePixels(r);
        }
        SetState(r, eTLS_Aborted);
        return true;
    }
    if (!r->m_pTexture) {
        SetState(r, eTLS_NoSlot);
        return true;
    }
    if (OwnTexture(r->m_pTexture)) {
        if (freeData) {
            FreeBytes(r);
            FreePixels(r);
        }
        // The slot got its texture from elsewhere in the meantime. A prefetch still has to bring
        // it to the device, so it goes on to the upload; a plain load is done.
        SetState(r, r->m_Prefetch ? eTLS_Upload : eTLS_Done);
        return true;
    }
    return false;
}

// Writes to the slot, so callers must have ruled out a request without one, which EndEarly or
// StepDecoded does.
void NoData(STextureLoadRequest* r) {
    r->m_pTexture->loadError = -1;
    SetState(r, eTLS_NoData);
}

// The slot's own texture from the request's encoded bytes (the texture takes them).
Texture* CreateFromBytes(STextureLoadRequest* r) {
    const int length = r->m_FileLength.load();
    if (g_TextureDebugMessages > 0)
        dbg_csol.Output("Loaded texture - %s - %d(%08x)\n", r->m_pFilename ? r->m_pFilename : "", length, length);
    // The bytes leave the request here, so its destructor will not free them: the texture keeps
    // them on success, and the failure path below frees them.
    uint8_t* data = r->m_pFileData.exchange(nullptr);
    ImageInfo info{};
    Texture* tex = Graphics::CreateTextureFromFile(data, length, &info, 6, false, true);
    if (!tex) {
        MemoryManager::Free(data);
        return nullptr;
    }
    RTexture* t = r->m_pTexture;
    // TextureStatus finds the slot again through this number when the device reports on the
    // texture.
    tex->slot = r->m_TextureID;
    t->pTexture = tex;
    t->placeholder = 0;
    Texture_PixelsChanged();
    t->loadError = 0;
    t->width = static_cast<int16_t>(info.width);
    t->height = static_cast<int16_t>(info.height);
    t->textureWidth = static_cast<int16_t>(info.width);
    t->textureHeight = static_cast<int16_t>(info.height);
    // The size of one texel in texture coordinates: 256 pixels give 0.00390625. A size of zero
    // falls back to 1 instead of dividing by zero.
    t->texelW = info.width > 0 ? 1.0f / float(info.width) : 1.0f;
    t->texelH = info.height > 0 ? 1.0f / float(info.height) : 1.0f;
    if (t->mipCount != 0) {
        tex->flags |= TEX_WANTS_MIPS;
        tex->mipCount = t->mipCount;
    }
    return tex;
}

// The file of a slot: its name, or (for a page given as a buffer) its bytes.
std::string FileOf(STextureLoadRequest* r, uint8_t** bytes, uint32_t* length, bool* fullPath) {
    // There are three sources: a run-time group gives a path or a copy of a buffer, a listed group
    // builds the name from its folder, name and page number, and a slot without a group uses its
    // list index. An empty name without bytes means there is nothing to read, and StepQueued ends
    // the request as having no data.
    const RTexture* t = r->m_pTexture;
    *bytes = nullptr;
    *length = 0;
    *fullPath = false;
    char name[kMaxName];
    name[0] = 0;
    STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(t->groupIndex);
    if (g && g->type == eTextureGroup_RunTime) {
        int index = -1;
        for (int i = 0; i < g->textureCount; ++i)
            if (g->textureIDs[size_t(i)] == r->m_TextureID) index = i;
        if (index < 0) {
            dbg_csol.Output("texture %d is not in the page list of its group \"%s\"\n", r->m_TextureID,
                            g->pName ? g->pName : "");
            return std::string();
        }
        if (g->ppTexturePaths && g->ppTexturePaths[index]) {
            *fullPath = true;
            return g->ppTexturePaths[index];
        }
        // A buffer freed since the group was made no longer names these bytes.
        IBuffer* b = g->pBufferIndices ? GetIBuffer(g->pBufferIndices[index]) : nullptr;
        if (b && b == g->ppBuffers[index] && b->UsedSize() > 0) {
            // The request gets its own copy, which it can free like any file it read, and later
            // changes to the buffer do not reach it. The extra byte holds a terminating zero that
            // the length does not count.
            const int n = b->UsedSize();
            *bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, false));
            std::memcpy(*bytes, b->Data(), size_t(n));
            (*bytes)[n] = 0;
            *length = uint32_t(n);
        }
        return std::string();
    }
    if (g) {
        const char* dir = g->pDirectory ? g->pDirectory : "";
        const char* ext = g->pExtension ? g->pExtension : "";
        // Folder "tex", group "level1", page 2 and extension ".png" give "tex/level1_2.png"; with
        // an empty folder the name starts at the group.
        if (*dir)
            std::snprintf(name, sizeof name, "%s/%s_%d%s", dir, g->pName ? g->pName : "", t->fileIndex, ext);
        else
            std::snprintf(name, sizeof name, "%s_%d%s", g->pName ? g->pName : "", t->fileIndex, ext);
    } else {
        std::snprintf(name, sizeof name, "texture_%d.zvtex", t->listIndex);
    }
    return name;
}

struct ReadJob {
    std::string name;
    int requestId;
};

// Runs on a worker and carries the request's id rather than its address, since the request may be
// deleted before the read ends. The job record is freed here, so once the job is accepted nobody
// else may touch it.
void ReadJobWork(int64_t argument) {
    auto* job = reinterpret_cast<ReadJob*>(argument);
    uint32_t size = 0;
    uint8_t* data = LoadSave::ReadBundleFile(job->name, &size);
    TextureLoadRequestAsyncFunc(data, size, job->requestId);
    delete job;
}

void ReadDone(uint8_t* data, uint32_t size, void* user) {
    TextureLoadRequestAsyncFunc(data, size, int(reinterpret_cast<intptr_t>(user)));
}

// The bundle read on a worker; without workers, the file layer's own form.
bool StartRead(const std::string& name, int requestId) {
    // If the job is refused, its record is still ours and is deleted before falling back to the
    // file layer. False means no read was started and no callback will come.
    if (g_pJobMan) {
        auto* job = new ReadJob{name, requestId};
        if (g_pJobMan->AddNewJob(ReadJobWork, nullptr, reinterpret_cast<int64_t>(job), -1, nullptr, 0, false) != -1)
            return true;
        delete job;
    }
    return LoadSave::ReadBundleFileAsync(name, ReadDone, reinterpret_cast<void*>(intptr_t(requestId)));
}

void Decoded(void* pixels, int width, int height, int64_t user) {
    TextureDecompressAsyncFunc(pixels, width, height, static_cast<int>(user));
}

// Looks for the page's bytes in order: the group's buffer, a file in the save area, then the
// bundle. Names given as full paths skip the save area. Only the bundle read of an asynchronous
// request leaves this step unfinished; the others have their bytes at once.
void StepQueued(STextureLoadRequest* r, bool async) {
    if (EndEarly(r, false)) return;
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    bool fullPath = false;
    const std::string name = FileOf(r, &bytes, &length, &fullPath);
    delete[] r->m_pFilename;
    r->m_pFilename = CopyText(name.c_str());
    if (!bytes && !name.empty()) {
        if (!fullPath && LoadSave::SaveFileExists(name)) {
            bytes = LoadSave::ReadSaveFile(name, &length);
        } else if (!async) {
            bytes = LoadSave::ReadBundleFile(name, &length);
        } else {
            // The state is set before the read starts, because the callback may set the next state
            // before StartRead returns and would otherwise be overwritten. If no read starts, the
            // code falls through to NoData.
            SetState(r, eTLS_Reading);
            if (StartRead(name, r->m_RequestID)) return;
        }
    }
    if (bytes && length > 0) {
        r->m_pFileData.store(bytes);
        r->m_FileLength.store(int32_t(length));
        // Only an asynchronous prefetch goes through the worker decode. A synchronous request
        // cannot wait for a worker, and a plain load just needs a texture holding the encoded
        // bytes.
        SetState(r, (!async || !r->m_Prefetch) ? eTLS_CreateEncoded : eTLS_Read);
        return;
    }
    if (bytes) MemoryManager::Free(bytes);
    NoData(r);
}

// Chooses a decoder from the first bytes of the data, never from the file name. Data with no
// matching decoder, or whose decode could not be started, goes to CreateEncoded, where the texture
// is made from the encoded bytes.
void StepRead(STextureLoadRequest* r) {
    if (EndEarly(r, true)) return;
    const uint8_t* b = r->m_pFileData.load();
    const int length = r->m_FileLength.load();
    if (!b || length <= 0) return NoData(r);
    bool (*reader)(const void*, int, ImageDecodeCallback, int64_t, int32_t, bool) = nullptr;
    int kind = eTDK_None;
    if (length >= 4 && std::memcmp(b, "GIF8", 4) == 0) {
        kind = eTDK_GIF;
        reader = ReadGIFFileAsync;
    } else if (length >= 4 && b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0) {
        kind = eTDK_PNG;
        reader = ReadPNGFileAsync;
    } else if (length >= 4 && (std::memcmp(b, "fioq", 4) == 0 || std::memcmp(b, "2zoq", 4) == 0)) {
        kind = eTDK_QOIF;
        reader = ReadQOIFFileAsync;
    } else if (length >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        kind = eTDK_JPEG;
        reader = ReadJPEGFileAsync;
    } else if (length >= 4 && b[0] == 0x13 && b[1] == 0xAB && b[2] == 0xA1 && b[3] == 0x5C) {
        r->m_DecodeKind.store(eTDK_ASTC);
        return SetState(r, eTLS_CreateEncoded);
    }
    if (reader) {
        r->m_DecodeKind.store(kind);
        // The state first: the worker may finish before the reader returns.
        SetState(r, eTLS_Decoding);
        // The reader is given a pointer to the request's own bytes. While the request is in the
        // decoding state StepTexture leaves it alone, so an abort frees those bytes only after the
        // decode has reported back.
        if (reader(b, length, Decoded, r->m_RequestID, -1, false)) return;
    }
    SetState(r, eTLS_CreateEncoded);
}

// Makes the texture from the encoded bytes on the calling thread; a prefetch then goes on to the
// upload, so creation and upload are separate steps.
void StepCreate(STextureLoadRequest* r) {
    if (EndEarly(r, true)) return;
    if (!r->m_pFileData.load() || r->m_FileLength.load() <= 0) return NoData(r);
    if (!CreateFromBytes(r)) return SetState(r, eTLS_DecodeFailed);
    SetState(r, r->m_Prefetch ? eTLS_Upload : eTLS_Done);
}

void StepDecoded(STextureLoadRequest* r) {
    // Checked again because time has passed on the worker: the request may have been aborted, or
    // another load may have filled the slot. In either case the encoded bytes and the decoded
    // pixels are both dropped.
    if (r->m_Aborted.load() || !r->m_pTexture || OwnTexture(r->m_pTexture)) {
        FreePixels(r);
        if (r->m_Aborted.load()) {
            FreeBytes(r);
            return SetState(r, eTLS_Aborted);
        }
        if (!r->m_pTexture) return SetState(r, eTLS_NoSlot);
        FreeBytes(r);
        return SetState(r, eTLS_Done);
    }
    if (!r->m_pFileData.load() || r->m_FileLength.load() <= 0) {
        FreePixels(r);
        return NoData(r);
    }
    // The texture is made from the encoded bytes, which it keeps, and the decoded pixels are used
    // only for this upload. They remain the request's and are freed on both paths.
    Texture* tex = CreateFromBytes(r);
    uint8_t* pixels = r->m_pPixels.exchange(nullptr);
    if (!tex) {
        MemoryManager::Free(pixels);
        return SetState(r, eTLS_DecodeFailed);
    }
    Graphics::PrefetchTextureWithData(tex, pixels, r->m_Width.load(), r->m_Height.load());
    MemoryManager::Free(pixels);
    SetState(r, eTLS_Done);
}

// Performs one step for the current state. Every outcome, good or bad, passes through the group
// refresh near the end before it becomes Finished, so a group learns of each page that had a slot.
void StepTexture(STextureLoadRequest* r, bool async) {
    switch (r->m_State.load()) {
        case eTLS_New: {
            RTexture* t = GR_Texture_Get_NoLoad(r->m_TextureID);
            r->m_pTexture = t;
            SetState(r, t ? eTLS_Queued : eTLS_NoSlot);
            if (async) {
                TextureLoadLock lock;
                // From here on the queue owns the request and deletes it when it finishes.
                s_manager.m_TextureRequests.Append(r);
            }
            return;
        }
        case eTLS_Queued:
            return StepQueued(r, async);
        case eTLS_Read:
            return StepRead(r);
        case eTLS_CreateEncoded:
            return StepCreate(r);
        case eTLS_Decoded:
            return StepDecoded(r);
        case eTLS_Upload:
            if (r->m_Aborted.load()) return SetState(r, eTLS_Aborted);
            if (OwnTexture(r->m_pTexture)) Graphics::PrefetchTexture(r->m_pTexture->pTexture);
            return SetState(r, eTLS_Done);
        case eTLS_NoData:
        case eTLS_DecodeFailed:
            // Callbacks on workers only set the failed state; the slot's error is recorded here,
            // before the refresh below reads it to mark the group failed.
            if (r->m_pTexture) r->m_pTexture->loadError = -1;
            [[fallthrough]];
        case eTLS_Done:
        case eTLS_Aborted:
        case eTLS_NoSlot:
            if (r->m_pTexture) TextureGroupInfo_RefreshTextureState(r->m_pTexture->groupIndex);
            return SetState(r, eTLS_Finished);
        default:
            return;  // reading or decoding on a worker
    }
}

// Whether a texture request for one of the group's pages is still queued.
bool AnyPageQueued(const STextureGroupInfo& g) {
    for (const int32_t id : g.textureIDs)
        if (TextureLoadManager::GetTextureLoadRequestInProgress(id, false) >= 0) return true;
    return false;
}

// A group request loads nothing itself. Its first step issues one request per page, and later
// steps compare the group's recomputed flags with what was asked for.
void StepGroup(STextureGroupLoadRequest* r, bool async) {
    switch (r->m_State) {
        case eTGLS_New: {
            STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(r->m_GroupIndex);
            if (!g) {
                r->m_State = eTGLS_NoGroup;
            } else {
                const std::vector<int32_t> ids = g->textureIDs;
                for (const int32_t id : ids) {
                    // Pages without a slot get no request; the waiting step below then sees the
                    // group as not loaded.
                    if (!GR_Texture_Get_NoLoad(id)) continue;
                    auto* t = new STextureLoadRequest(TextureLoadManager::NextTextureRequestId(), id, r->m_Prefetch);
                    TextureLoadManager::ProcessTextureLoadRequest(t, async);
                    // A synchronous page request has already run to its end and is ours to delete;
                    // an asynchronous one belongs to the texture queue.
                    if (!async) delete t;
                }
                r->m_State = eTGLS_Waiting;
            }
            if (async) {
                TextureLoadLock lock;
                s_manager.m_GroupRequests.Append(r);
            }
            return;
        }
        case eTGLS_Waiting: {
            if (r->m_Aborted) {
                r->m_State = eTGLS_Aborted;
                return;
            }
            STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(r->m_GroupIndex);
            if (!g) {
                r->m_State = eTGLS_NoGroup;
                return;
            }
            // The flags are recomputed before they are judged, so a decision never rests on values
            // from an earlier frame.
            TextureGroupInfo_RefreshTextureState(r->m_GroupIndex);
            if (g->failed) {
                r->m_State = eTGLS_Failed;
            } else if (!g->loaded || (r->m_Prefetch && !g->fetched)) {
                // Run to its end at once, or with none of its pages on their
                // way any more, a group that is still not loaded (or not
                // fetched) never will be: a page that is no slot, or one the
                // device could not make. Waiting would hold the request, and
                // every later load of the group, for ever.
                if (!async || !AnyPageQueued(*g)) r->m_State = eTGLS_Failed;
            } else {
                r->m_State = eTGLS_Done;
            }
            return;
        }
        case eTGLS_Done:
        // An aborted group load reports success, the same as a finished one; only a missing group
        // or a failed page gives false.
        case eTGLS_Aborted:
            r->m_Result = true;
            r->m_State = eTGLS_Finished;
            return;
        case eTGLS_NoGroup:
        case eTGLS_Failed:
            r->m_Result = false;
            r->m_State = eTGLS_Finished;
            return;
        default:
            return;
    }
}

// Packs the request into a map for the script event. The map goes to the installed sink if there
// is one, otherwise to the asynchronous event queue.
void RaiseSpriteEvent(SSpriteLoadRequest* r, int status) {
    const int map = CreateDsMap();
    AddToDsMap(map, "filename", r->m_pFilename ? r->m_pFilename : "");
    AddToDsMap(map, "id", double(r->m_SpriteIndex));
    AddToDsMap(map, "http_status", double(r->m_HttpStatus));
    AddToDsMap(map, "status", double(status));
    if (s_eventSink)
        s_eventSink(map, 60);
    else
        CreateAsynEventWithDSMap(map, 60);
}

// The user value of an atlas page's read or decode: the request id and the page.
void* AtlasUser(int requestId, int index) {
    // The page sits in the low 16 bits and the request id above them: request 5, page 2 gives 5 *
    // 65536 + 2 = 327682. Page numbers above 65535 would not survive the packing.
    return reinterpret_cast<void*>(static_cast<intptr_t>((int64_t(requestId) << 16) | (index & 0xFFFF)));
}

// An abort wins over a cancel when both are set. The difference shows at the end: an aborted
// request finishes silently, a cancelled one raises an event with status -2.
bool SpriteEndsEarly(SSpriteLoadRequest* r) {
    if (r->m_Aborted.load()) {
        r->m_State.store(eSLS_Aborted);
        return true;
    }
    if (r->m_Cancelled.load()) {
        r->m_State.store(eSLS_Cancelled);
        return true;
    }
    return false;
}

void StepSpriteAtlasFetch(SSpriteLoadRequest* r) {
    if (SpriteEndsEarly(r)) return;
    const int n = r->m_NumAtlasTextures;
    if (!r->m_pSkeleton || n <= 0 || !r->m_ppAtlasPaths) return r->m_State.store(eSLS_NothingToLoad);
    // The trailing parentheses zero the arrays, so a page whose data never arrives stays null and
    // the decode step and the destructor can skip it.
    r->m_ppAtlasData = new uint8_t*[size_t(n)]();
    r->m_pAtlasLengths = new int32_t[size_t(n)]();
    r->m_ppAtlasPixels = new uint8_t*[size_t(n)]();
    // The full count and the new state are in place before the first read starts, since a callback
    // may run while this loop is still going. A page for which no read could be started is taken
    // off again: 3 pages with one missing path leave 2 pending.
    r->m_AtlasPending.store(n);
    r->m_State.store(eSLS_WaitingForAtlas);
    for (int i = 0; i < n; ++i) {
        const char* path = r->m_ppAtlasPaths[i];
        void* user = AtlasUser(r->m_RequestID, i);
        if (path && LoadSave::SaveFileExists(path)) {
            uint32_t size = 0;
            uint8_t* data = LoadSave::ReadSaveFile(path, &size);
            if (s_sprites.atlasReadCallback)
                s_sprites.atlasReadCallback(data, size, user);
            else
                MemoryManager::Free(data);
        } else if (!path || !s_sprites.atlasReadCallback ||
                   !LoadSave::ReadBundleFileAsync(path, s_sprites.atlasReadCallback, user)) {
            r->m_AtlasPending.fetch_sub(1);
        }
    }
    // The completion job carries the request id and is queued after the reads. Without a job
    // manager, without the job function, or when the job is refused, the request ends as a failed
    // read.
    if (!g_pJobMan || !s_sprites.readCompletionJob ||
        g_pJobMan->AddNewJob(s_sprites.readCompletionJob, nullptr, r->m_RequestID, -1, nullptr, 0, false) == -1)
        r->m_State.store(eSLS_ReadFailed);
}

void StepSpriteAtlasDecode(SSpriteLoadRequest* r) {
    if (SpriteEndsEarly(r)) return;
    if (!r->m_pSkeleton || !r->m_ppAtlasData || r->m_NumAtlasTextures <= 0) return r->m_State.store(eSLS_NothingToLoad);
    if (!g_pJobMan || !s_sprites.atlasDecodeCallback || !s_sprites.decodeCompletionJob)
        return r->m_State.store(eSLS_DecodeFailed);
    // All decodes are started with one task token, and the completion job below is given the same
    // token, which ties it to the whole set of pages.
    int32_t token = g_pJobMan->GenTaskToken();
    r->m_State.store(eSLS_Decoding);
    for (int i = 0; i < r->m_NumAtlasTextures; ++i) {
        const uint8_t* b = r->m_ppAtlasData[i];
        const int length = r->m_pAtlasLengths[i];
        // A page without data is skipped rather than failing the sprite. The length test also
        // keeps the four-byte comparisons below inside the data.
        if (!b || length < 4) continue;
        const int64_t user = reinterpret_cast<intptr_t>(AtlasUser(r->m_RequestID, i));
        if (std::memcmp(b, "GIF8", 4) == 0)
            ReadGIFFileAsync(b, length, s_sprites.atlasDecodeCallback, user, token, false);
        else if (b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0)
            ReadPNGFileAsync(b, length, s_sprites.atlasDecodeCallback, user, token, false);
        else if (std::memcmp(b, "fioq", 4) == 0 || std::memcmp(b, "2zoq", 4) == 0)
            ReadQOIFFileAsync(b, length, s_sprites.atlasDecodeCallback, user, token, false);
        else if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
            ReadJPEGFileAsync(b, length, s_sprites.atlasDecodeCallback, user, token, false);
    }
    g_pJobMan->ReleaseTaskToken(token);
    if (g_pJobMan->AddNewJob(s_sprites.decodeCompletionJob, nullptr, r->m_RequestID, -1, &token, 1, false) == -1)
        r->m_State.store(eSLS_DecodeFailed);
}

void StepSprite(SSpriteLoadRequest* r, bool async) {
    switch (r->m_State.load()) {
        case eSLS_New:
            // Nothing in this function moves a request out of this state; it rests in the queue
            // until another state is set from outside, and steps in between do nothing.
            r->m_State.store(eSLS_WaitingForFiles);
            if (async) {
                TextureLoadLock lock;
                s_manager.m_SpriteRequests.Append(r);
            }
            return;
        case eSLS_SkeletonRead:
            return StepSpriteAtlasFetch(r);
        case eSLS_AtlasRead:
            return StepSpriteAtlasDecode(r);
        case eSLS_Ready:
            if (SpriteEndsEarly(r)) return;
            // The sprite may have been deleted while its files were loading, so it is looked up
            // again before anything is set up.
            if (s_sprites.exists && s_sprites.exists(r->m_SpriteIndex)) {
                const bool ok = s_sprites.setupFromRequest && s_sprites.setupFromRequest(r->m_SpriteIndex, r);
                r->m_State.store(ok ? eSLS_Success : eSLS_SetupFailed);
            } else {
                r->m_State.store(eSLS_NothingToLoad);
            }
            return;
        case eSLS_Success:
            RaiseSpriteEvent(r, 0);
            // Set after the event has been raised, once the sprite has been set up from this
            // request.
            r->m_Consumed = 1;
            return r->m_State.store(eSLS_Finished);
        case eSLS_Cancelled:
            RaiseSpriteEvent(r, -2);
            return r->m_State.store(eSLS_Finished);
        case eSLS_Aborted:
        case eSLS_Ending:
            return r->m_State.store(eSLS_Finished);
        case eSLS_NothingToLoad:
        case eSLS_ReadFailed:
        case eSLS_DecodeFailed:
        case eSLS_SetupFailed:
            // NothingToLoad gives -3, and a state n places after it in the enum gives -3 - n.
            // Reordering those states would change the status numbers that scripts receive.
            RaiseSpriteEvent(r, -3 - (r->m_State.load() - eSLS_NothingToLoad));
            return r->m_State.store(eSLS_Ending);
        default:
            return;  // the sprite module's callbacks and jobs move it on
    }
}

// Makes one pass over a queue with the lock held, so worker callbacks wait until it ends. Each
// request gets at most one step, unless defer holds it back, and one that reaches its final state
// is removed and deleted in the same pass.
template <typename T, typename Step, typename Defer>
void ProcessQueue(LinkedList<T>& queue, int finished, Step step, Defer defer) {
    TextureLoadLock lock;
    for (T* r = queue.m_pFirst; r;) {
        // Read before the step, because the request may be deleted below.
        T* next = r->m_pNext;
        if (int(r->m_State) != finished && !defer(r)) step(r);
        if (int(r->m_State) == finished) {
            queue.Remove(r);
            delete r;
        }
        r = next;
    }
}

// GR_Texture_Exists's loading half: true when the slot counts as loaded.
bool LoadOnDemand(int id, bool synchronous, bool viaGroup) {
    // Fetches the slot without triggering a load, as this function is itself the loader that a
    // load would call.
    RTexture* t = GR_Texture_Get_NoLoad(id);
    if (!t) return false;
    const bool async = !synchronous && s_manager.m_AsyncByDefault;
    STextureGroupInfo* g = viaGroup ? TextureGroupInfo_GetFromIndex(t->groupIndex) : nullptr;
    // Touching one page of a Dynamic group loads the whole group, as a prefetch. Other pages are
    // requested one at a time.
    if (g && g->type == eTextureGroup_Dynamic) {
        if (g->loaded) return true;
        {
            TextureLoadLock lock;
            // A prefetch already under way for the group covers this page, so no second request is
            // queued.
            if (TextureLoadManager::GetTextureGroupLoadRequestInProgress(t->groupIndex, true) >= 0)
                return OwnTexture(t);
        }
        auto* r = new STextureGroupLoadRequest;
        r->m_RequestID = TextureLoadManager::NextGroupRequestId();
        r->m_GroupIndex = t->groupIndex;
        r->m_Prefetch = 1;
        TextureLoadManager::ProcessTextureGroupLoadRequest(r, async);
        if (!async) delete r;
        // After an asynchronous request this is normally still false; the caller has to ask again
        // in a later frame.
        return OwnTexture(t);
    }
    if (OwnTexture(t)) return true;
    {
        TextureLoadLock lock;
        if (TextureLoadManager::GetTextureLoadRequestInProgress(id, true) >= 0) return false;
    }
    auto* r = new STextureLoadRequest(TextureLoadManager::NextTextureRequestId(), id, true);
    TextureLoadManager::ProcessTextureLoadRequest(r, async);
    if (!async) delete r;
    return OwnTexture(t);
}

int PlaceholderTexture() {
    // Returns -1, meaning no placeholder, unless a sprite is chosen, the sprite module has
    // installed its functions and that sprite exists.
    const int sprite = s_manager.m_PlaceholderSprite;
    if (sprite < 0 || !s_sprites.exists || !s_sprites.firstTextureId || !s_sprites.exists(sprite)) return -1;
    return s_sprites.firstTextureId(sprite);
}

TextureDebugHooks s_debugHooks;

void TextureStatus(Texture* texture, int status) {
    if (!texture) return;
    // A texture made ready by its first bind shows the pixels it already
    // had; a flush or a failed decode may change what a slot shows.
    if (status != 1) Texture_PixelsChanged();
    // An image the device could not decode is a failed load of its slot, so
    // that the slot's group shows it failed rather than waiting to be fetched;
    // a texture that reached the device has no load error.
    RTexture* t = GR_Texture_Get_NoLoad(texture->slot);
    // The slot may have been given another texture since this one was made; only the texture it
    // currently holds may change its error.
    if (t && t->pTexture == texture && !t->placeholder) {
        if (status == -1) t->loadError = -1;
        if (status == 1) t->loadError = 0;
    }
    // Comes after the error is updated, because the refresh reads it to decide whether the group
    // has failed.
    GR_Refresh_Texture_Status(texture->slot);
    if (g_TextureDebugMessages == 0) return;
    if (status == 1 && s_debugHooks.ready) s_debugHooks.ready(texture);
    if (status == 0 && s_debugHooks.flushed) s_debugHooks.flushed(texture);
}

}  // namespace

// The single manager; the static functions work on the same object whether or not they are reached
// through this pointer.
TextureLoadManager* g_pTexLoadMan = &s_manager;

void TextureLoadManager_SetDebugHooks(const TextureDebugHooks& hooks) { s_debugHooks = hooks; }

STextureLoadRequest::STextureLoadRequest(int requestId, int textureId, bool prefetch)
    : m_RequestID(requestId), m_TextureID(textureId), m_Prefetch(prefetch ? 1 : 0) {
    // The starting state is not set through SetState, so the trace is told about it here.
    if (s_trace) s_trace(this, eTLS_New);
}

// Releases whatever the steps left behind. Bytes handed to a texture were exchanged for null
// earlier and are not touched.
STextureLoadRequest::~STextureLoadRequest() {
    delete[] m_pFilename;
    FreeBytes(this);
    FreePixels(this);
}

SSpriteLoadRequest::SSpriteLoadRequest(int requestId, int spriteIndex, int frames, int xOrigin, int yOrigin,
                                       bool prefetch, const char* filename)
    : m_RequestID(requestId),
      m_SpriteIndex(spriteIndex),
      m_NumFrames(frames < 0 ? 0 : frames),
      m_XOrigin(xOrigin),
      m_YOrigin(yOrigin),
      m_Prefetch(prefetch ? 1 : 0),
      m_pFilename(CopyText(filename)) {}

SSpriteLoadRequest::~SSpriteLoadRequest() {
    delete[] m_pFilename;
    // A sprite set up from the request took what it keeps (frames, pixels,
    // file, skeleton) and left null in its place; whatever is still here,
    // such as a skeleton's page paths and page files, is the request's own.
    if (uint8_t* p = m_pFileData.exchange(nullptr)) MemoryManager::Free(p);
    if (uint8_t* p = m_pPixels.exchange(nullptr)) MemoryManager::Free(p);
    if (m_pFrames) MemoryManager::Free(m_pFrames);
    // Relies on m_NumAtlasTextures matching the length of the arrays. An array may be missing when
    // the request ended before the atlas fetch, so each is tested on its own.
    for (int i = 0; i < m_NumAtlasTextures; ++i) {
        if (m_ppAtlasPaths && m_ppAtlasPaths[i]) MemoryManager::Free(m_ppAtlasPaths[i]);
        if (m_ppAtlasData && m_ppAtlasData[i]) MemoryManager::Free(m_ppAtlasData[i]);
        if (m_ppAtlasPixels && m_ppAtlasPixels[i]) MemoryManager::Free(m_ppAtlasPixels[i]);
    }
    // The path array comes from the memory manager, while the arrays below were made with new[] in
    // StepSpriteAtlasFetch; each must be released by the allocator that made it.
    if (m_ppAtlasPaths) MemoryManager::Free(m_ppAtlasPaths);
    delete[] m_ppAtlasData;
    delete[] m_pAtlasLengths;
    delete[] m_ppAtlasPixels;
    if (m_pSkeleton && s_sprites.freeSkeleton) s_sprites.freeSkeleton(m_pSkeleton);
}

TextureLoadManager::TextureLoadManager() = default;

TextureLoadManager::~TextureLoadManager() {
    m_TextureRequests.Clear();
    m_SpriteRequests.Clear();
    m_GroupRequests.Clear();
}

void TextureLoadManager::Init() {
    // The lock is set up only on the first call, and before the hooks are installed, since the
    // loader takes it as soon as it is used. Calling Init again just installs the hooks anew.
    if (!s_manager.m_Initialised) s_manager.m_Lock.Init("TextureLoadMutex");
    s_manager.m_Initialised = 1;
    Texture_SetLoader(LoadOnDemand);
    Texture_SetPlaceholderSource(PlaceholderTexture);
    Texture_SetStatusHook(TextureStatus);
}

// Only marks requests as aborted; it neither waits for workers nor empties the queues.
void TextureLoadManager::Shutdown() { AbortAllRequests(); }

void TextureLoadManager::Lock() { s_manager.m_Lock.Lock(); }
void TextureLoadManager::Unlock() { s_manager.m_Lock.Unlock(); }

// Each kind of request has its own counter, so a texture request and a group request can share a
// number. An id means something only together with its kind.
int TextureLoadManager::NextTextureRequestId() {
    TextureLoadLock lock;
    return NextId(s_manager.m_NextTextureRequestId);
}
int TextureLoadManager::NextGroupRequestId() {
    TextureLoadLock lock;
    return NextId(s_manager.m_NextGroupRequestId);
}
int TextureLoadManager::NextSpriteRequestId() {
    TextureLoadLock lock;
    return NextId(s_manager.m_NextSpriteRequestId);
}

void TextureLoadManager::Process() {
    // Uploads are the main thread's large cost: many pages decoded at once
    // are spread over frames instead of stalling one.
    using Clock = std::chrono::steady_clock;
    Clock::time_point firstUpload{};
    bool uploaded = false;
    // The first upload of a call always goes ahead and starts the clock, so even a page slower
    // than the budget makes progress. With 4000 microseconds and pages of 1500, uploads begin at
    // 0, 1500 and 3000, and the fourth, at 4500, waits for the next call. States other than these
    // two are never held back.
    auto overBudget = [&](STextureLoadRequest* r) {
        const int state = r->m_State.load();
        if (state != eTLS_Decoded && state != eTLS_Upload) return false;
        if (!uploaded) {
            uploaded = true;
            firstUpload = Clock::now();
            return false;
        }
        return s_uploadBudgetMicros > 0 &&
               std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - firstUpload).count() >=
                   s_uploadBudgetMicros;
    };
    auto never = [](auto*) { return false; };
    // Texture requests go before group requests, so a group judges its pages after they have taken
    // this frame's step.
    ProcessQueue(
        s_manager.m_TextureRequests, eTLS_Finished, [](STextureLoadRequest* r) { StepTexture(r, true); }, overBudget);
    ProcessQueue(
        s_manager.m_SpriteRequests, eSLS_Finished, [](SSpriteLoadRequest* r) { StepSprite(r, true); }, never);
    ProcessQueue(
        s_manager.m_GroupRequests, eTGLS_Finished, [](STextureGroupLoadRequest* r) { StepGroup(r, true); }, never);
}

// Asynchronously, a new request takes its first step and passes to the queue; the caller must not
// delete it, and true means accepted, not loaded. Synchronously, it runs here to its end, the
// caller keeps it, and the result says whether the slot has its own texture.
bool TextureLoadManager::ProcessTextureLoadRequest(STextureLoadRequest* request, bool async) {
    if (!request) return false;
    if (async) {
        StepTexture(request, true);
        return true;
    }
    for (int state = request->m_State.load(); state != eTLS_Finished; state = request->m_State.load()) {
        // A synchronous request never waits on a worker; one handed over mid-way stops here.
        if (state == eTLS_Reading || state == eTLS_Decoding) return false;
        StepTexture(request, false);
    }
    return OwnTexture(request->m_pTexture);
}

// An asynchronous request is not finished after its first step, so a newly queued one returns true
// even if its group does not exist; the failure shows in a later step. Synchronously the real
// result is returned and the caller still owns the request.
bool TextureLoadManager::ProcessTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool async) {
    if (!request) return false;
    if (async) {
        StepGroup(request, true);
        return request->m_State != eTGLS_Finished || request->m_Result;
    }
    while (request->m_State != eTGLS_Finished) StepGroup(request, false);
    return request->m_Result;
}

// The first step of a new request puts it in the sprite queue, which from then on owns and deletes
// it. A null request is ignored.
void TextureLoadManager::ProcessSpriteLoadRequest(SSpriteLoadRequest* request, bool) {
    // Sprite requests always advance in asynchronous mode.
    if (request) StepSprite(request, true);
}

bool TextureLoadManager::LoadGroup(int index, bool prefetch, bool async) {
    STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(index);
    if (!g) {
        dbg_csol.Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    if (g->type == eTextureGroup_Default) {
        dbg_csol.Output(
            "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - \"%s\" is "
            "of type Default\n",
            g->pName ? g->pName : "");
        return true;
    }
    // A plain load is satisfied by textures that exist, while a prefetch also needs them on the
    // device.
    if (g->loaded && (!prefetch || g->fetched)) return true;
    {
        TextureLoadLock lock;
        // A prefetch under way satisfies either kind of call, but a plain load under way does not
        // satisfy a prefetch, which then gets its own request. False here means still loading.
        if (GetTextureGroupLoadRequestInProgress(index, prefetch) >= 0) return false;
    }
    auto* r = new STextureGroupLoadRequest;
    r->m_RequestID = NextGroupRequestId();
    r->m_GroupIndex = index;
    r->m_Prefetch = prefetch ? 1 : 0;
    if (async) return ProcessTextureGroupLoadRequest(r, true);
    ProcessTextureGroupLoadRequest(r, false);
    delete r;
    // Looked up again by index, because the table may have changed during the load and the old
    // pointer could be stale.
    g = TextureGroupInfo_GetFromIndex(index);
    return g && g->loaded && (!prefetch || g->fetched);
}

bool TextureLoadManager::LoadGroup(const char* name, bool prefetch, bool async) {
    int id = -1;
    if (!TextureGroupInfo_Find(name, &id)) {
        dbg_csol.Output("TextureLoadManager::LoadGroup(): Texture group %s not found\n", name ? name : "");
        return false;
    }
    return LoadGroup(id, prefetch, async);
}

bool TextureLoadManager::UnloadGroup(int index) {
    STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(index);
    if (!g) {
        dbg_csol.Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    if (g->type == eTextureGroup_Default) {
        dbg_csol.Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                        g->pName ? g->pName : "");
        return false;
    }
    // Loads are aborted first, so that no queued request fills the slots again, and pending
    // drawing is flushed while the textures still exist.
    AbortTextureGroupLoadRequests(index, true);
    Graphics::Flush();
    // A copy of the page list keeps the loop independent of the group while its textures are being
    // freed.
    const std::vector<int32_t> ids = g->textureIDs;
    for (const int32_t id : ids)
        if (GR_Texture_Get_NoLoad(id)) GR_Texture_Free(id);
    TextureGroupInfo_MarkNotLoaded(index);
    TextureGroupInfo_RefreshTextureState(index);
    return true;
}

bool TextureLoadManager::UnloadGroup(const char* name) {
    int id = -1;
    if (!TextureGroupInfo_Find(name, &id)) {
        dbg_csol.Output("TextureLoadManager::UnloadGroup(): Texture group %s not found\n", name ? name : "");
        return false;
    }
    return UnloadGroup(id);
}

// Sets a flag only; the request ends at its next step, and a read or decode already on a worker
// runs to completion first. A request that has not looked up its slot yet cannot pass the abort on
// to its group.
void TextureLoadManager::AbortTextureLoadRequest(STextureLoadRequest* request, bool group) {
    if (!request) return;
    request->m_Aborted.store(1);
    if (group && request->m_pTexture && TextureGroupInfo_GetFromIndex(request->m_pTexture->groupIndex))
        AbortTextureGroupLoadRequests(request->m_pTexture->groupIndex, false);
}

void TextureLoadManager::AbortTextureLoadRequests(int textureId, bool group) {
    TextureLoadLock lock;
    for (STextureLoadRequest* r = s_manager.m_TextureRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_TextureID == textureId) AbortTextureLoadRequest(r, group);
}

// The flag makes the next waiting step end the request. The page requests are aborted with group
// set to false, otherwise page and group would keep aborting each other in a loop.
void TextureLoadManager::AbortTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool textures) {
    if (!request) return;
    request->m_Aborted = 1;
    if (!textures) return;
    if (STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(request->m_GroupIndex)) {
        const std::vector<int32_t> ids = g->textureIDs;
        for (const int32_t id : ids) AbortTextureLoadRequests(id, false);
    }
}

void TextureLoadManager::AbortTextureGroupLoadRequests(int groupIndex, bool textures) {
    TextureLoadLock lock;
    for (STextureGroupLoadRequest* r = s_manager.m_GroupRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_GroupIndex == groupIndex) AbortTextureGroupLoadRequest(r, false);
    // The pages' own requests go too, whether or not a group request is queued.
    if (textures) {
        // A temporary request that is never queued; it carries the group index so that the page
        // list is walked once, however many group requests were found.
        STextureGroupLoadRequest probe;
        probe.m_GroupIndex = groupIndex;
        AbortTextureGroupLoadRequest(&probe, true);
    }
}

void TextureLoadManager::AbortAllRequests() {
    // Held over both walks. The nested calls take the lock again on the same thread, so it has to
    // allow that, and they only set flags, so the queues stay intact while being walked.
    TextureLoadLock lock;
    for (STextureLoadRequest* r = s_manager.m_TextureRequests.m_pFirst; r; r = r->m_pNext)
        AbortTextureLoadRequest(r, true);
    for (STextureGroupLoadRequest* r = s_manager.m_GroupRequests.m_pFirst; r; r = r->m_pNext)
        AbortTextureGroupLoadRequest(r, true);
}

// The request finishes without raising an event, unlike a cancelled one.
void TextureLoadManager::AbortSpriteLoadRequest(SSpriteLoadRequest* request) {
    if (request) request->m_Aborted.store(1);
}

void TextureLoadManager::AbortSpriteLoadRequests(int sprite) {
    TextureLoadLock lock;
    for (SSpriteLoadRequest* r = s_manager.m_SpriteRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_SpriteIndex == sprite) AbortSpriteLoadRequest(r);
}

// Takes effect when the request next reaches the atlas fetch, the atlas decode or the set-up step,
// and then raises the event with status -2.
void TextureLoadManager::CancelSpriteLoadRequest(SSpriteLoadRequest* request) {
    if (request) request->m_Cancelled.store(1);
}

void TextureLoadManager::CancelSpriteLoadRequests(int sprite) {
    TextureLoadLock lock;
    for (SSpriteLoadRequest* r = s_manager.m_SpriteRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_SpriteIndex == sprite) CancelSpriteLoadRequest(r);
}

// The pointer is good only while the caller holds the lock, because Process deletes finished
// requests. The worker callbacks therefore lock first and call this inside.
STextureLoadRequest* TextureLoadManager::GetTextureLoadRequest(int id) {
    TextureLoadLock lock;
    for (STextureLoadRequest* r = s_manager.m_TextureRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_RequestID == id) return r;
    return nullptr;
}

STextureGroupLoadRequest* TextureLoadManager::GetTextureGroupLoadRequest(int id) {
    TextureLoadLock lock;
    for (STextureGroupLoadRequest* r = s_manager.m_GroupRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_RequestID == id) return r;
    return nullptr;
}

SSpriteLoadRequest* TextureLoadManager::GetSpriteLoadRequest(int id) {
    TextureLoadLock lock;
    for (SSpriteLoadRequest* r = s_manager.m_SpriteRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_RequestID == id) return r;
    return nullptr;
}

// Returns the id of the first matching request. Id 0 is valid, so callers test for >= 0. With
// prefetchOnly set, plain loads of the page are passed over.
int TextureLoadManager::GetTextureLoadRequestInProgress(int textureId, bool prefetchOnly) {
    TextureLoadLock lock;
    for (STextureLoadRequest* r = s_manager.m_TextureRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_TextureID == textureId && (!prefetchOnly || r->m_Prefetch)) return r->m_RequestID;
    return -1;
}

int TextureLoadManager::GetTextureGroupLoadRequestInProgress(int groupIndex, bool prefetchOnly) {
    TextureLoadLock lock;
    for (STextureGroupLoadRequest* r = s_manager.m_GroupRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_GroupIndex == groupIndex && (!prefetchOnly || r->m_Prefetch)) return r->m_RequestID;
    return -1;
}

int TextureLoadManager::GetSpriteLoadRequestInProgress(int sprite) {
    TextureLoadLock lock;
    for (SSpriteLoadRequest* r = s_manager.m_SpriteRequests.m_pFirst; r; r = r->m_pNext)
        if (r->m_SpriteIndex == sprite) return r->m_RequestID;
    return -1;
}

// Receives the bytes of a finished read, possibly on a worker, and takes them over: they end up in
// the request or are freed here.
void TextureLoadRequestAsyncFunc(uint8_t* data, uint32_t length, int requestId) {
    TextureLoadLock lock;
    STextureLoadRequest* r = TextureLoadManager::GetTextureLoadRequest(requestId);
    if (!r) {
        // Aborted and removed meanwhile: the bytes are ours to drop.
        if (data) MemoryManager::Free(data);
        return;
    }
    if (!data || length == 0) {
        if (data) MemoryManager::Free(data);
        // The slot is left alone here; the next step of the request records the error and
        // refreshes the group.
        SetState(r, eTLS_NoData);
        return;
    }
    if (uint8_t* old = r->m_pFileData.exchange(data)) MemoryManager::Free(old);
    r->m_FileLength.store(int32_t(length));
    // A prefetch goes on to have its format recognised and decoded on a worker; a plain load
    // becomes a texture straight from the encoded bytes.
    SetState(r, r->m_Prefetch ? eTLS_Read : eTLS_CreateEncoded);
}

// Takes over the decoded pixels, which are freed here if the request is gone. Null pixels mean the
// decode failed, and the request then ends in error without another attempt from the encoded
// bytes.
void TextureDecompressAsyncFunc(void* pixels, int width, int height, int requestId) {
    TextureLoadLock lock;
    STextureLoadRequest* r = TextureLoadManager::GetTextureLoadRequest(requestId);
    if (!r) {
        if (pixels) MemoryManager::Free(pixels);
        return;
    }
    if (uint8_t* old = r->m_pPixels.exchange(static_cast<uint8_t*>(pixels))) MemoryManager::Free(old);
    r->m_Width.store(width);
    r->m_Height.store(height);
    SetState(r, pixels ? eTLS_Decoded : eTLS_DecodeFailed);
}

void TextureLoadManager_SetSpriteFunctions(const TextureLoadSpriteFunctions& functions) { s_sprites = functions; }
void TextureLoadManager_SetEventSink(TextureLoadEventSink sink) { s_eventSink = sink; }
void TextureLoadManager_SetStateTrace(TextureLoadStateTrace trace) { s_trace = trace; }
// Zero or a negative value removes the limit, so every waiting upload is done in one call of
// Process.
void TextureLoadManager_SetUploadBudget(int64_t microseconds) { s_uploadBudgetMicros = microseconds; }

// Empties the queues and returns settings and id counters to their starting values. The installed
// sprite functions, event sink, trace, debug hooks and the upload budget stay as they are.
void TextureLoadManager_Reset() {
    {
        TextureLoadLock lock;
        s_manager.m_TextureRequests.Clear();
        s_manager.m_SpriteRequests.Clear();
        s_manager.m_GroupRequests.Clear();
    }
    s_manager.m_AutomaticLoading = 1;
    // Set together with the manager's own flag, so the two agree after a reset.
    g_TextureAutoLoad = true;
    s_manager.m_DebugMode = 0;
    s_manager.m_AsyncByDefault = 1;
    s_manager.m_PlaceholderSprite = -1;
    s_manager.m_NextTextureRequestId = 0;
    s_manager.m_NextGroupRequestId = 0;
    s_manager.m_NextSpriteRequestId = 0;
}
