// Sprites: an image resource of one or more frames with a size, an origin,
// a bounding box and collision masks. Frames live on texture pages (the
// data file's), or in bitmaps and textures the sprite made itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/TexturePageEntry.h"

class CBitmap32;
class IBitmap;
class CSkeletonSprite;
class CSequence;
class CNineSliceData;
class CInstance;
class CSequenceBaseTrack;
class CKeyFrameStoreBase;
class DataFileView;
class IBitmapLoader;
struct SSpriteLoadRequest;
struct SWF_Bitmap;
struct SWF_DictionaryItem;
struct SWF_TimelineObject;
struct Vector_Shape;
struct Vector_GradientFillStyleData;
struct zvMatrix;
class VertexBuffer;
struct RTexture;

// Sprite kinds.
enum : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_SWF = 1,
    SPRITE_KIND_SKELETON = 2,
    SPRITE_KIND_VECTOR = 3,
};

// Bounding-box modes.
enum : int32_t {
    BBOX_MODE_AUTOMATIC = 0,
    BBOX_MODE_FULL_IMAGE = 1,
    BBOX_MODE_MANUAL = 2,
};

// The frame count a skeletal sprite reports.
constexpr int32_t kSkeletonFrameCount = 2147483647;

// One collision mask: one bit per pixel of the bounding box, rows of
// ((int)(right - left + 1) + 7) / 8 bytes, the leftmost pixel in bit 7.
struct CMask {
    int32_t m_size = 0;
    uint8_t* m_pMaskData = nullptr;
};

// A sequence: its header, which sprites read, and the tracks that the
// sequence module plays and draws.
class CSequence {
public:
    int32_t m_id = -1;  // slot in the sequence table; -1 for a sprite's own
    char* m_pName = nullptr;
    int32_t m_loopmode = 0;
    float m_playbackSpeed = 30;
    int32_t m_playbackSpeedType = 0;
    float m_length = 0;
    float m_xorigin = 0, m_yorigin = 0;
    float m_volume = 1;
    float m_width = 0, m_height = 0;
    // The first of the top-level tracks (owned; freed through ms_freeTracks,
    // which the sequence module installs).
    CSequenceBaseTrack* m_pTracks = nullptr;
    static inline void (*ms_freeTracks)(CSequenceBaseTrack* first) = nullptr;
    // The message-event and moment-event keyframes (owned; made by the
    // sequence module when first needed and freed through ms_freeStore).
    CKeyFrameStoreBase* m_pMessageEvents = nullptr;
    CKeyFrameStoreBase* m_pMomentEvents = nullptr;
    static inline void (*ms_freeStore)(CKeyFrameStoreBase* store) = nullptr;
    // Sequence event index to function id, one function per event.
    std::vector<std::pair<int32_t, int32_t>> m_eventFunctions;
    // Reads what follows a record's header (message keyframes, tracks, event
    // functions, moment keyframes) from `at`, not past `end`; installed by
    // the sequence module. Null: only headers are read.
    static inline void (*ms_loadContents)(CSequence* sequence, const DataFileView& file, uint64_t at,
                                          uint64_t end) = nullptr;
    ~CSequence();
};
// Fills a sequence from its record in the data file: the header, then the
// rest through ms_loadContents, nothing read at or past `end`; throws
// DataFileError when the record is damaged.
void LoadSequence(CSequence* sequence, const DataFileView& file, uint32_t record, uint64_t end = UINT64_MAX);

// Nine-slice settings of a bitmap sprite: borders in pixels, whether they are
// used, and one tile mode per part (left, top, right, bottom, centre).
// The vertices a nine-slice draw with a tiled part last generated, kept for
// repeated draws at the same size, frame and sprite.
class CNineSliceCacheData {
public:
    bool dirty = true;
    float width = 0, height = 0;
    int32_t spriteIndex = -1, frame = -1;
    float originX = 0, originY = 0;
    // Per vertex: position (x, y) before the origin and transform, and the
    // texture coordinate (u, v).
    std::vector<float> positions, texcoords;

    void Reset(float w, float h, int sprite, int f);
    void AddVert(float x, float y, float u, float v);
    int Count() const { return static_cast<int>(positions.size() / 2); }
};

