// The texture load manager: reads texture pages kept outside the data file,
// has them decoded on the job manager's workers, creates and uploads their
// textures a few steps per frame, loads whole texture groups, and finishes
// the sprite module's asynchronous sprite loads with event 60. Three queues
// under one recursive lock, advanced once a frame by the draw step.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/memory/Locks.h"

struct RTexture;

// An intrusive queue of requests (each has m_pNext and m_pPrev).
template <typename T>
struct LinkedList {
    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    int m_Count = 0;
    int m_DeleteType = 1;  // 1: the list deletes what it still holds

    void Append(T* item) {
        item->m_pNext = nullptr;
        item->m_pPrev = m_pLast;
        if (m_pLast)
            m_pLast->m_pNext = item;
        else
            m_pFirst = item;
        m_pLast = item;
        ++m_Count;
    }
    void Remove(T* item) {
        if (item->m_pPrev)
            item->m_pPrev->m_pNext = item->m_pNext;
        else
            m_pFirst = item->m_pNext;
        if (item->m_pNext)
            item->m_pNext->m_pPrev = item->m_pPrev;
        else
            m_pLast = item->m_pPrev;
        item->m_pNext = item->m_pPrev = nullptr;
        --m_Count;
    }
    void Clear() {
        while (m_pFirst) {
            T* item = m_pFirst;
            Remove(item);
            if (m_DeleteType == 1) delete item;
        }
    }
};

enum eTextureLoadState : int32_t {
    eTLS_New = 0,
    eTLS_Queued = 1,
    eTLS_Reading = 2,
    eTLS_Read = 3,
    eTLS_Decoding = 4,
    eTLS_CreateEncoded = 5,
    eTLS_Decoded = 6,
    eTLS_Upload = 7,
    eTLS_Done = 8,
    eTLS_Aborted = 9,
    eTLS_Finished = 10,
    eTLS_NoSlot = 11,
    eTLS_NoData = 12,
    eTLS_DecodeFailed = 13,
};

enum eTextureDecodeKind : int32_t {
    eTDK_None = -1,
    eTDK_PNG = 1,
    eTDK_QOIF = 2,
    eTDK_GIF = 3,
    eTDK_JPEG = 4,
    eTDK_ASTC = 5,
};

struct STextureLoadRequest {
    STextureLoadRequest(int requestId, int textureId, bool prefetch);
    ~STextureLoadRequest();
    STextureLoadRequest(const STextureLoadRequest&) = delete;
    STextureLoadRequest& operator=(const STextureLoadRequest&) = delete;

    int32_t m_RequestID;
    int32_t m_TextureID;
    uint8_t m_Prefetch;
    char* m_pFilename = nullptr;
    // Written by the reader and decoder callbacks.
    std::atomic<uint8_t*> m_pFileData{nullptr};
    std::atomic<int32_t> m_FileLength{0};
    std::atomic<uint8_t*> m_pPixels{nullptr};
    std::atomic<int32_t> m_Width{0};
    std::atomic<int32_t> m_Height{0};
    std::atomic<int32_t> m_DecodeKind{eTDK_None};
    std::atomic<int32_t> m_State{eTLS_New};
    std::atomic<uint8_t> m_Aborted{0};
    RTexture* m_pTexture = nullptr;
    STextureLoadRequest* m_pNext = nullptr;
    STextureLoadRequest* m_pPrev = nullptr;
};

enum eTextureGroupLoadState : int32_t {
    eTGLS_New = 0,
    eTGLS_Waiting = 1,
    eTGLS_Done = 2,
    eTGLS_Aborted = 3,
    eTGLS_Finished = 4,
    eTGLS_NoGroup = 5,
    eTGLS_Failed = 6,
};

struct STextureGroupLoadRequest {
    int32_t m_RequestID = 0;
    int32_t m_GroupIndex = -1;
    uint8_t m_Prefetch = 0;
    int32_t m_State = eTGLS_New;
    uint8_t m_Aborted = 0;
    // What the request answers once finished (true for done or aborted).
    bool m_Result = false;
    STextureGroupLoadRequest* m_pNext = nullptr;
    STextureGroupLoadRequest* m_pPrev = nullptr;
};

