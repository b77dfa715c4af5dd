// Sprites added at run time: from files of the save area or bundle, "data:"
// URLs and HTTP(S) URLs, loaded at once or in the background, from raw
// pixels, by duplicating or assigning another sprite, and the placeholder an
// HTTP add shows when its reply fails. Every add appends a slot (never
// reused); an add that fails gives its slot back.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;
struct SSpriteLoadRequest;
class CSprite;

// The user data of an HTTP sprite add (flags: bit 0 precise, 1 remove
// background, 2 smooth, 3 preload).
struct SpriteAddRecord {
    int32_t index = -1;
    int32_t frames = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t flags = 0;
};

// The new index, or -1. An HTTP(S) URL returns the index at once and fills
// the sprite when the reply arrives (event 60).
int Sprite_Add(const char* name, int frames, bool precise, bool removeBack, bool smooth, bool preload, int xOrigin,
               int yOrigin, bool placeholder);
// The new index at once (or -1 with event 60 of status -3 or -4); the image
// is decoded in the background and reported by event 60.
int Sprite_Add_Async(const char* name, int frames, int xOrigin, int yOrigin, bool prefetch);
// True when the sprite was loaded now (an HTTP URL reports through event 60).
bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool removeBack, bool smooth, bool preload,
                    int xOrigin, int yOrigin);
int Sprite_Add_Alpha(const char* name, int frames, bool precise, bool preload, int xOrigin, int yOrigin);
bool Sprite_Replace_Alpha(int index, const char* name, int frames, bool precise, bool preload, int xOrigin,
                          int yOrigin);
// 32-bit pixels (width x 4 bytes a row) as a strip of `frames` frames.
int Sprite_Add_BIN(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth, int xOrigin,
                   int yOrigin);
int Sprite_Duplicate(int index);
bool Sprite_Assign(int destination, int source);
// Fills the slot with a 64 x 64 filled circle in the drawing colour; the index, or -1.
int Sprite_CreatePlaceholder(int index);
// A new empty slot (its index through `index`) and the record for the
// caller's own HTTP load with ASYNCFunc_SpriteAdd.
SpriteAddRecord* ZVCreateSpriteAsync(int* index, int xOrigin, int yOrigin, int frames, int flags);

// The HTTP layer's callbacks (main thread).
int ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* request, void* user, int* mapIndex);
int ASYNCFunc_SpriteAddOrCreatePlaceholder(HTTP_REQ_CONTEXT* request, void* user, int* mapIndex);
void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* request);
int ASYNCFunc_SpriteAddAsync(HTTP_REQ_CONTEXT* request, void* user, int* mapIndex);
void ASYNCFunc_SpriteAddAsyncCleanup(HTTP_REQ_CONTEXT* request);
// The background load's file read (any thread; `user` carries the request
// id), decoder start and decoder completion (a worker).
void SpriteAddAsyncLoadFunc(uint8_t* data, uint32_t length, void* user);
void SpriteAddAsyncKickOffDecompression(SSpriteLoadRequest* request);
void SpriteAddAsyncDecompressAsyncFunc(void* pixels, int width, int height, int64_t requestId);

// What the sprite module needs from above it, installed by the modules that own it.
struct SpriteRuntimeHooks {
    // Marks the instances using a sprite for a collision update.
    void (*instancesChanged)(int sprite) = nullptr;
    // The HTTP connect time-out in milliseconds (60000 without it).
    int32_t (*httpTimeoutMs)() = nullptr;
    // Reads a ".zvs" file into the sprite; without it such files do not load.
    bool (*loadZVS)(CSprite* sprite, const char* path, int xOrigin, int yOrigin) = nullptr;
};
void SpriteRuntime_SetHooks(const SpriteRuntimeHooks& hooks);
const SpriteRuntimeHooks& SpriteRuntime_Hooks();
// Hands the texture load manager the sprite functions it finishes background loads with.
void SpriteRuntime_Link();