// Shared by the sprites that use it and the script structs that show it: each
// holds a reference, and the last one released deletes it.
class CNineSliceData {
public:
    CNineSliceData() = default;
    // A copy takes the settings only: no holders, a dirty cache.
    CNineSliceData(const CNineSliceData& other);
    CNineSliceData& operator=(const CNineSliceData&) = delete;
    void AddRef() { m_refs.fetch_add(1); }
    // Drops a reference; deletes `data` when it was the last (null: nothing).
    static void Release(CNineSliceData* data);

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tilemode[5] = {0, 0, 0, 0, 0};
    // Drawing state, not settings: a const draw may rebuild it.
    mutable CNineSliceCacheData cache;
    // The settings changed: the cached geometry must be rebuilt before the
    // next draw, and the sprites showing them draw another picture.
    void MarkDirty();
    // The settings changed in a way that keeps the cached geometry (drawing
    // switched on or off): only the generation moves on.
    void PictureChanged();
    // The picture generation of the last change to the settings.
    uint64_t Generation() const { return m_generation; }
    bool Dirty() const { return cache.dirty; }

private:
    std::atomic<int32_t> m_refs{0};
    uint64_t m_generation = 0;
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    static void Free(CSprite* sprite) { delete sprite; }
    void Clear();
    // Fills the sprite from the record at file offset `record`. Every offset
    // and count is checked against the file: a damaged record throws
    // DataFileError, leaving the sprite cleared.
    bool LoadFromChunk(const DataFileView& file, uint32_t record);
    // A deep copy of a bitmap sprite; false (nothing changed) for another kind.
    bool Assign(const CSprite* source);
    void InitTexture(bool fromRaw, bool mipmaps);
    void InitLocalTPE();
    // The frame's page entry address, or its texture id, or -1.
    int64_t GetTexture(int frame) const;
    void FreeTexture();
    // A new platform bitmap of a bitmap frame (the caller's), or null.
    IBitmap* GetBitmap32(int frame) const;
    // The rectangle a frame's image covers within the frame.
    void GetBoundingBoxImg(tagZVRECT* rect, int frame) const;
    void Set_NineSliceData(CNineSliceData* data);
    bool NineSliceEnabled() const { return m_pNineSlice && m_pNineSlice->enabled; }

    // Bounding boxes and masks.
    void SetBoundingBox(const tagZVRECT& rect);
    void SetBoundingBoxMode(int mode);
    void ComputeBoundingBox();
    // A skeletal sprite's box: its skeleton measured in the setup pose (the
    // box is left as it is when nothing shows).
    void MeasureSkeletonBox();
    void CreateMask();
    void ComputeMask(bool sepMasks, int bboxMode, const tagZVRECT& rect, int kind, uint32_t tolerance);
    const uint8_t* GetMaskData(int frame) const;
    // The box the mask of GetMaskData(frame) was built over.
    tagZVRECT GetMaskBox() const;
    void FreeMask();
    // One mask of `bytes` bytes (uninitialised) for every frame, the masks
    // marked as made; the caller fills them.
    void AllocateMasks(int bytes);
    // Fills one mask over the current box from a bitmap: kind 0 from alpha
    // above `tolerance` (alpha shifted into the top byte), 2 an ellipse, 3 a
    // diamond; `previous`, when given, is OR-ed in.
    void TMaskCreate(const CMask* previous, CMask* mask, CBitmap32* bitmap, int kind, uint32_t tolerance) const;
    bool GenerateBitmapData();
    CBitmap32* GenerateBitmapDataForFrame(int frame) const;
    void FreeBitmapData();
    void UpdateAutomaticBoundingBoxForNewFrame();
    void ComputeCullRadius();
    // The box relative to the origin at an instance's scale; `compatibility`
    // (collision-compatibility mode) trims right and bottom by one pixel.
    void GetScaledBoundingBox(float xscale, float yscale, bool compatibility, float* left, float* top, float* right,
                              float* bottom) const;

