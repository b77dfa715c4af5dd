// Texture groups: named sets of texture pages with the sprites, fonts and
// tilesets drawn from them. The data file lists them ("TGIN"); a Default
// group stays inside the data file, a Dynamic group's pages are files beside
// it, and scripts add groups at run time. Embedded images ("EMBI") are named
// page entries the runtime itself uses, the fallback texture among them.
#pragma once

#include <cstdint>
#include <vector>

class ChunkView;
class IBuffer;

enum eTextureGroupType : int32_t {
    eTextureGroup_Default = 0,
    eTextureGroup_Dynamic = 1,
    eTextureGroup_RunTime = 3,
};

// Internal groups load on demand even with automatic loading off.
inline constexpr const char* kInternalGroupPrefix = "__ZV__";

struct STextureGroupInfo {
    const char* pName = nullptr;       // inside the data file, or an owned copy for run-time groups
    const char* pDirectory = nullptr;  // listed groups: the folder of the page files (may be empty)
    // Run-time groups, one entry per page: the page's file path (null where it
    // is a buffer), and the buffer's index and record (-1 / null where it is a
    // file). The record is compared with the buffer table before each use.
    char** ppTexturePaths = nullptr;
    int32_t* pBufferIndices = nullptr;
    IBuffer** ppBuffers = nullptr;
    const char* pExtension = nullptr;
    int32_t type = eTextureGroup_Default;
    uint8_t inUse = 0;
    uint8_t loaded = 0;   // every page has its own back-end texture
    uint8_t fetched = 0;  // and every page is uploaded to the device
    uint8_t failed = 0;   // some page failed to load
    int32_t textureCount = 0, spriteCount = 0, fontCount = 0, tilesetCount = 0;
    // Copies of the lists (the data file's words need not be aligned for in-place reads).
    std::vector<int32_t> textureIDs, spriteIDs, fontIDs, tilesetIDs;
};

// The group table. Group ids are indices; the listed groups are 0 to count - 1.
extern std::vector<STextureGroupInfo> g_TextureGroupInfo;
extern int g_CapacityTextureGroupInfo;
extern int g_NumTextureGroupInfo;
extern int g_NumWadTextureGroupInfo;
// Free group ids, taken from position g_NumTextureGroupInfo upward.
extern std::vector<int32_t> g_TextureGroupFreeList;

// Builds the table from the "TGIN" chunk: false (no groups) above version 1.
// Offsets and counts outside the data file throw DataFileError.
bool TextureGroupInfo_Load(const ChunkView& chunk);
// Game-data texture indices of the listed groups become slot ids (the slots
// carry their list index).
void TextureGroupInfo_RemapIndices();
// Stamps each group's id, and whether it is internal, into its slots.
void TextureGroupInfo_UpdateTextureGroupIDs();
STextureGroupInfo* TextureGroupInfo_Create(int* id);
bool TextureGroupInfo_Delete(int id);
// Case-insensitive among groups in use; id may be null.
STextureGroupInfo* TextureGroupInfo_Find(const char* name, int* id);
STextureGroupInfo* TextureGroupInfo_GetFromIndex(int id);
STextureGroupInfo* TextureGroupInfo_FindTex(int textureId);
// -1 not a group in use, 0 "Unloaded", 1 "Loading", 2 "Loaded", 3 "Fetched".
int TextureGroupInfo_GetStatus(int id);
const char* TextureGroupInfo_StatusName(int status);
void TextureGroupInfo_RefreshTextureState(int id);
// A page of the group lost its texture.
void TextureGroupInfo_MarkNotLoaded(int id);
bool TextureGroupInfo_IsInternal(const STextureGroupInfo* group);
// Frees every group (game end, tests).
void TextureGroupInfo_Clear();

// Recomputes the state of the slot's group (the back end reports uploads and flushes).
void GR_Refresh_Texture_Status(int textureId);

// The overlay's text routine and its font height; the overlay installs them.
struct TextureGroupOverlay {
    void (*drawText)(float x, float y, const char* text, uint32_t colour) = nullptr;
    int (*textWidth)(const char* text) = nullptr;
    int (*fontHeight)() = nullptr;
};
void TextureGroupInfo_SetOverlay(const TextureGroupOverlay& overlay);
void TextureGroupInfo_DrawDebugDisplay();

// What a deleted run-time group gives back: the modules owning sprites, fonts
// and tilesets install them (an index below the data file's count is reset to
// the data file's definition, any other is deleted).
struct TextureGroupAssetFunctions {
    int (*gameDataSpriteCount)() = nullptr;
    void (*resetSprite)(int index) = nullptr;
    void (*deleteSprite)(int index) = nullptr;
    int (*gameDataFontCount)() = nullptr;
    void (*resetFont)(int index) = nullptr;
    void (*deleteFont)(int index) = nullptr;
    int (*gameDataTilesetCount)() = nullptr;
    void (*resetTileset)(int index) = nullptr;
    void (*deleteTileset)(int index) = nullptr;
};
void TextureGroupInfo_SetAssetFunctions(const TextureGroupAssetFunctions& functions);

// Embedded images.
struct SEmbeddedImage {
    const char* pName;
    const void* pPageEntry;  // a ZVTPageEntry inside the data file
};
extern std::vector<SEmbeddedImage> g_EmbeddedImages;
extern int g_NumEmbeddedImages;
// Builds the table from the "EMBI" chunk: false (no images) unless version 1.
bool EmbeddedImages_Load(const ChunkView& chunk);
// The first image whose name contains (substring) or equals the text.
const SEmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
