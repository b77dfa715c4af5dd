// Skeleton data lookups, posed skeletons, bones and slots.
#include <cmath>
#include <cstring>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// Looks up loaded skeleton data by name, and builds and poses skeletons from it. Creation makes
// one bone and one slot per data record in the same order, so a data index also addresses the
// skeleton's arrays. Posing writes local values and attachments; the world transform pass then
// turns local values into matrices, which the conversions and world getters read, so it must run
// after local changes. Skeletons borrow their data, skins and attachments, which must therefore
// outlive them.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegRad = kPi / 180.0f;
constexpr float kRadDeg = 180.0f / kPi;

// Shared by every skeleton; a change shows at the next world transform update.
int g_yDown = 0;

// Null matches nothing, not even another null, so unnamed items are never found by name.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

extern "C" {

// Frees the records together with the texts they own. Parent and bone links between records are
// borrowed, so they are not followed.
void spSkeletonData_dispose(spSkeletonData* self) {
    if (!self) return;
    for (int i = 0; i < self->bonesCount; ++i) {
        _spFree(self->bones[i]->name);
        _spFree(self->bones[i]);
    }
    for (int i = 0; i < self->slotsCount; ++i) {
        _spFree(self->slots[i]->name);
        _spFree(self->slots[i]->attachmentName);
        _spFree(self->slots[i]->darkColor);
        _spFree(self->slots[i]);
    }
    for (int i = 0; i < self->skinsCount; ++i) spSkin_dispose(self->skins[i]);
    for (int i = 0; i < self->eventsCount; ++i) {
        _spFree(self->events[i]->name);
        _spFree(self->events[i]->stringValue);
        _spFree(self->events[i]->audioPath);
        _spFree(self->events[i]);
    }
    for (int i = 0; i < self->animationsCount; ++i) spAnimation_dispose(self->animations[i]);
    _spFree(self->bones);
    _spFree(self->slots);
    _spFree(self->skins);
    _spFree(self->events);
    _spFree(self->animations);
    _spFree(self);
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* name) {
    // A null self gives index -1 here, so the bones array is never touched in that case.
    const int index = spSkeletonData_findBoneIndex(self, name);
    return index < 0 ? nullptr : self->bones[index];
}

// Returns the first match when names repeat, and -1 when nothing matches.
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* name) {
    if (!self) return -1;
    for (int i = 0; i < self->bonesCount; ++i)
        if (Same(self->bones[i]->name, name)) return i;
    return -1;
}

spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* name) {
    const int index = spSkeletonData_findSlotIndex(self, name);
    return index < 0 ? nullptr : self->slots[index];
}

int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* name) {
    if (!self) return -1;
    for (int i = 0; i < self->slotsCount; ++i)
        if (Same(self->slots[i]->name, name)) return i;
    return -1;
}

spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* name) {
    if (!self) return nullptr;
    for (int i = 0; i < self->skinsCount; ++i)
        if (Same(self->skins[i]->name, name)) return self->skins[i];
    return nullptr;
}

spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* name) {
    if (!self) return nullptr;
    for (int i = 0; i < self->eventsCount; ++i)
        if (Same(self->events[i]->name, name)) return self->events[i];
    return nullptr;
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* name) {
    if (!self) return nullptr;
    for (int i = 0; i < self->animationsCount; ++i)
        if (Same(self->animations[i]->name, name)) return self->animations[i];
    return nullptr;
}

void spBone_setYDown(int yDown) { g_yDown = yDown != 0; }
int spBone_isYDown(void) { return g_yDown; }

// Resets the local values only; the world matrix stays as it was until the next update.
void spBone_setToSetupPose(spBone* self) {
    const spBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->shearX = data->shearX;
    self->shearY = data->shearY;
}

// Builds the matrix (a b; c d) and the world position from the local values. A parent must be
// updated first, since its matrix is read here.
void spBone_updateWorldTransform(spBone* self) {
    self->ax = self->x;
    self->ay = self->y;
    self->arotation = self->rotation;
    self->ascaleX = self->scaleX;
    self->ascaleY = self->scaleY;
    self->ashearX = self->shearX;
    self->ashearY = self->shearY;
    // The bone's x axis points along rx and its y axis a quarter turn further, each with its own
    // shear. Rotation 90 with scale 1 and no shear gives la 0, lb -1, lc 1, ld 0.
    const float rx = (self->rotation + self->shearX) * kDegRad;
    const float ry = (self->rotation + 90 + self->shearY) * kDegRad;
    const float la = std::cos(rx) * self->scaleX, lb = std::cos(ry) * self->scaleY;
    const float lc = std::sin(rx) * self->scaleX, ld = std::sin(ry) * self->scaleY;
    const spSkeleton* skeleton = self->skeleton;
    const spBone* parent = self->parent;
    // A bone without a parent takes the skeleton's scale and position instead of a parent matrix.
    if (!parent) {
        const float sx = skeleton->scaleX;
        // Negating the second row here is enough to flip the whole skeleton, because children
        // multiply by their parent's matrix. With y down and scale 1, a root at y 5 lands 5 below
        // the skeleton's y.
        const float sy = g_yDown ? -skeleton->scaleY : skeleton->scaleY;
        self->a = la * sx;
        self->b = lb * sx;
        self->c = lc * sy;
        self->d = ld * sy;
        self->worldX = self->x * sx + skeleton->x;
        self->worldY = self->y * sy + skeleton->y;
        return;
    }
    // The parent's matrix carries the local position into the world. Under a parent at the origin
    // turned by 90 degrees (a 0, b -1, c 1, d 0), a child at (5, 0) lands at (0, 5).
    self->worldX = parent->a * self->x + parent->b * self->y + parent->worldX;
    self->worldY = parent->c * self->x + parent->d * self->y + parent->worldY;
    // Matrix product with the parent on the left, so the parent's scale and shear also distort the
    // child's axes.
    self->a = parent->a * la + parent->b * lc;
    self->b = parent->a * lb + parent->b * ld;
    self->c = parent->c * la + parent->d * lc;
    self->d = parent->c * lb + parent->d * ld;
}