    // Drawing (angles in degrees, colours 24-bit with red lowest, alpha 0-1).
    void Draw(float imageIndex, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha) const;
    void Draw(CInstance* inst) const;
    void DrawSimple(float imageIndex, float x, float y) const;
    void DrawSimple(CInstance* inst) const;
    void DrawPos(float imageIndex, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha) const;
    void DrawStretched(float imageIndex, float x, float y, float width, float height, uint32_t colour,
                       float alpha) const;
    void DrawPart(float imageIndex, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    void DrawGeneral(float imageIndex, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    void DrawTiled(float imageIndex, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaX,
                   float areaY, float areaW, float areaH, uint32_t colour, float alpha) const;

    // The instance forms, with the instance's values gathered by the caller
    // (Draw(CInstance*) and DrawSimple(CInstance*) are the world's).
    struct InstancePose {
        float imageIndex, x, y, xscale, yscale, angle;
        uint32_t colour;
        float alpha;
        CInstance* inst;
    };
    void DrawInstance(const InstancePose& pose) const;
    void DrawSimpleInstance(const InstancePose& pose) const;

    // Moves m_pixelGeneration on (to a new picture generation, Texture.h).
    // Every operation that may change what the sprite draws calls it: its
    // frames, textures, page entries, kind, origin or nine-slice settings.
    void PixelsChanged();

    // Sprites made at run time: frames held as bitmaps with textures of their
    // own. The loaders return false, the sprite cleared or unchanged, on data
    // they cannot use; `keepAlpha` takes 32-bit pixels as they are.
    // A "data:" URL (Base64 after the first comma) or a file of the save
    // area, else of the bundle.
    bool LoadFromFile(const char* path, int frames, bool precise, bool removeBack, bool smooth, bool preload,
                      int xOrigin, int yOrigin, bool keepAlpha);
    // Dispatches on the first bytes: GIF, PNG, JPEG, DDS or ASTC.
    bool LoadFromBuffer(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                        int xOrigin, int yOrigin, bool keepAlpha);
    bool LoadFromPNGData(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                         int xOrigin, int yOrigin, bool keepAlpha);
    bool LoadFromJPEGData(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                          int xOrigin, int yOrigin, bool keepAlpha);
    bool LoadFromGIFData(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                         int xOrigin, int yOrigin, bool keepAlpha);
    // One frame kept as the file's compressed texture data.
    bool LoadFromDDSData(const uint8_t* data, int length, bool precise, int xOrigin, int yOrigin);
    bool LoadFromASTCData(const uint8_t* data, int length, bool precise, int xOrigin, int yOrigin);
    bool LoadSpriteFromGNF(const uint8_t* data, int length);
    // Frames cut side by side from decoded 32-bit pixels (width x 4 bytes a row).
    bool LoadFromData(const uint8_t* pixels, int width, int height, int frames, bool precise, bool removeBack,
                      bool smooth, int xOrigin, int yOrigin, bool keepAlpha);
    bool LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int frames, bool keepAlpha);
    bool LoadFromAnimation(IBitmapLoader* loader, bool removeBack, bool smooth);
    // Takes over a decoded background load (its file data, pixels and page entries).
    bool SetupFromRequest(SSpriteLoadRequest* request);
    bool CreateFromBitmap(IBitmap* bitmap, bool precise, bool removeBack, bool smooth, bool preload, int xOrigin,
                          int yOrigin, bool keepAlpha);
    bool AddFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    void AppendTexture(bool fromRaw);
    // Appends the source's frames; raises a script error for a data-file destination.
    void AddFromSprite(const CSprite* source);
    // Each frame's alpha from the source frame (i modulo its count).
    void SetAlphaFromSprite(const CSprite* source);

    // SWF and vector shapes (their own files). The builders read `length`
    // bytes at most and refuse (false, the structures cleared) a payload whose
    // counts, lengths or indices do not fit it.
    bool BuildSWFData(const uint8_t* payload, uint32_t length, int xOrigin, int yOrigin);
    bool BuildVectorData(const uint8_t* payload, uint32_t length, int xOrigin, int yOrigin, int version);
    // A ".zvs" file (an SWF payload) of the save area, else of the bundle.
    bool LoadFromZVSFile(const char* path, int xOrigin, int yOrigin);
    // Decodes run-length-coded masks over the current box; false when a
    // stream is shorter than the box needs.
    bool SetupSWFCollisionMasks(const uint8_t* const* streams, const int32_t* lengths, int count);
    static bool CalculateVectorShapeNumVerts(Vector_Shape* shape);
    static uint32_t SampleGradient(const Vector_GradientFillStyleData* gradient, int position);
    static void SetupGradientTexture(Vector_GradientFillStyleData* gradient);
    // False when the parts are too short for the stated size (nothing made);
    // an image no decoder accepts is not an error and makes no texture.
    static bool SetupBitmapTexture(SWF_Bitmap* bitmap, int format, int width, int height, int dataLength,
                                   int alphaLength, int colourTableLength, const uint8_t* data, const uint8_t* alpha,
                                   const uint8_t* colourTable, const uint8_t* jpegTables, int jpegTablesLength);
    void ClearSWFData();
    void ClearVectorData();
    void DrawSWF(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale, float angle,
                 uint32_t colour, float alpha) const;
    void DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha) const;
    // Tiled over an area on the chosen axes (nothing at a scale of 0).
    void DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaX,
                      float areaY, float areaW, float areaH, uint32_t colour, float alpha) const;
    void DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaX,
                         float areaY, float areaW, float areaH, uint32_t colour, float alpha) const;
    int DrawSWFObject(const SWF_TimelineObject* object, const zvMatrix& spriteMatrix, const zvMatrix* fillMatrix,
                      uint32_t colour, bool aa) const;
    int DrawVectorShape(Vector_Shape* shape, const zvMatrix* matrix, const zvMatrix* fillMatrix, uint32_t colour,
                        bool aa) const;
    int DrawVectorShape(Vector_Shape* shape, zvMatrix matrix, float aaScale, bool aa, bool texcoords,
                        const zvMatrix* fillMatrix, uint32_t colour, const int32_t* colourMul, const int32_t* colourAdd,
                        RTexture* texture, float u, float v) const;
    int DrawDictionaryItem(SWF_DictionaryItem* item, zvMatrix matrix, float aaScale, bool aa, bool texcoords,
                           const zvMatrix* fillMatrix, uint32_t colour, const int32_t* colourMul,
                           const int32_t* colourAdd, RTexture* texture, float u, float v) const;
    // The shape's buffer in its own coordinates at depth 0; the vertices
    // written through `written` (fewer than counted when a subshape is skipped).
    static bool ConstructVectorShapeVB(VertexBuffer** out, int vertexCount, int* written, const Vector_Shape* shape,
                                       float aaScale, bool aa, bool texcoords, const int32_t* mul, const int32_t* add,
                                       float u, float v);

    // Frustum culling is skipped while set (the graphics core's switch, which
    // projections and surface targets set and restore).
    static bool& ms_ignoreCull;

    int32_t m_numMasks = 0;
    CMask* m_pMasks = nullptr;
    int32_t m_numBitmaps = 0;
    CBitmap32** m_ppBitmaps = nullptr;
    int32_t m_numTextures = 0;
    int32_t* m_pTextures = nullptr;
    ZVTPageEntry** m_ppTPE = nullptr;
    CSkeletonSprite* m_pSkeleton = nullptr;
    const uint8_t* m_pMaskBase = nullptr;
    const char* m_pName = nullptr;
    void** m_ppSWFDictionary = nullptr;
    void* m_pSWFTimeline = nullptr;
    void** m_ppVectorShapes = nullptr;
    int32_t m_numVectorShapes = 0;
    int32_t* m_pVectorFrameShapes = nullptr;
    CSequence* m_pSequence = nullptr;
    CNineSliceData* m_pNineSlice = nullptr;
    int32_t m_numSWFDictionary = 0;
    int32_t m_bboxMode = BBOX_MODE_AUTOMATIC;
    tagZVRECT m_bbox = {0, 0, 0, 0};
    int32_t m_numFrames = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_cullRadius = 0;
    int32_t m_textureFormat = 6;
    int32_t m_numLocalTPE = 0;
    int32_t m_index = 0;
    int32_t m_numFileMasks = 0;
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;
    int32_t m_type = SPRITE_KIND_BITMAP;
    bool m_bFromGameData = false;
    int32_t m_collisionKind = 1;
    bool m_bMasksCreated = false;
    bool m_bTransparent = true;
    bool m_bSmooth = false;
    bool m_bPreload = true;
    bool m_bSepMasks = true;
    bool m_bLocalTPE = false;
    // The box the stored masks were built for (the record's box): a box
    // changed later must not change how the stored block is read.
    tagZVRECT m_fileMaskBox = {0, 0, 0, 0};
    // The length of m_ppTPE (the frame count of a bitmap sprite, the atlas
    // pages of a skeletal one).
    int32_t m_numTPE = 0;
    // The picture generation of the sprite's last change (never 0 once made).
    uint64_t m_pixelGeneration = 0;

    // Becomes a skeletal sprite showing this skeleton (which it then owns),
    // sized and boxed by its setup pose, colliding by that box.
    void AdoptSkeleton(CSkeletonSprite* skeleton);

