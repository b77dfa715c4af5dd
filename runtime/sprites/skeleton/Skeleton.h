// The skeleton kit: texture atlases, skeleton data read from our own JSON
// form, posed skeletons with world transforms, attachments and skins,
// keyframed animations, the animation state (tracks, crossfades, events),
// bounding polygons and clipping. Skeletal sprites and skeleton instances sit
// on it.
//
// Coordinates: data is authored with y up. With `spBone_setYDown(1)` the
// skeleton's y axis is flipped when world transforms are computed, so a point
// authored at (x, y) of the root sits at world (x, -y) and positive rotations
// turn clockwise on screen. Angles are degrees.
//
// Atlas text (one statement per line, blank lines and lines starting with
// '#' ignored; names run to the end of the line):
//
//     page hero.png          starts a page (file name joined to the directory)
//     size 256 128           page size in pixels (optional: the texture
//                            callback may set it)
//     pma 1                  premultiplied alpha (optional, 0 by default)
//     region arm             starts a region on the current page
//     xy 0 0                 its position on the page
//     size 32 16             its size (after trimming)
//     offset 1 2             trimmed offset (optional, 0 0)
//     orig 34 18             untrimmed size (optional, the size)
//     rotate 0               rotated 90 degrees on the page (optional)
//     index -1               frame index (optional)
//
// Skeleton JSON (every list optional except "bones"):
//
//     { "bones": [ {"name": "root"},
//                  {"name": "arm", "parent": "root", "length": 10, "x": 5, "y": 0,
//                   "rotation": 90, "scaleX": 1, "scaleY": 1, "shearX": 0, "shearY": 0} ],
//       "slots": [ {"name": "body", "bone": "root", "attachment": "torso",
//                   "color": "ffffffff", "dark": "000000", "blend": "additive"} ],
//       "skins": [ {"name": "default", "attachments": { "body": {
//           "torso": {"type": "region", "path": "torso", "x": 0, "y": 0,
//                     "rotation": 0, "scaleX": 1, "scaleY": 1, "width": 32, "height": 16,
//                     "color": "ffffffff"},
//           "shape": {"type": "mesh", "path": "torso", "vertices": [x, y, ...],
//                     "uvs": [u, v, ...], "triangles": [0, 1, 2], "hull": 3},
//           "hit":   {"type": "boundingbox", "vertices": [x, y, ...]},
//           "clip":  {"type": "clipping", "end": "body", "vertices": [x, y, ...]} } } } ],
//       "events": [ {"name": "step", "int": 1, "float": 0.5, "string": "left"} ],
//       "animations": [ {"name": "walk",
//           "bones": { "arm": {
//               "rotate":    [ {"time": 0, "angle": 0, "curve": "stepped"}, ... ],
//               "translate": [ {"time": 0, "x": 0, "y": 0, "curve": [0.25, 0, 0.75, 1]} ],
//               "scale":     [ {"time": 0, "x": 1, "y": 1} ],
//               "shear":     [ {"time": 0, "x": 0, "y": 0} ] } },
//           "slots": { "body": {
//               "attachment": [ {"time": 0, "name": "torso"}, {"time": 1, "name": null} ],
//               "color":      [ {"time": 0, "color": "ff0000ff"} ] } },
//           "drawOrder": [ {"time": 0.5, "order": ["front", "body"]}, {"time": 1} ],
//           "events": [ {"time": 0.25, "name": "step", "int": 2} ] } ] }
//
// Bone keys are offsets from the setup pose: rotate, translate and shear
// keys add to the bone's setup values, scale keys multiply them. Before its
// first key a timeline leaves the setup value (attachments and draw order:
// the setup ones); past its last key the last key holds. Event keys take the
// event's "int", "float" and "string" unless they give their own.
//
// The first animation is the default one; the skin named "default" is the
// default skin. Blend modes are 0 normal, 1 additive, 2 multiply, 3 screen
// (numbers or names). A curve belongs to the key it stands on and shapes the
// way to the next key: "linear" (the default), "stepped", or four bezier
// control values cx1, cy1, cx2, cy2 (cx in 0..1) over the segment. A draw
// order key lists every slot once, front-most last; a key without "order"
// restores the setup order. Meshes are unweighted. Constraints ("ik",
// "transform", "path", "physics"), weighted meshes and deform timelines are
// refused with an error text.
#pragma once

