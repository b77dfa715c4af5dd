// Attachments, attachment loaders (the atlas one and custom ones) and skins.
#include <cmath>
#include <cstring>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// Makes, shares and frees attachments, keeps them in skins, and moves their corners into the world
// through a bone. Attachments are counted: spAttachment_create starts at one, a skin holds one
// count per entry, and spAttachment_dispose gives one back and frees at zero. Loaders work through
// function pointers, and the atlas loader looks up its region by path. For a region attachment,
// spRegionAttachment_updateOffset has to run after its size, scale, rotation or position changes,
// because spRegionAttachment_computeWorldVertices reads only the corners stored there.
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

void DisposeVertexAttachment(spVertexAttachment* self) { _spFree(self->vertices); }

spAttachment* AtlasCreateAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                                    const char* path) {
    // The cast relies on `super` being the first member of spAtlasAttachmentLoader.
    spAtlasAttachmentLoader* self = reinterpret_cast<spAtlasAttachmentLoader*>(loader);
    switch (type) {
        case SP_ATTACHMENT_REGION: {
            spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
            // A missing region is reported through the loader's error texts, and the null result
            // passes through spAttachmentLoader_createAttachment to its caller.
            if (!region) {
                spAttachmentLoader_setError(loader, "Region not found: ", path);
                return nullptr;
            }
            spRegionAttachment* attachment =
                reinterpret_cast<spRegionAttachment*>(spAttachment_create(SP_ATTACHMENT_REGION, name));
            // Borrowed from the atlas, not counted: the atlas must outlive any use of this
            // pointer.
            attachment->rendererObject = region;
            spRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
            // The trimmed and the original size are both copied, because
            // spRegionAttachment_updateOffset needs the two to put a trimmed image back where it
            // stood in the full one.
            attachment->regionOffsetX = region->offsetX;
            attachment->regionOffsetY = region->offsetY;
            attachment->regionWidth = region->width;
            attachment->regionHeight = region->height;
            attachment->regionOriginalWidth = region->originalWidth;
            attachment->regionOriginalHeight = region->originalHeight;
            return &attachment->super;
        }
        case SP_ATTACHMENT_MESH: {
            spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
            if (!region) {
                spAttachmentLoader_setError(loader, "Region not found: ", path);
                return nullptr;
            }
            spMeshAttachment* attachment =
                reinterpret_cast<spMeshAttachment*>(spAttachment_create(SP_ATTACHMENT_MESH, name));
            // A mesh gets only the link to its region here; its UVs are not filled in.
            attachment->rendererObject = region;
            return &attachment->super.super;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
        case SP_ATTACHMENT_CLIPPING:
            // These types are plain polygons without an image, so no region is looked up and
            // `path` goes unused.
            return spAttachment_create(type, name);
        default:
            spAttachmentLoader_setError(loader, "Unsupported attachment type: ", name);
            return nullptr;
    }
}

// The loader does not own its atlas, so there is nothing to release; spAttachmentLoader_dispose
// frees the loader itself.
void AtlasDispose(spAttachmentLoader*) {}

}  // namespace

extern "C" {

void spAttachmentLoader_setError(spAttachmentLoader* self, const char* error1, const char* error2) {
    SetText(&self->error1, error1 ? error1 : "");
    SetText(&self->error2, error2 ? error2 : "");
}

spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                                  const char* name, const char* path) {
    if (!self || !self->createAttachment) return nullptr;
    // Drops the texts of the previous call, so that an error found afterwards belongs to this one.
    // They must be set to null as well, or they would be freed a second time later.
    _spFree(self->error1);
    _spFree(self->error2);
    self->error1 = self->error2 = nullptr;
    // Without a path, the attachment's name doubles as the name of its region.
    spAttachment* attachment = self->createAttachment(self, skin, type, name, path ? path : name);
    if (attachment) attachment->attachmentLoader = self;
    return attachment;
}

void spAttachmentLoader_configureAttachment(spAttachmentLoader* self, spAttachment* attachment) {
    if (self && self->configureAttachment) self->configureAttachment(self, attachment);
}

void spAttachmentLoader_dispose(spAttachmentLoader* self) {
    if (!self) return;
    // The hook runs first, while the loader is still whole. It must not free `self` or the error
    // texts, because that happens below.
    if (self->dispose) self->dispose(self);
    _spFree(self->error1);
    _spFree(self->error2);
    _spFree(self);
}

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas) {
    spAtlasAttachmentLoader* self = NewZeroed<spAtlasAttachmentLoader>();
    self->atlas = atlas;
    self->super.createAttachment = AtlasCreateAttachment;
    self->super.dispose = AtlasDispose;
    return self;
}