private:
    void ClearMasks();
    bool SelectFrame(float imageIndex, bool instanceForm, int* frame) const;
    bool Culled(float x, float y, float radius) const;
    void DrawScaled(float imageIndex, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                    float alpha, bool instanceForm, CInstance* inst) const;
    void DrawUnscaled(float imageIndex, float x, float y, bool instanceForm, CInstance* inst) const;
};

// What the skeleton module provides for skeletal sprites; until it is
// installed (null entries) a skeletal sprite is frameless and draws nothing.
struct SkeletonSpriteHooks {
    // Builds the skeleton data from the payload at `payload` (the skeleton
    // header); null with an error text when it yields no skeleton.
    CSkeletonSprite* (*load)(const DataFileView& file, uint32_t payload, const CSprite* sprite,
                             const char** error) = nullptr;
    void (*free)(CSkeletonSprite* skeleton) = nullptr;
    // The frame count of the default animation.
    int (*frameCount)(CSkeletonSprite* skeleton) = nullptr;
    void (*draw)(CSkeletonSprite* skeleton, float frame, float x, float y, float xscale, float yscale, float angle,
                 uint32_t colour, float alpha, const CSprite* sprite, CInstance* inst) = nullptr;
};
extern SkeletonSpriteHooks g_SkeletonSpriteHooks;

// A value wrapped into [0, m) in single precision; unchanged when m <= 0 or
// it already lies in [0, m).
float fwrap(float value, float m);
// The frame an image index shows on a sprite of `count` frames.
int GetIndexFromImageIndex(float imageIndex, int count);