enum eSpriteLoadState : int32_t {
    eSLS_New = 0,
    eSLS_WaitingForFiles = 1,
    eSLS_SkeletonRead = 2,
    eSLS_WaitingForAtlas = 3,
    eSLS_AtlasRead = 4,
    eSLS_Decoding = 5,
    eSLS_Ready = 6,
    eSLS_Success = 7,
    eSLS_Cancelled = 8,
    eSLS_Aborted = 9,
    eSLS_Ending = 10,
    eSLS_Finished = 11,
    eSLS_NothingToLoad = 12,
    eSLS_ReadFailed = 13,
    eSLS_DecodeFailed = 14,
    eSLS_SetupFailed = 15,
};

// A sprite module's asynchronous sprite load. The sprite module creates it,
// fills it from its read callbacks and jobs (states 1, 3 and 5), and takes
// its memory over when the sprite is set up (consumed).
struct SSpriteLoadRequest {
    SSpriteLoadRequest(int requestId, int spriteIndex, int frames, int xOrigin, int yOrigin, bool prefetch,
                       const char* filename);
    ~SSpriteLoadRequest();
    SSpriteLoadRequest(const SSpriteLoadRequest&) = delete;
    SSpriteLoadRequest& operator=(const SSpriteLoadRequest&) = delete;

    int32_t m_RequestID;
    int32_t m_SpriteIndex;
    int32_t m_NumFrames;
    int32_t m_XOrigin, m_YOrigin;
    uint8_t m_Prefetch;
    char* m_pFilename = nullptr;
    std::atomic<uint8_t*> m_pFileData{nullptr};
    std::atomic<int32_t> m_FileLength{0};
    std::atomic<uint8_t*> m_pPixels{nullptr};
    std::atomic<int32_t> m_Width{0}, m_Height{0};
    void* m_pFrames = nullptr;  // per-frame page entries, the sprite module's (freed with MemoryManager)
    int32_t m_HttpStatus = 200;
    // The box of the decoded frames' visible pixels.
    float m_BBoxLeft = 0, m_BBoxRight = 0, m_BBoxTop = 0, m_BBoxBottom = 0;
    // The skeleton being loaded (null for plain images) and its atlas pages.
    void* m_pSkeleton = nullptr;
    int32_t m_NumAtlasTextures = 0;
    char** m_ppAtlasPaths = nullptr;  // the sprite module's (MemoryManager blocks)
    uint8_t** m_ppAtlasData = nullptr;
    int32_t* m_pAtlasLengths = nullptr;
    uint8_t** m_ppAtlasPixels = nullptr;
    std::atomic<int32_t> m_AtlasPending{0};
    std::atomic<int32_t> m_State{eSLS_New};
    std::atomic<uint8_t> m_Aborted{0};
    std::atomic<uint8_t> m_Cancelled{0};
    uint8_t m_Consumed = 0;
    SSpriteLoadRequest* m_pNext = nullptr;
    SSpriteLoadRequest* m_pPrev = nullptr;
};

// What the manager needs of the sprite module (installed by it).
struct TextureLoadSpriteFunctions {
    bool (*exists)(int sprite) = nullptr;
    // The texture id of the sprite's first frame, -1 for none (placeholders).
    int (*firstTextureId)(int sprite) = nullptr;
    // The sprite takes the request over; false when it cannot.
    bool (*setupFromRequest)(int sprite, SSpriteLoadRequest* request) = nullptr;
    // The skeleton's read and decode callbacks, its completion jobs and its release.
    void (*atlasReadCallback)(uint8_t* data, uint32_t size, void* user) = nullptr;
    void (*atlasDecodeCallback)(void* pixels, int width, int height, int64_t user) = nullptr;
    void (*readCompletionJob)(int64_t request) = nullptr;
    void (*decodeCompletionJob)(int64_t request) = nullptr;
    void (*freeSkeleton)(void* skeleton) = nullptr;
};

class TextureLoadManager {
public:
    TextureLoadManager();
    ~TextureLoadManager();
    TextureLoadManager(const TextureLoadManager&) = delete;
    TextureLoadManager& operator=(const TextureLoadManager&) = delete;

    static void Init();
    static void Shutdown();
    static void Process();