void spBone_worldToLocal(const spBone* self, float worldX, float worldY, float* localX, float* localY) {
    // Inverts what spBone_localToWorld does. For a 0, b -1, c 1, d 0 the determinant is 1, and a
    // world offset of (0, 5) comes back as local (5, 0).
    const float det = self->a * self->d - self->b * self->c;
    const float x = worldX - self->worldX, y = worldY - self->worldY;
    if (det == 0) {
        // A collapsed bone maps everything to its origin.
        *localX = *localY = 0;
        return;
    }
    *localX = (x * self->d - y * self->b) / det;
    *localY = (y * self->a - x * self->c) / det;
}

void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->a + localY * self->b + self->worldX;
    *worldY = localX * self->c + localY * self->d + self->worldY;
}

// The x axis is the column (a, c) and the y axis the column (b, d). Angles come from atan2, so
// they lie within -180 to 180 degrees.
float spBone_getWorldRotationX(const spBone* self) { return std::atan2(self->c, self->a) * kRadDeg; }
float spBone_getWorldRotationY(const spBone* self) { return std::atan2(self->d, self->b) * kRadDeg; }
// The length of the axis column, so a mirrored bone still reports a positive scale.
float spBone_getWorldScaleX(const spBone* self) { return std::sqrt(self->a * self->a + self->c * self->c); }
float spBone_getWorldScaleY(const spBone* self) { return std::sqrt(self->b * self->b + self->d * self->d); }

void spSlot_setAttachment(spSlot* self, spAttachment* attachment) { self->attachment = attachment; }

void spSlot_setToSetupPose(spSlot* self) {
    self->color = self->data->color;
    // Copies the colour's value into the slot's own block, leaving the shared data untouched by
    // later tinting.
    if (self->darkColor && self->data->darkColor) *self->darkColor = *self->data->darkColor;
    spSkeleton* skeleton = self->bone->skeleton;
    // The lookup goes through the skeleton's current skin before the default one, so the setup
    // attachment depends on the skin in use. A name found in neither leaves the slot empty.
    self->attachment = self->data->attachmentName ? spSkeleton_getAttachmentForSlotIndex(skeleton, self->data->index,
                                                                                         self->data->attachmentName)
                                                  : nullptr;
}

spSkeleton* spSkeleton_create(spSkeletonData* data) {
    if (!data) return nullptr;
    spSkeleton* self = NewZeroed<spSkeleton>();
    self->data = data;
    self->color = {1, 1, 1, 1};
    self->scaleX = self->scaleY = 1;
    self->bonesCount = data->bonesCount;
    // The extra element keeps the request nonzero for a skeleton without bones; the count does not
    // include it.
    self->bones = NewZeroed<spBone*>(static_cast<size_t>(data->bonesCount) + 1);
    for (int i = 0; i < data->bonesCount; ++i) {
        spBone* bone = NewZeroed<spBone>();
        bone->data = data->bones[i];
        bone->skeleton = self;
        // The reader puts parents before their children.
        bone->parent = data->bones[i]->parent ? self->bones[data->bones[i]->parent->index] : nullptr;
        spBone_setToSetupPose(bone);
        self->bones[i] = bone;
    }
    self->root = data->bonesCount > 0 ? self->bones[0] : nullptr;
    self->slotsCount = data->slotsCount;
    self->slots = NewZeroed<spSlot*>(static_cast<size_t>(data->slotsCount) + 1);
    // A second array over the same slot objects: reordering it changes drawing only, while slots
    // keeps the data order that indices rely on.
    self->drawOrder = NewZeroed<spSlot*>(static_cast<size_t>(data->slotsCount) + 1);
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlot* slot = NewZeroed<spSlot>();
        slot->data = data->slots[i];
        slot->bone = self->bones[data->slots[i]->boneData->index];
        if (slot->data->darkColor) slot->darkColor = NewZeroed<spColor>();
        self->slots[i] = slot;
        self->drawOrder[i] = slot;
    }
    // Comes last because the attachment lookup needs the slot count and each slot's bone. No skin
    // is set yet, so attachments come from the default skin.
    spSkeleton_setSlotsToSetupPose(self);
    return self;
}