// Allocates the struct that belongs to the type and returns its base part. The type tag set here
// later decides which cast spAttachment_dispose makes, so it must not be changed.
spAttachment* spAttachment_create(spAttachmentType type, const char* name) {
    spAttachment* attachment = nullptr;
    switch (type) {
        case SP_ATTACHMENT_REGION: {
            spRegionAttachment* region = NewZeroed<spRegionAttachment>();
            // The record starts zeroed; without these values a region would be scaled to nothing.
            region->scaleX = region->scaleY = 1;
            region->color = {1, 1, 1, 1};
            attachment = &region->super;
            break;
        }
        case SP_ATTACHMENT_MESH: {
            spMeshAttachment* mesh = NewZeroed<spMeshAttachment>();
            mesh->color = {1, 1, 1, 1};
            attachment = &mesh->super.super;
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX: {
            spBoundingBoxAttachment* box = NewZeroed<spBoundingBoxAttachment>();
            box->color = {0.38f, 0.94f, 0, 1};
            attachment = &box->super.super;
            break;
        }
        case SP_ATTACHMENT_CLIPPING:
            attachment = &NewZeroed<spClippingAttachment>()->super.super;
            break;
        default:
            // Returns before anything is allocated, so an unknown type leaves nothing to free.
            return nullptr;
    }
    attachment->type = type;
    attachment->name = CopyText(name ? name : "");
    // This first count belongs to the caller. After spSkin_setAttachment the count is 2, and the
    // caller gives its own back with spAttachment_dispose, leaving the skin's.
    attachment->refCount = 1;
    return attachment;
}

void spAttachment_addRef(spAttachment* attachment) {
    if (attachment) ++attachment->refCount;
}

void spAttachment_dispose(spAttachment* attachment) {
    // Going from 2 to 1 returns here; going from 1 to 0 carries on and frees. Either way the
    // caller has given up its count and should not use the pointer on the strength of it.
    if (!attachment || --attachment->refCount > 0) return;
    switch (attachment->type) {
        case SP_ATTACHMENT_REGION:
            _spFree(reinterpret_cast<spRegionAttachment*>(attachment)->path);
            break;
        case SP_ATTACHMENT_MESH: {
            spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
            _spFree(mesh->path);
            _spFree(mesh->regionUVs);
            _spFree(mesh->uvs);
            _spFree(mesh->triangles);
            DisposeVertexAttachment(&mesh->super);
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
        case SP_ATTACHMENT_CLIPPING:
            // Both types keep their only extra buffer, the vertices, in the shared vertex part, so
            // one cast serves both.
            DisposeVertexAttachment(reinterpret_cast<spVertexAttachment*>(attachment));
            break;
        default:
            break;
    }
    _spFree(attachment->name);
    _spFree(attachment);
}

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    // Corners in the order bottom-left, top-left, top-right, bottom-right of
    // the image; a rotated region stands turned a quarter clockwise on its page.
    float* uv = self->uvs;
    if (rotate) {
        // The same four page corners moved on by one place: the image's bottom-left corner takes
        // (u, v), which in the unrotated case belongs to its top-left. v grows down the page, so
        // v2 is the lower edge.
        const float values[8] = {u, v, u2, v, u2, v2, u, v2};
        std::memcpy(uv, values, sizeof values);
    } else {
        const float values[8] = {u, v2, u, v, u2, v, u2, v2};
        std::memcpy(uv, values, sizeof values);
    }
}

// Stores the four corners in bone space, with trimming, scale, rotation and position worked in, so
// that the per-frame step is only a bone transform.
void spRegionAttachment_updateOffset(spRegionAttachment* self) {
    float originalWidth = static_cast<float>(self->regionOriginalWidth);
    float originalHeight = static_cast<float>(self->regionOriginalHeight);
    float regionWidth = static_cast<float>(self->regionWidth);
    float regionHeight = static_cast<float>(self->regionHeight);
    // Without an original size the region counts as untrimmed and fills the whole width and
    // height.
    if (originalWidth <= 0 || originalHeight <= 0) {
        originalWidth = regionWidth = self->width;
        originalHeight = regionHeight = self->height;
    }
    // Units per image pixel. With width 100, original width 50 and scale 1 this is 2; a region 40
    // wide at offset 5 then runs from -50 + 10 = -40 to -40 + 80 = 40. The zero test covers a
    // width that is itself 0 after the fallback above.
    const float regionScaleX = originalWidth != 0 ? self->width / originalWidth * self->scaleX : 0;
    const float regionScaleY = originalHeight != 0 ? self->height / originalHeight * self->scaleY : 0;
    const float localX = -self->width / 2 * self->scaleX + static_cast<float>(self->regionOffsetX) * regionScaleX;
    const float localY = -self->height / 2 * self->scaleY + static_cast<float>(self->regionOffsetY) * regionScaleY;
    const float localX2 = localX + regionWidth * regionScaleX;
    const float localY2 = localY + regionHeight * regionScaleY;
    const float radians = self->rotation * kDegRad;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    // The order must match that of spRegionAttachment_setUVs, since corner i is drawn with UV pair
    // i.
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        // Turns the corner about the attachment's own centre first and only then moves it by x and
        // y.
        self->offset[i] = corners[i] * cosine - corners[i + 1] * sine + self->x;
        self->offset[i + 1] = corners[i] * sine + corners[i + 1] * cosine + self->y;
    }
}

