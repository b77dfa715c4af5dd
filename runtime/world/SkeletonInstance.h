// The living state of one skeletal sprite as one instance sees it: a posed
// skeleton, its animation tracks and mixes, the chosen skin, custom
// attachments made from ordinary sprites and the bounding polygons of the
// current pose. The engine's frames (image_index at frames per second) are
// mapped onto the kit's seconds; the instance's Animation Update (other 58)
// and Animation Event (other 59) events are raised from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/sprites/skeleton/Skeleton.h"
#include "runtime/world/SpriteCollision.h"

class CSprite;
class CSkeletonSprite;
class CDS_List;
struct tagZVRECT;

enum : int {
    OTHER_ANIMATION_UPDATE = 58,
    OTHER_ANIMATION_EVENT = 59,
};

// A skin built at run time, as scripts hold it: a collected object that
// stays alive while any skeleton state shows it.
class CSkeletonSkin : public ZVObjectBase {
public:
    CSkeletonSkin(spSkin* skin, bool owns);
    ~CSkeletonSkin() override;
    CSkeletonSkin(const CSkeletonSkin&) = delete;
    CSkeletonSkin& operator=(const CSkeletonSkin&) = delete;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    void PreFree() override;
    void AddGlobalRef();
    void RemoveGlobalRef();

    spSkin* m_pSkin = nullptr;
    bool m_ownsSkin = false;
    int32_t m_globalRefcount = 0;
};

class CSkeletonState final : public CSkeletonInstance {
public:
    explicit CSkeletonState(CSkeletonSprite* sprite);
    // A copy of another state: tracks, skin, custom attachments, shown
    // attachments and mixes, posed at the source's frame.
    explicit CSkeletonState(CSkeletonState* source);
    ~CSkeletonState() override;
    CSkeletonState(const CSkeletonState&) = delete;
    CSkeletonState& operator=(const CSkeletonState&) = delete;

    void SetupSkeletonData(spSkeletonData* data);

    // Tracks.
    bool SelectAnimation(const char* name, bool loop, CInstance* instance) {
        return SelectAnimationExt(name, 0, loop, instance);
    }
    // False on tracks other than 0 even when the animation started; on track
    // 0 true only when it mixes in from the previous one.
    bool SelectAnimationExt(const char* name, int track, bool loop, CInstance* instance);
    void SetAnimationMix(const char* from, const char* to, float seconds);
    void ClearAnimation(int track, bool fade, float seconds);
    const char* GetAnimation(int track) const;

    // Poses the skeleton for a frame; true when the pose was re-applied.
    bool SetAnimationTransform(float frame, float xscale, float yscale, float angle, CInstance* instance,
                               const CSprite* sprite);
    bool SetAnimationTransformInstance(CInstance* instance);
    void UpdateWorldTransformAndBounds();

    float FrameCount(const CSprite* sprite, int track) const;
    float ImageIndex(int track) const;
    void SetImageIndex(int track, float frame);
    bool Looping(int track) const;
    bool Finished(int track) const;
    float GetDuration(const char* name) const;
    int GetFrames(const char* name) const;
    std::vector<float> GetAnimationEventFrames(const char* animation, const char* event) const;

    void EventCallback(int track, spEventType type, spEvent* event);

    // Skins.
    void SelectSkin(const char* name);
    void SelectSkin(CSkeletonSkin* skin);
    const char* GetSkin() const;
    static void SetOnlySkinSlots(spSkeleton* skeleton);
    // A new skin holding the named skins' attachments.
    CSkeletonSkin* CreateSkinFromSkins(const char* name, const char* const* names, int count) const;

    // Attachments.
    void SetAttachment(const char* slot, const char* name, bool customOnly);
    const char* FindAttachment(const char* slot, const char* name, bool customOnly) const;
    const char* GetAttachment(const char* slot) const;
    bool CreateAttachment(const char* name, const CSprite* sprite, int frame, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha, bool replace);
    bool CreateAttachment(const char* name, const char* path, int page, int width, int height, float uMin, float vMin,
                          float uMax, float vMax, float x, float y, float xscale, float yscale, float rotation,
                          const spColor& colour, bool replace);
    bool DestroyAttachment(const char* name);

    // Slots.
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    uint32_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void GetSlotData(CDS_List* list) const;

    // Bones, through ds_maps.
    bool GetBoneData(const char* bone, int map) const;
    bool SetBoneData(const char* bone, int map);
    bool GetBoneState(CInstance* instance, const char* bone, int map) const;
    bool SetBoneState(CInstance* instance, const char* bone, int map);

    // Bounds.
    bool ComputeBoundingBox(tagZVRECT* rect, float frame, float x, float y, float xscale, float yscale, float angle);
    bool GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY);
    int GetNumBoundingBoxAttachments();
    bool GetBoundingBoxAttachment(int index, const char** name, int* count, std::vector<float>* points);

    // Collisions; the skeleton stands at (x, y).
    bool PointCollision(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                        float py) override;
    bool LineCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                       float x2, float y2) override;
    bool RectangleCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                            float x2, float y2) override;
    bool EllipseCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                          float x2, float y2) override;
    bool SkeletonCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, float frameB, float xB, float yB, float xscaleB, float yscaleB,
                           float angleB) override;
    bool SpriteCollision(float frame, float x, float y, float xscale, float yscale, float angle, int spriteB,
                         const SBBox* boxB, int frameB, float xB, float yB, float xscaleB, float yscaleB,
                         float angleB) override;

    // What instances ask through the world's interface.
    const void* SkeletonData() const override { return m_pOwner; }
    CSkeletonInstance* Clone() override { return new CSkeletonState(this); }
    float AnimationTime() const override;
    void SetAnimationTime(float time) override;
    float FrameCount(int sprite) override;
    bool ComputeBoundingBox(SBBox* box, float frame, float x, float y, float xscale, float yscale,
                            float angle) override;
    bool SetAnimationTransform(float frame, float xscale, float yscale, float angle, CInstance* instance,
                               int sprite) override;

    float m_frame = 0;
    int32_t m_direction = 0;
    float m_drawFrame = 0;
    bool m_drawCollision = false;
    bool m_dirty = false;
    float m_angle = 0;
    int32_t m_numAttachments = 0;
    spAttachment** m_ppAttachments = nullptr;
    spAtlas** m_ppAttachmentAtlases = nullptr;
    spSkeleton* m_pSpineSkeleton = nullptr;
    spSkeletonBounds* m_pBounds = nullptr;
    spSkeletonBounds* m_pWorldBounds = nullptr;
    spAnimation* m_pAnimation = nullptr;
    spAnimationState* m_pAnimationState = nullptr;
    spAnimationStateData* m_pStateData = nullptr;
    spSkeletonData* m_pSkeletonData = nullptr;
    CSkeletonSkin* m_pSkin = nullptr;     // a run-time skin this state holds
    CSkeletonSprite* m_pOwner = nullptr;  // the skeletal sprite the data belongs to

private:
    void ReleaseSkin();
    int CustomIndex(const char* name) const;
    bool PolygonsContain(float x, float y) const;
};

// The event gates: set while the kit applies a state, and while a posing
// repeats the frame last drawn for the drawing instance.
extern bool g_expect_spine_events;
extern bool g_bSuppressSpineEvents;

// Where event_data is kept while an animation event runs (installed at
// start-up; null: the map is made and destroyed unseen).
void SkeletonInstance_SetEventDataSlot(int* slot);

// Installs the hooks the sprite table and instances use to make states and
// draw skeletal sprites, and the kit's hooks (its row in the module table).
void Skeleton_Link();