#include <cstddef>

extern "C" {

// ---------------------------------------------------------------------------
// Program hooks.

typedef void* (*spMallocFunc)(size_t size, const char* file, int line);
typedef void (*spFreeFunc)(void* p);
typedef void* (*spReallocFunc)(void* p, size_t size);
// Reads a whole file; the result is freed with the kit's free hook.
typedef char* (*spReadFileFunc)(const char* path, int* length);

// Installs the allocator hooks (null puts the C library's back).
void _spSetDebugMalloc(spMallocFunc f);
void _spSetFree(spFreeFunc f);
void _spSetRealloc(spReallocFunc f);
void* _spMalloc(size_t size, const char* file, int line);
void* _spCalloc(size_t count, size_t size, const char* file, int line);
void* _spRealloc(void* p, size_t size);
void _spFree(void* p);

// Installs the file reader (null: read with the C library).
void spSetReadFileHook(spReadFileFunc f);
char* _spUtil_readFile(const char* path, int* length);

// ---------------------------------------------------------------------------
// Colours.

typedef struct spColor {
    float r, g, b, a;
} spColor;

// ---------------------------------------------------------------------------
// Atlas.

struct spAtlas;

typedef struct spAtlasPage {
    struct spAtlas* atlas;
    char* name;
    int width, height;
    int pma;
    void* rendererObject;
    struct spAtlasPage* next;
} spAtlasPage;

typedef struct spAtlasRegion {
    char* name;
    int x, y, width, height;
    float u, v, u2, v2;
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;
    spAtlasPage* page;
    struct spAtlasRegion* next;
} spAtlasRegion;

typedef struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
    void* rendererObject;
} spAtlas;

typedef void (*spAtlasPageCreateTextureFunc)(spAtlasPage* page, const char* path);
typedef void (*spAtlasPageDisposeTextureFunc)(spAtlasPage* page);

// Installs the page texture callbacks the atlas calls (null: none).
void spSetAtlasPageCallbacks(spAtlasPageCreateTextureFunc create, spAtlasPageDisposeTextureFunc dispose);

// Parses an atlas text of `length` bytes; calls the create callback once per
// page in text order with `dir` + the page's file name. Null on bad text
// (`spAtlas_getError` says why).
spAtlas* spAtlas_create(const char* text, int length, const char* dir, void* rendererObject);
spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject);
const char* spAtlas_getError(void);
void spAtlas_dispose(spAtlas* atlas);
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
void spAtlasPage_dispose(spAtlasPage* page);
spAtlasRegion* spAtlasRegion_create(void);
void spAtlasRegion_dispose(spAtlasRegion* region);

// ---------------------------------------------------------------------------
// Skeleton data.

typedef enum { SP_BLEND_MODE_NORMAL, SP_BLEND_MODE_ADDITIVE, SP_BLEND_MODE_MULTIPLY, SP_BLEND_MODE_SCREEN } spBlendMode;

typedef struct spBoneData {
    int index;
    char* name;
    struct spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
} spBoneData;

typedef struct spSlotData {
    int index;
    char* name;
    spBoneData* boneData;
    char* attachmentName;
    spColor color;
    spColor* darkColor;  // null when the slot has none
    spBlendMode blendMode;
} spSlotData;

typedef struct spEventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue;
    char* audioPath;
    float volume, balance;
} spEventData;

typedef struct spEvent {
    spEventData* data;
    float time;
    int intValue;
    float floatValue;
    char* stringValue;
    float volume, balance;
} spEvent;

// The event record handed to listeners: zero-filled, then data and time.
spEvent* spEvent_create(spEventData* data, float time);
void spEvent_dispose(spEvent* event);

typedef enum {
    SP_ATTACHMENT_REGION = 0,
    SP_ATTACHMENT_BOUNDING_BOX = 1,
    SP_ATTACHMENT_MESH = 2,
    SP_ATTACHMENT_LINKED_MESH = 3,
    SP_ATTACHMENT_PATH = 4,
    SP_ATTACHMENT_POINT = 5,
    SP_ATTACHMENT_CLIPPING = 6
} spAttachmentType;

struct spAttachmentLoader;

typedef struct spAttachment {
    char* name;
    spAttachmentType type;
    int refCount;
    struct spAttachmentLoader* attachmentLoader;
} spAttachment;

