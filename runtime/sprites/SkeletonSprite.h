// Skeletal sprites: the parsed skeleton and atlas of one sprite, the page
// textures the atlas asks for, and the drawing of a posed skeleton as textured
// triangles with the blend states its slots ask for. The per-instance pose and
// animation state lives with the instances (they reach the drawing entries
// through SkeletonSpriteStateHooks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sprites/skeleton/Skeleton.h"

class CSprite;
class CInstance;
class CDS_List;
class CSkeletonState;
struct ZVTPageEntry;

// What an atlas page draws with; the page's renderer object.
struct SpinePageTexture {
    ZVTPageEntry* entry = nullptr;  // the sprite's page entry holding the pixels, or null
    int32_t texture = -1;           // a texture slot, -1 when none
    bool shared = false;            // the texture belongs to someone else: never freed here
};

class CSkeletonSprite {
public:
    // From a payload of version 0 or 1: `data` is the (scrambled) JSON text,
    // then the atlas text, then one embedded page image.
    CSkeletonSprite(char* data, unsigned jsonLength, unsigned atlasLength, unsigned textureSize, unsigned width,
                    unsigned height);
    // From a payload of version 2 or 3: the page records follow the texts; the
    // page entries are the sprite's.
    CSkeletonSprite(char* data, unsigned jsonLength, unsigned atlasLength, unsigned pageCount, const CSprite* sprite);
    // From "<dir><name>.json" and "<dir><name>.atlas"; requestId < 0 loads at once.
    CSkeletonSprite(const char* path, int requestId);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    bool HasData() const { return m_pSkeletonJson && m_pSkeletonData && m_pAtlas; }
    bool LoadFromFile(const char* name, const char* dir);
    // Starts reading "<dir><name>.atlas" and ".json" for sprite load request
    // `requestId`; false when there is no such request.
    bool LoadFromFileAsync(const char* name, const char* dir, int requestId);
    // Makes the page textures from the page files a finished request read
    // (main thread); false unless the request names this skeleton's atlas.
    bool FixupTexturesFromAsyncRequest(int requestId);

    // The stored texts are scrambled; this undoes it in place (the scheme is
    // its own inverse, so the data writer uses it as well).
    static void SimpleDecode(char* data, unsigned length);

    // The drawing entries that need an animation state. They are defined with
    // the instances (runtime/world/SkeletonDraw.cpp), which own the states.
    // The instance form: the drawing instance's own state when it has one.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, unsigned colour, float alpha,
              const CSprite* sprite);
    // A named animation and skin (null: the defaults) at a frame.
    void Draw(const char* animation, const char* skin, float frame, float x, float y, float xscale, float yscale,
              float angle, unsigned colour, float alpha, CInstance* instance, const CSprite* sprite);
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale, float yscale,
                  float angle, unsigned colour, float alpha);
    void DrawFrame(CSkeletonState* source, const char* animation, const char* skin, float frame, float x, float y,
                   float xscale, float yscale, float angle, unsigned colour, float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale, float angle,
                       unsigned colour, const CSprite* sprite);
    void GetSlotsAtSpritePos(CInstance* instance, const char* animation, const char* skin, float frame, float xscale,
                             float yscale, float angle, float px, float py, CDS_List* list);

    // Draws a posed skeleton at (x, y), rotated by angle degrees.
    void DrawSkeleton(spSkeleton* skeleton, float x, float y, unsigned colour, float alpha, float angle);
    // Draws a bounds object's box and polygons as lines.
    void DrawCollisionBounds(spSkeletonBounds* bounds, float x, float y);

    static bool PointInMesh(spSlot* slot, float x, float y);
    static bool PointInBoundingBox(spSlot* slot, float x, float y);
    // The names of the slots of a posed skeleton under (px, py), front-most first.
    static void SlotsAtPoint(spSkeleton* skeleton, float px, float py, CDS_List* list);

    void GetAnimationList(CDS_List* list) const;
    void GetSkinList(CDS_List* list) const;
    void GetBoneList(CDS_List* list) const;
    void GetSlotList(CDS_List* list) const;
    void GetSlotData(CDS_List* list) const;
    std::vector<std::string> GetAttachmentsForSlot(const char* slotName) const;
    int GetNumAtlasTextures() const;
    int GetAtlasTextureID(int page) const;
    bool GetPremultiplied() const { return m_premultiplied; }

    spSkeletonJson* m_pSkeletonJson = nullptr;
    spSkeletonData* m_pSkeletonData = nullptr;
    spAtlas* m_pAtlas = nullptr;
    spSkeletonClipping* m_pClipper = nullptr;
    bool m_premultiplied = false;

private:
    void Parse(char* data, unsigned jsonLength, unsigned atlasLength, const char* dir);
};

// The background load's completions and jobs (the file layer's, the job
// manager's and the texture load manager's).
void SkeletonLoadAtlasFileFunc(uint8_t* data, uint32_t length, void* user);
void SkeletonLoadJSONFileFunc(uint8_t* data, uint32_t length, void* user);
void SkeletonLoadCheckCompleteFunc(int64_t requestId);
void SkeletonLoadTextureFileFunc(uint8_t* data, uint32_t length, void* user);
void SkeletonLoadTextureCheckCompleteFunc(int64_t requestId);

// Slot blend mode and premultiplied flag to source and destination factors.
void ConvertSpineBlend(int mode, bool premultiplied, int* source, int* destination);

// The page-texture slot of an atlas page at draw time (-1 when none).
int SpinePageTextureId(const spAtlasPage* page);

// The last skeleton error recorded (ReportSpineError's text): the sprite
// loader's report of a payload that gave no skeleton data.
extern char* g_pLastSpineError;

// Per-slot blend modes, and the override for premultiplied atlases.
extern bool g_SpinePerSlotBlendmodes;
extern bool g_SpineOverrideDefaultBlendmode;

// Hands the kit the program's allocator, file reader and page callbacks, and
// installs the sprite table's skeleton hooks (load, free, frame count). The
// drawing hook is the instances' (they own the animation state).
void SkeletonSprite_Init();

// The allocator hooks the kit is given.
void* Spine_Malloc(size_t size, const char* file, int line);
void Spine_Free(void* p);
void* Spine_Realloc(void* p, size_t size);

// Decodes a page image by its first bytes (raw, GIF, PNG, QOI, JPEG) into
// 32-bit RGBA pixels; false for ASTC (no RGBA pixels to give), a raw file
// shorter than its pixels, anything unknown, or a decoder that fails.
bool DecodeSkeletonPageImage(const uint8_t* data, uint32_t length, std::vector<uint8_t>* pixels, int* width,
                             int* height);