// `offset` and `stride` count floats. Offset 0 and stride 4 write to 0, 1, 4, 5, 8, 9, 12 and 13,
// and leave the places between untouched for other data.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* self, const spBone* bone, float* out, int offset,
                                             int stride) {
    for (int i = 0; i < 4; ++i) {
        const float x = self->offset[i * 2], y = self->offset[i * 2 + 1];
        out[offset] = x * bone->a + y * bone->b + bone->worldX;
        out[offset + 1] = x * bone->c + y * bone->d + bone->worldY;
        offset += stride;
    }
}

// `start` and `count` are floats, not vertices: a count of 8 gives four points. The slot's bone
// alone moves all of them.
void spVertexAttachment_computeWorldVertices(const spVertexAttachment* self, const spSlot* slot, int start, int count,
                                             float* out, int offset, int stride) {
    const spBone* bone = slot->bone;
    if (start < 0) start = 0;
    // Cut to the stored vertices, so `out` may receive fewer points than asked for. The loop
    // condition also drops an odd last float.
    const int end = start + count < self->verticesCount ? start + count : self->verticesCount;
    for (int v = start; v + 1 < end; v += 2) {
        const float x = self->vertices[v], y = self->vertices[v + 1];
        out[offset] = x * bone->a + y * bone->b + bone->worldX;
        out[offset + 1] = x * bone->c + y * bone->d + bone->worldY;
        offset += stride;
    }
}

spSkin* spSkin_create(const char* name) {
    spSkin* skin = NewZeroed<spSkin>();
    skin->name = CopyText(name ? name : "");
    return skin;
}

void spSkin_dispose(spSkin* self) {
    if (!self) return;
    for (int i = 0; i < self->entriesCount; ++i) {
        _spFree(self->entries[i].name);
        // Gives back only the skin's own count; an attachment that is also held elsewhere lives
        // on.
        spAttachment_dispose(self->entries[i].attachment);
    }
    _spFree(self->entries);
    _spFree(self->name);
    _spFree(self);
}

// An entry is identified by slot index and name together, so the same name may stand under several
// slots. Setting an existing pair replaces its attachment, and the caller keeps its own count.
void spSkin_setAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment) {
    if (!self || !name || !attachment) return;
    for (int i = 0; i < self->entriesCount; ++i) {
        spSkinEntry& entry = self->entries[i];
        if (entry.slotIndex == slotIndex && std::strcmp(entry.name, name) == 0) {
            // Must come before the dispose: if the same attachment is set again and the skin holds
            // its only count, disposing first would free it.
            spAttachment_addRef(attachment);
            spAttachment_dispose(entry.attachment);
            entry.attachment = attachment;
            return;
        }
    }
    spAttachment_addRef(attachment);
    Push(self->entries, self->entriesCount, self->entriesCapacity, spSkinEntry{slotIndex, CopyText(name), attachment});
}

// The result is borrowed. A caller that keeps it beyond the life of the entry has to call
// spAttachment_addRef.
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name) {
    if (!self || !name) return nullptr;
    for (int i = 0; i < self->entriesCount; ++i) {
        const spSkinEntry& entry = self->entries[i];
        if (entry.slotIndex == slotIndex && std::strcmp(entry.name, name) == 0) return entry.attachment;
    }
    return nullptr;
}

void spSkin_copySkin(spSkin* self, const spSkin* other) {
    if (!self || !other || self == other) return;
    for (int i = 0; i < other->entriesCount; ++i) {
        const spSkinEntry& entry = other->entries[i];
        // Attachments are shared, not cloned: each copied entry adds a count. Pairs already in
        // `self` are replaced and its other entries stay.
        spSkin_setAttachment(self, entry.slotIndex, entry.name, entry.attachment);
    }
}

}  // extern "C"