typedef struct spRegionAttachment {
    spAttachment super;
    char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    spColor color;
    void* rendererObject;  // the atlas region
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
} spRegionAttachment;

typedef struct spVertexAttachment {
    spAttachment super;
    int bonesCount;  // always 0: meshes are unweighted
    int verticesCount;
    float* vertices;
    int worldVerticesLength;
} spVertexAttachment;

typedef struct spMeshAttachment {
    spVertexAttachment super;
    void* rendererObject;  // the atlas region
    char* path;
    float* regionUVs;
    float* uvs;
    int trianglesCount;
    unsigned short* triangles;
    spColor color;
    int hullLength;
    float width, height;
} spMeshAttachment;

typedef struct spBoundingBoxAttachment {
    spVertexAttachment super;
    spColor color;
} spBoundingBoxAttachment;

typedef struct spClippingAttachment {
    spVertexAttachment super;
    spSlotData* endSlot;
} spClippingAttachment;

// Makes attachments for the reader. A custom loader fills the three
// functions; `createAttachment` returns null and sets `error1`/`error2` to
// refuse.
typedef struct spAttachmentLoader {
    char* error1;
    char* error2;
    spAttachment* (*createAttachment)(struct spAttachmentLoader* self, struct spSkin* skin, spAttachmentType type,
                                      const char* name, const char* path);
    void (*configureAttachment)(struct spAttachmentLoader* self, spAttachment* attachment);
    void (*dispose)(struct spAttachmentLoader* self);
} spAttachmentLoader;

void spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2);
spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, struct spSkin* skin, spAttachmentType type,
                                                  const char* name, const char* path);
void spAttachmentLoader_configureAttachment(spAttachmentLoader* self, spAttachment* attachment);
void spAttachmentLoader_dispose(spAttachmentLoader* self);

typedef struct spAtlasAttachmentLoader {
    spAttachmentLoader super;
    spAtlas* atlas;
} spAtlasAttachmentLoader;

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);

// Makes an empty attachment of a kind; the loader fills it.
spAttachment* spAttachment_create(spAttachmentType type, const char* name);
void spAttachment_addRef(spAttachment* attachment);
// Drops one reference; the last frees the attachment.
void spAttachment_dispose(spAttachment* attachment);

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void spRegionAttachment_updateOffset(spRegionAttachment* self);

typedef struct spSkinEntry {
    int slotIndex;
    char* name;
    spAttachment* attachment;
} spSkinEntry;

typedef struct spSkin {
    char* name;
    spSkinEntry* entries;
    int entriesCount, entriesCapacity;
} spSkin;

spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* self);
// Puts an attachment under (slot, name), replacing one there; the skin takes a reference.
void spSkin_setAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name);
// Copies every entry of other into self (sharing the attachments).
void spSkin_copySkin(spSkin* self, const spSkin* other);

struct spAnimation;

typedef struct spSkeletonData {
    spBoneData** bones;
    int bonesCount;
    spSlotData** slots;
    int slotsCount;
    spSkin** skins;
    int skinsCount;
    spSkin* defaultSkin;
    spEventData** events;
    int eventsCount;
    struct spAnimation** animations;
    int animationsCount;
} spSkeletonData;

void spSkeletonData_dispose(spSkeletonData* self);
spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* name);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* name);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* name);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* name);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* name);
struct spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* name);

// The JSON reader: keeps the text of its last error.
typedef struct spSkeletonJson {
    float scale;
    spAttachmentLoader* attachmentLoader;
    char* error;
    int ownsLoader;
} spSkeletonJson;

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader);
void spSkeletonJson_dispose(spSkeletonJson* self);
// Reads a NUL-terminated text.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json);
spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson* self, const char* json, int length);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);

// ---------------------------------------------------------------------------
// Skeletons.

struct spSkeleton;

typedef struct spBone {
    spBoneData* data;
    struct spSkeleton* skeleton;
    struct spBone* parent;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    float ax, ay, arotation, ascaleX, ascaleY, ashearX, ashearY;  // applied local values
    float a, b, c, d;
    float worldX, worldY;
} spBone;

void spBone_setYDown(int yDown);
int spBone_isYDown(void);
void spBone_setToSetupPose(spBone* self);
void spBone_updateWorldTransform(spBone* self);
void spBone_worldToLocal(const spBone* self, float worldX, float worldY, float* localX, float* localY);
void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY);
float spBone_getWorldRotationX(const spBone* self);
float spBone_getWorldRotationY(const spBone* self);
float spBone_getWorldScaleX(const spBone* self);
float spBone_getWorldScaleY(const spBone* self);