    static bool ProcessTextureLoadRequest(STextureLoadRequest* request, bool async);
    static bool ProcessTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool async);
    static void ProcessSpriteLoadRequest(SSpriteLoadRequest* request, bool async);

    static bool LoadGroup(int index, bool prefetch, bool async);
    static bool LoadGroup(const char* name, bool prefetch, bool async);
    static bool UnloadGroup(int index);
    static bool UnloadGroup(const char* name);

    static void AbortTextureLoadRequest(STextureLoadRequest* request, bool group);
    static void AbortTextureLoadRequests(int textureId, bool group);
    static void AbortTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool textures);
    static void AbortTextureGroupLoadRequests(int groupIndex, bool textures);
    static void AbortAllRequests();
    static void AbortSpriteLoadRequest(SSpriteLoadRequest* request);
    static void AbortSpriteLoadRequests(int sprite);
    static void CancelSpriteLoadRequest(SSpriteLoadRequest* request);
    static void CancelSpriteLoadRequests(int sprite);

    static STextureLoadRequest* GetTextureLoadRequest(int id);
    static STextureGroupLoadRequest* GetTextureGroupLoadRequest(int id);
    static SSpriteLoadRequest* GetSpriteLoadRequest(int id);
    static int GetTextureLoadRequestInProgress(int textureId, bool prefetchOnly);
    static int GetTextureGroupLoadRequestInProgress(int groupIndex, bool prefetchOnly);
    static int GetSpriteLoadRequestInProgress(int sprite);

    // New requests take their ids here (the sprite module's too).
    static int NextTextureRequestId();
    static int NextGroupRequestId();
    static int NextSpriteRequestId();

    static void Lock();
    static void Unlock();

    LinkedList<STextureLoadRequest> m_TextureRequests;
    LinkedList<SSpriteLoadRequest> m_SpriteRequests;
    LinkedList<STextureGroupLoadRequest> m_GroupRequests;
    uint8_t m_AutomaticLoading = 1;
    uint8_t m_DebugMode = 0;
    uint8_t m_AsyncByDefault = 1;
    int32_t m_PlaceholderSprite = -1;
    Mutex m_Lock{"TextureLoadMutex"};
    uint8_t m_Initialised = 0;
    int32_t m_NextTextureRequestId = 0;
    int32_t m_NextGroupRequestId = 0;
    int32_t m_NextSpriteRequestId = 0;
};

extern TextureLoadManager* g_pTexLoadMan;

struct TextureLoadLock {
    TextureLoadLock() { TextureLoadManager::Lock(); }
    ~TextureLoadLock() { TextureLoadManager::Unlock(); }
    TextureLoadLock(const TextureLoadLock&) = delete;
    TextureLoadLock& operator=(const TextureLoadLock&) = delete;
};

// The file-read callback (any thread) and the decode callback (a worker).
void TextureLoadRequestAsyncFunc(uint8_t* data, uint32_t length, int requestId);
void TextureDecompressAsyncFunc(void* pixels, int width, int height, int requestId);

// Texture debug messages ("Loaded texture - ...") print above level 0.
extern int g_TextureDebugMessages;

void TextureLoadManager_SetSpriteFunctions(const TextureLoadSpriteFunctions& functions);
// Told of each texture that became uploaded or was released while
// g_TextureDebugMessages is not 0 (the built-ins' layer prints them).
struct Texture;
struct TextureDebugHooks {
    void (*ready)(Texture* texture) = nullptr;
    void (*flushed)(Texture* texture) = nullptr;
};
void TextureLoadManager_SetDebugHooks(const TextureDebugHooks& hooks);
// Where event 60's map goes (the asynchronous delivery by default; tests watch it).
using TextureLoadEventSink = void (*)(int map, int event);
void TextureLoadManager_SetEventSink(TextureLoadEventSink sink);
// Called on every state a texture request takes, on the thread that sets it.
using TextureLoadStateTrace = void (*)(const STextureLoadRequest* request, int state);
void TextureLoadManager_SetStateTrace(TextureLoadStateTrace trace);
// How long a frame may go on uploading pages after its first upload (4 ms; 0: no limit).
void TextureLoadManager_SetUploadBudget(int64_t microseconds);
// The manager's modes back to their defaults and its queues emptied (game restart, tests).
void TextureLoadManager_Reset();