// The draw order shares its slots with the slots array, so only its pointer block is freed.
void spSkeleton_dispose(spSkeleton* self) {
    if (!self) return;
    for (int i = 0; i < self->bonesCount; ++i) _spFree(self->bones[i]);
    for (int i = 0; i < self->slotsCount; ++i) {
        _spFree(self->slots[i]->darkColor);
        _spFree(self->slots[i]);
    }
    _spFree(self->bones);
    _spFree(self->slots);
    _spFree(self->drawOrder);
    _spFree(self);
}

void spSkeleton_updateWorldTransform(spSkeleton* self) {
    // One pass in array order suffices because parents stand before their children.
    for (int i = 0; i < self->bonesCount; ++i) spBone_updateWorldTransform(self->bones[i]);
}

void spSkeleton_setToSetupPose(spSkeleton* self) {
    spSkeleton_setBonesToSetupPose(self);
    spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(spSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) spBone_setToSetupPose(self->bones[i]);
}

void spSkeleton_setSlotsToSetupPose(spSkeleton* self) {
    for (int i = 0; i < self->slotsCount; ++i) {
        // Undoes any reordering, so this call resets the draw order as well as the colours and
        // attachments.
        self->drawOrder[i] = self->slots[i];
        spSlot_setToSetupPose(self->slots[i]);
    }
}

spBone* spSkeleton_findBone(const spSkeleton* self, const char* name) {
    if (!self) return nullptr;
    for (int i = 0; i < self->bonesCount; ++i)
        if (Same(self->bones[i]->data->name, name)) return self->bones[i];
    return nullptr;
}

spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* name) {
    const int index = spSkeleton_findSlotIndex(self, name);
    return index < 0 ? nullptr : self->slots[index];
}

int spSkeleton_findSlotIndex(const spSkeleton* self, const char* name) {
    if (!self) return -1;
    for (int i = 0; i < self->slotsCount; ++i)
        if (Same(self->slots[i]->data->name, name)) return i;
    return -1;
}

// Switches what slots show, then stores the skin. A null skin only clears the pointer: slots keep
// their current attachments until something else sets them.
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin) {
    if (!self || skin == self->skin) return;
    if (skin && !self->skin) {
        for (int i = 0; i < self->slotsCount; ++i) {
            spSlot* slot = self->slots[i];
            if (!slot->data->attachmentName) continue;
            spAttachment* attachment = spSkin_getAttachment(skin, i, slot->data->attachmentName);
            // A slot whose setup name is missing from the new skin keeps what it shows.
            if (attachment) slot->attachment = attachment;
        }
    } else if (skin) {
        // Slots showing an attachment of the old skin show the new skin's of that name.
        for (int e = 0; e < self->skin->entriesCount; ++e) {
            const spSkinEntry& entry = self->skin->entries[e];
            // An entry may name a slot index this skeleton does not have, so it is checked before
            // indexing.
            if (entry.slotIndex < 0 || entry.slotIndex >= self->slotsCount) continue;
            spSlot* slot = self->slots[entry.slotIndex];
            // Compares pointers, not names, so slots showing something from the default skin, or
            // nothing, are left alone.
            if (slot->attachment != entry.attachment) continue;
            spAttachment* attachment = spSkin_getAttachment(skin, entry.slotIndex, entry.name);
            if (attachment) slot->attachment = attachment;
        }
    }
    self->skin = skin;
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* name) {
    if (!self) return 0;
    if (!name) {
        spSkeleton_setSkin(self, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(self->data, name);
    // An unknown name returns before any change, so the current skin stays.
    if (!skin) return 0;
    spSkeleton_setSkin(self, skin);
    return 1;
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* name) {
    // Also rejects the -1 of a failed slot search, which lets callers pass a search result
    // straight in.
    if (!self || !name || slotIndex < 0 || slotIndex >= self->slotsCount) return nullptr;
    if (self->skin) {
        spAttachment* attachment = spSkin_getAttachment(self->skin, slotIndex, name);
        if (attachment) return attachment;
    }
    return self->data->defaultSkin ? spSkin_getAttachment(self->data->defaultSkin, slotIndex, name) : nullptr;
}

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName, const char* name) {
    return spSkeleton_getAttachmentForSlotIndex(self, spSkeleton_findSlotIndex(self, slotName), name);
}

// A failed lookup returns before writing, so the slot keeps its attachment.
int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* name) {
    const int index = spSkeleton_findSlotIndex(self, slotName);
    if (index < 0) return 0;
    if (!name) {
        self->slots[index]->attachment = nullptr;
        return 1;
    }
    spAttachment* attachment = spSkeleton_getAttachmentForSlotIndex(self, index, name);
    if (!attachment) return 0;
    self->slots[index]->attachment = attachment;
    return 1;
}

}  // extern "C"