typedef struct spSlot {
    spSlotData* data;
    spBone* bone;
    spColor color;
    spColor* darkColor;
    spAttachment* attachment;
} spSlot;

void spSlot_setToSetupPose(spSlot* self);
void spSlot_setAttachment(spSlot* self, spAttachment* attachment);

typedef struct spSkeleton {
    spSkeletonData* data;
    spBone** bones;
    int bonesCount;
    spBone* root;
    spSlot** slots;
    int slotsCount;
    spSlot** drawOrder;
    spSkin* skin;
    spColor color;
    float x, y, scaleX, scaleY;
} spSkeleton;

spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);
void spSkeleton_updateWorldTransform(spSkeleton* self);
void spSkeleton_setToSetupPose(spSkeleton* self);
void spSkeleton_setBonesToSetupPose(spSkeleton* self);
void spSkeleton_setSlotsToSetupPose(spSkeleton* self);
spBone* spSkeleton_findBone(const spSkeleton* self, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* name);
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* name);
// Without a skin before, slots show their setup attachments from the new one.
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin);
// 0 when the skin does not exist (null name: no skin).
int spSkeleton_setSkinByName(spSkeleton* self, const char* name);
// The current skin's attachment, else the default skin's; null when none.
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* name);
spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName, const char* name);
// 0 when the slot or the attachment does not exist (null name shows nothing).
int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* name);

// Attachment geometry in world space, `stride` floats apart.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* self, const spBone* bone, float* out, int offset,
                                             int stride);
void spVertexAttachment_computeWorldVertices(const spVertexAttachment* self, const spSlot* slot, int start, int count,
                                             float* out, int offset, int stride);

// ---------------------------------------------------------------------------
// Animations.

typedef enum {
    SP_TIMELINE_ROTATE,
    SP_TIMELINE_TRANSLATE,
    SP_TIMELINE_SCALE,
    SP_TIMELINE_SHEAR,
    SP_TIMELINE_ATTACHMENT,
    SP_TIMELINE_COLOR,
    SP_TIMELINE_DRAWORDER,
    SP_TIMELINE_EVENT
} spTimelineType;

typedef enum { SP_CURVE_LINEAR, SP_CURVE_STEPPED, SP_CURVE_BEZIER } spCurveType;

struct spTimeline;

typedef struct spAnimation {
    char* name;
    float duration;
    struct spTimeline** timelines;
    int timelinesCount;
} spAnimation;

spAnimation* spAnimation_create(const char* name, float duration);
void spAnimation_dispose(spAnimation* self);
// Poses the skeleton at `time`, mixing each keyed value towards the
// animation's by alpha; events keyed in (lastTime, time] are appended
// (lastTime < 0 includes time 0). Looping wraps time and events.
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount, int eventsCapacity, float alpha);
int spAnimation_hasTimeline(const spAnimation* self, spTimelineType type);
// The first event timeline's keys (null when none), for frame lists.
int spAnimation_getEventKeys(const spAnimation* self, spEvent*** events);

// Value of a curve of a timeline between key `frame` and the next at a
// fraction 0..1 of the segment (what the keyed value moves by).
float spTimeline_getCurvePercent(const struct spTimeline* self, int frame, float percent);

// ---------------------------------------------------------------------------
// Animation state.

typedef enum {
    SP_ANIMATION_START,
    SP_ANIMATION_INTERRUPT,
    SP_ANIMATION_END,
    SP_ANIMATION_COMPLETE,
    SP_ANIMATION_DISPOSE,
    SP_ANIMATION_EVENT
} spEventType;

struct spAnimationState;
struct spTrackEntry;

typedef void (*spAnimationStateListener)(struct spAnimationState* state, spEventType type, struct spTrackEntry* entry,
                                         spEvent* event);

typedef struct spAnimationStateData {
    spSkeletonData* skeletonData;
    float defaultMix;
    struct spMixEntry* mixes;
    int mixesCount, mixesCapacity;
} spAnimationStateData;

