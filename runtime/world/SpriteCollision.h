// What the collision code of instances reads and asks of sprites and of
// skeletons: a sprite's collision shape, its precise mask tests and the
// posed skeleton of a skeletal sprite. The sprite table installs the hooks;
// until it does (a null entry) no sprite has a shape, a precise test counts
// the whole box as covered, and no skeleton can be made.
#pragma once

struct SBBox;
class CInstance;

enum : int {
    SPRITE_TYPE_SKELETAL = 2,
};

enum : int {
    COLLISION_KIND_BOX = 0,
    COLLISION_KIND_PRECISE = 1,
    COLLISION_KIND_ROTATED_RECT = 2,
    COLLISION_KIND_SKELETON = 3,
};

// The shape of a sprite as the collision code sees it.
struct SSpriteShape {
    int frames = 0;
    int type = 0;  // SPRITE_TYPE_SKELETAL for a skeletal sprite
    int collisionKind = COLLISION_KIND_BOX;
    // The sprite's own box: inclusive pixel columns and rows.
    float left = 0, top = 0, right = 0, bottom = 0;
    int xorigin = 0, yorigin = 0;
    // The sprite's size in pixels (wrapping uses it as the margin).
    int width = 0, height = 0;
    bool nineSlice = false;
    // Identifies the skeleton data of a skeletal sprite (null when none).
    const void* skeletonData = nullptr;
};

// A posed skeleton of a skeletal sprite. Every pose argument list is
// (frame, x, y, xscale, yscale, angle).
class CSkeletonInstance {
public:
    virtual ~CSkeletonInstance() = default;
    // The skeleton data this state was made from.
    virtual const void* SkeletonData() const = 0;
    // A new state of the same skeleton in the same pose, animations, skin
    // and attachments (an instance copied with instance_copy or a room copy
    // goes on where its source was).
    virtual CSkeletonInstance* Clone() = 0;
    // The animation time, which a change of animation length rescales.
    virtual float AnimationTime() const = 0;
    virtual void SetAnimationTime(float time) = 0;
    virtual float FrameCount(int sprite) = 0;
    // False when no box could be computed.
    virtual bool ComputeBoundingBox(SBBox* box, float frame, float x, float y, float xscale, float yscale,
                                    float angle) = 0;
    // True when the pose changed.
    virtual bool SetAnimationTransform(float frame, float xscale, float yscale, float angle, CInstance* inst,
                                       int sprite) = 0;
    virtual bool PointCollision(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                                float py) = 0;
    virtual bool RectangleCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                    float y1, float x2, float y2) = 0;
    virtual bool EllipseCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                  float y1, float x2, float y2) = 0;
    virtual bool LineCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                               float y1, float x2, float y2) = 0;
    virtual bool SkeletonCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                                   CSkeletonInstance* other, float frameB, float xB, float yB, float xscaleB,
                                   float yscaleB, float angleB) = 0;
    virtual bool SpriteCollision(float frame, float x, float y, float xscale, float yscale, float angle, int spriteB,
                                 const SBBox* boxB, int frameB, float xB, float yB, float xscaleB, float yscaleB,
                                 float angleB) = 0;
};

// The placement of an instance's mask in a precise test.
struct SSpritePlacement {
    int sprite;
    int frame;
    const SBBox* box;
    float x, y, xscale, yscale, angle;
};

struct SpriteCollisionHooks {
    // The sprite's shape; false when there is no such sprite.
    bool (*shape)(int sprite, SSpriteShape* out) = nullptr;
    // A nine-slice sprite's box relative to its origin at these scales.
    void (*scaledBox)(int sprite, float xscale, float yscale, float* left, float* top, float* right,
                      float* bottom) = nullptr;
    // The precise mask tests; `original` selects the compatibility forms.
    bool (*precisePoint)(const SSpritePlacement& at, float px, float py, bool original) = nullptr;
    bool (*preciseRectangle)(const SSpritePlacement& at, float x1, float y1, float x2, float y2,
                             bool original) = nullptr;
    bool (*preciseEllipse)(const SSpritePlacement& at, float x1, float y1, float x2, float y2) = nullptr;
    bool (*preciseLine)(const SSpritePlacement& at, float x1, float y1, float x2, float y2, bool original) = nullptr;
    bool (*precisePair)(const SSpritePlacement& a, const SSpritePlacement& b, bool original) = nullptr;
    // A new skeleton state from a skeletal sprite's skeleton data (null when it has none).
    CSkeletonInstance* (*newSkeleton)(int sprite) = nullptr;
    // The sprite's own sequence: its frames track's keyframe `index` (start and
    // length) and the keyframe count; false when the sprite has no such track
    // or the track has no keyframes.
    bool (*sequenceKeyframe)(int sprite, int index, float* start, float* length, int* count) = nullptr;
};
extern SpriteCollisionHooks g_SpriteCollision;

// The shape of a sprite, false without one (no hook or no such sprite).
bool Sprite_Shape(int sprite, SSpriteShape* out);
// The instance a skeletal sprite is being posed or drawn for.
extern CInstance* g_pSkeletonDrawInstance;
