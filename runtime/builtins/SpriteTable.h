// A small sprite table for the sprite built-ins: slots of sprites with their
// names, frames held as 32-bit bitmaps, bounding boxes, collision masks and
// playback settings. It stands in for the full sprite table (texture pages,
// the data file's sprites, vector and skeletal sprites' own data) and keeps
// that table's operation names inside its namespace, so that callers switch
// over by changing the include and the namespace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spritetable {

// Width x height pixels, rows from the top, each word RGBA in memory order
// (red in the low byte, alpha in the high byte).
struct Bitmap32 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

enum : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
    SPRITE_KIND_VECTOR_ALT = 3,
};

class CSprite {
public:
    bool IsVector() const { return m_kind == SPRITE_KIND_VECTOR || m_kind == SPRITE_KIND_VECTOR_ALT; }
    bool IsSkeleton() const { return m_kind == SPRITE_KIND_SKELETON; }

    // Mode 0 fits the box to the visible pixels of every frame (the whole
    // image without frame bitmaps), 1 takes the whole image, 2 keeps the box.
    void SetBoundingBoxMode(int32_t mode);
    void SetBoundingBox(float left, float top, float right, float bottom);
    void ComputeBoundingBox();
    void ComputeCullRadius();
    // Rebuilds the masks: the box by mode (2: the rectangle), then per frame
    // (or one mask for all frames unless separate) the pixels whose alpha
    // exceeds the tolerance's top byte, inside the box for precise kinds.
    void ComputeMask(bool separate, int32_t mode, const float rect[4], int32_t kind, uint32_t tolerance);
    // A one-frame sprite of the bitmap.
    bool CreateFromBitmap(const Bitmap32& bitmap, bool precise, bool removeBack, bool smooth, bool preload,
                          int32_t xorigin, int32_t yorigin, bool keepEdge);
    // Appends the bitmap as a frame (scaled to the sprite's size when it differs).
    bool AddFromBitmap(const Bitmap32& bitmap, bool removeBack, bool smooth, bool keepEdge);
    // Appends the other sprite's frames.
    void AddFromSprite(const CSprite& other);
    // Each frame's alpha becomes the other's (frame for frame, the last
    // repeated) brightness.
    void SetAlphaFromSprite(const CSprite& other);
    // A copy of the frame's bitmap; false when the frame has none.
    bool GetBitmap32(int32_t frame, Bitmap32& out) const;

    int32_t m_kind = SPRITE_KIND_BITMAP;
    int32_t m_numb = 0;  // frames
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    int32_t m_bboxMode = 0;
    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_collisionKind = 0;
    float m_cullRadius = 0;
    float m_playbackSpeed = 1;
    int32_t m_playbackSpeedType = 0;
    // Frames held as bitmaps (sprites made or copied at run time); empty for
    // sprites whose frames live only on texture pages.
    std::vector<Bitmap32> m_frames;
    bool m_separateMasks = false;
    std::vector<std::vector<uint8_t>> m_masks;
};

// The number of slots, and of the sprites loaded from the game data (the
// first slots, never deleted while the game runs).
int32_t Sprite_Number();
extern int32_t g_OriginalNumberOfSprites;

bool Sprite_Exists(int32_t index);
// The sprite of a filled slot, or null.
CSprite* Sprite_Data(int32_t index);
// The name, or "<undefined>".
const char* Sprite_Name(int32_t index);
int32_t Sprite_Find(const char* name);
void Sprite_List(std::vector<int>& out);
// Appends an empty sprite slot (named "__newsprite%d" without a name); its index.
int32_t Sprite_AddEmpty(const char* name);
// Appends a filled sprite (taken over) under a name; its index.
int32_t Sprite_AddSprite(CSprite* sprite, const char* name);
bool Sprite_Delete(int32_t index);
// A copy in a new slot; -1 for an empty slot.
int32_t Sprite_Duplicate(int32_t index);
// Copies source over dest (made when dest's slot is empty); false when either is out of the table.
bool Sprite_Assign(int32_t dest, int32_t source);
// Loads a PNG file of the save area (or else the bundle), or the PNG a
// "data:...;base64," address carries, as a sprite of `frames` frames side by
// side in a new slot; its index, or -1 (no slot kept). Web addresses are
// not fetched here (sprite_add_ext loads them without blocking).
int32_t Sprite_Add(const char* fileName, int32_t frames, bool removeBack, bool smooth, int32_t xorigin,
                   int32_t yorigin);
// The same into an existing slot; false, the sprite unchanged, on failure.
bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool removeBack, bool smooth, int32_t xorigin,
                    int32_t yorigin);
// Reads a PNG file of the save area (or else the bundle) now and gives the
// new slot's index at once; the image-loaded event (Other 60, a map with
// "filename", "id" and "status") follows at the next delivery: status 0 when
// the sprite holds the image, -6 when the file does not decode (the slot
// keeps an empty sprite). A file found in neither place gives -1 and the
// event with status -1. An "http://" or "https://" address reserves the
// slot and fetches the picture through the HTTP layer; its event also
// carries "http_status", and status -1 when the request failed, -3 when the
// slot no longer holds the sprite it was reserved for.
int32_t Sprite_Add_Async(const char* fileName, int32_t frames, int32_t xorigin, int32_t yorigin, bool prefetch);
// How long a web picture may take (milliseconds).
extern int32_t g_webLoadTimeoutMs;
// Empties the table; the first `original` sprites added after it count as the data file's.
void Sprite_Reset();
void Sprite_SetOriginalCount(int32_t original);

// Called when a sprite's frames change underneath instances (a load or a
// replacement); the sprite built-ins install their refresh.
using SpriteChangedFn = void (*)(int32_t sprite);
void Sprite_SetChangedHook(SpriteChangedFn hook);

// A rectangle of a surface copied into a bitmap; the surface module installs
// it (until then, and for a rectangle outside the surface, it fails).
using SurfaceScreenshotPartFn = bool (*)(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, Bitmap32& out);
void Sprite_SetSurfaceScreenshot(SurfaceScreenshotPartFn fn);
bool GR_Surface_Screenshot_Part(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, Bitmap32& out);

}  // namespace spritetable