typedef struct spMixEntry {
    const spAnimation* from;
    const spAnimation* to;
    float duration;
} spMixEntry;

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMix(spAnimationStateData* self, const spAnimation* from, const spAnimation* to,
                                 float duration);
// Unknown names change nothing.
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to);

typedef struct spTrackEntry {
    spAnimation* animation;
    struct spTrackEntry* next;
    struct spTrackEntry* mixingFrom;
    struct spTrackEntry* mixingTo;
    int trackIndex;
    int loop;
    float delay;
    float trackTime, trackLast, trackEnd;
    float animationLast;
    float timeScale;
    float alpha;
    float mixTime, mixDuration;
    int completedLoops;  // loops (or the one play) whose completion was reported
    spAnimationStateListener listener;
    void* userData;
} spTrackEntry;

typedef struct spAnimationState {
    spAnimationStateData* data;
    spTrackEntry** tracks;
    int tracksCount;
    spAnimationStateListener listener;
    float timeScale;
    void* userData;
    void* rendererObject;
} spAnimationState;

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* self);
void spAnimationState_update(spAnimationState* self, float delta);
// Poses the skeleton from every track; delivers events to the listeners. 0
// when nothing was applied.
int spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);
// Starts an animation on a track now; the current entry is crossfaded out
// over the mix duration of the pair (or ended at once when it is 0).
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* name, int loop);
// Queues an animation after the current entry, `delay` seconds after its start
// (<= 0: at its end, less the mix duration).
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay);
// Fades the track out to the setup pose over mixDuration.
spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration);
spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex);

// ---------------------------------------------------------------------------
// Bounds.

typedef struct spPolygon {
    float* vertices;
    int count;  // floats
    int capacity;
} spPolygon;

typedef struct spSkeletonBounds {
    int count;
    spBoundingBoxAttachment** boundingBoxes;
    spPolygon** polygons;
    int capacity;
    float minX, minY, maxX, maxY;
} spSkeletonBounds;

spSkeletonBounds* spSkeletonBounds_create(void);
void spSkeletonBounds_dispose(spSkeletonBounds* self);
// Collects the world polygons of the bounding boxes the slots show, in slot
// order, and (when asked) their box.
void spSkeletonBounds_update(spSkeletonBounds* self, spSkeleton* skeleton, int updateAabb);
int spSkeletonBounds_aabbContainsPoint(const spSkeletonBounds* self, float x, float y);
int spPolygon_containsPoint(const spPolygon* polygon, float x, float y);
int spPolygon_intersectsSegment(const spPolygon* polygon, float x1, float y1, float x2, float y2);
// The first bounding box holding the point / crossed by the segment, or null.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(const spSkeletonBounds* self, float x, float y);
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(const spSkeletonBounds* self, float x1, float y1, float x2,
                                                            float y2);
spPolygon* spSkeletonBounds_getPolygon(const spSkeletonBounds* self, const spBoundingBoxAttachment* box);

// ---------------------------------------------------------------------------
// Clipping against convex polygons.

typedef struct spFloatArray {
    float* items;
    int size, capacity;
} spFloatArray;

typedef struct spUnsignedShortArray {
    unsigned short* items;
    int size, capacity;
} spUnsignedShortArray;

typedef struct spSkeletonClipping {
    spClippingAttachment* clipAttachment;
    spFloatArray* clippingPolygon;  // world vertices, counter-clockwise in y-up terms
    spFloatArray* clippedVertices;
    spFloatArray* clippedUVs;
    spUnsignedShortArray* clippedTriangles;
} spSkeletonClipping;

spSkeletonClipping* spSkeletonClipping_create(void);
void spSkeletonClipping_dispose(spSkeletonClipping* self);
// Starts clipping by the attachment's polygon; 0 (no clipping) when one is
// already active or the polygon is not convex or has fewer than 3 points.
int spSkeletonClipping_clipStart(spSkeletonClipping* self, spSlot* slot, spClippingAttachment* clip);
// Ends clipping when the slot is the attachment's end slot.
void spSkeletonClipping_clipEnd(spSkeletonClipping* self, spSlot* slot);
void spSkeletonClipping_clipEnd2(spSkeletonClipping* self);
int spSkeletonClipping_isClipping(const spSkeletonClipping* self);
// Clips triangles (vertices and uvs `stride` floats apart) into the clipped arrays.
void spSkeletonClipping_clipTriangles(spSkeletonClipping* self, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride);
}
