// Reads skeleton data from our JSON form (described in Skeleton.h) with
// json-c. Every malformed or inconsistent input ends in null and an error
// text kept in the reader.
#include <json-c/json.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// Keyed attachments past this many vertices cannot be indexed by 16 bits.
constexpr int kMaxMeshVertices = 65536;

// State of one parse. It borrows json (for its scale and attachment loader), fills data piece by
// piece and keeps the first error text. The Read methods return false to stop the whole read. They
// leave half-built data behind, and the entry point that created the Reader disposes of it, so no
// method here cleans up data itself.
struct Reader {
    spSkeletonJson* json;
    spSkeletonData* data;
    std::string error;

    // Keeps only the first message, since that one comes from the deepest check and names the real
    // cause. When a caller fails again on the way out, its text is dropped and the call merely
    // passes false on. It returns false in every case, so a check can end with "return Fail(...)".
    // Messages are cut at 511 characters by the buffer.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (error.empty()) error = buffer;
        return false;
    }

    // A number under key (default when absent); false when not a finite number.
    bool Number(json_object* object, const char* key, float fallback, float* out) {
        json_object* value = nullptr;
        // An explicit null counts as a missing key, here and in the helpers below, so "x": null
        // gives the default instead of an error.
        if (!json_object_object_get_ex(object, key, &value) || json_object_is_type(value, json_type_null)) {
            *out = fallback;
            return true;
        }
        // The type is tested first because json_object_get_double would also convert strings and
        // booleans, and "12" in quotes would then pass as a number.
        if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
            return Fail("'%s' must be a number", key);
        const double number = json_object_get_double(value);
        // The limit sits just under the largest float (about 3.4e38), so the cast below cannot
        // overflow. The finite test is needed as well: json-c can yield infinities and NaN, and a
        // NaN would slip through a plain size comparison.
        if (!std::isfinite(number) || std::fabs(number) > 3.0e38) return Fail("'%s' is out of range", key);
        *out = static_cast<float>(number);
        return true;
    }

    // Goes through Number, so it shares its null, default and type rules. A double with no
    // fraction is accepted: 3.0 gives 3, while 2.5 fails. On failure out is left untouched.
    bool Int(json_object* object, const char* key, int fallback, int* out) {
        float value = 0;
        if (!Number(object, key, static_cast<float>(fallback), &value)) return false;
        // 2147483520 is the largest float below 2 to the power 31. The next float up is
        // 2147483648, which does not fit an int, and casting it would be undefined behaviour. The
        // lower bound is exactly representable, so it may be included.
        if (value < -2147483648.0f || value > 2147483520.0f || value != std::floor(value))
            return Fail("'%s' must be a whole number", key);
        *out = static_cast<int>(value);
        return true;
    }

    // A text under key, or null when absent; false when present and not text.
    bool Text(json_object* object, const char* key, const char** out) {
        // The pointer handed out belongs to the JSON object, not to the caller. It is good only
        // while the tree lives, so a text that has to outlast the read must be copied.
        json_object* value = nullptr;
        *out = nullptr;
        if (!json_object_object_get_ex(object, key, &value) || json_object_is_type(value, json_type_null)) return true;
        if (!json_object_is_type(value, json_type_string)) return Fail("'%s' must be a text", key);
        *out = json_object_get_string(value);
        return true;
    }

    // A list under key (null when absent); false when present and not a list.
    bool List(json_object* object, const char* key, json_object** out) {
        *out = nullptr;
        json_object* value = nullptr;
        if (!json_object_object_get_ex(object, key, &value) || json_object_is_type(value, json_type_null)) return true;
        if (!json_object_is_type(value, json_type_array)) return Fail("'%s' must be a list", key);
        *out = value;
        return true;
    }

    // Same contract as List, but for a map: out is null when the key is absent or null, and a
    // value of another type is an error.
    bool Object(json_object* object, const char* key, json_object** out) {
        *out = nullptr;
        json_object* value = nullptr;
        if (!json_object_object_get_ex(object, key, &value) || json_object_is_type(value, json_type_null)) return true;
        if (!json_object_is_type(value, json_type_object)) return Fail("'%s' must be an object", key);
        *out = value;
        return true;
    }

    // Reads RRGGBB or RRGGBBAA hex text into four floats from 0 to 1. The fallback is passed by
    // value, so a caller may use the same variable for fallback and out. The optional present flag
    // tells a given colour from the fallback, which the colour value alone could not show.
    bool Color(json_object* object, const char* key, spColor fallback, spColor* out, bool* present = nullptr) {
        const char* text = nullptr;
        if (!Text(object, key, &text)) return false;
        if (present) *present = text != nullptr;
        if (!text) {
            *out = fallback;
            return true;
        }
        const size_t length = std::strlen(text);
        if (length != 6 && length != 8) return Fail("'%s' must be 6 or 8 hex digits", key);
        // Alpha starts at 1 and is overwritten only when the text has eight digits, so the
        // six-digit form is opaque.
        float parts[4] = {1, 1, 1, 1};
        // Takes two digits per channel. "ff8000" gives 255, 128 and 0, so the parts become 1,
        // about 0.502 and 0, with alpha still 1. Both letter cases are accepted; any other
        // character, including a leading '#', fails.
        for (size_t i = 0; i < length; i += 2) {
            int value = 0;
            for (size_t k = i; k < i + 2; ++k) {
                const char c = text[k];
                const int digit = (c >= '0' && c <= '9')   ? c - '0'
                                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                           : -1;
                if (digit < 0) return Fail("'%s' must be 6 or 8 hex digits", key);
                value = value * 16 + digit;
            }
            parts[i / 2] = static_cast<float>(value) / 255.0f;
        }
        *out = {parts[0], parts[1], parts[2], parts[3]};
        return true;
    }

    // A list of numbers (vertices, uvs) scaled; false on a non-number.
    bool Floats(json_object* list, float scale, std::vector<float>* out, const char* what) {
        // Unlike the keyed readers, a null inside the list is an error here, because skipping an
        // entry would shift all the later x, y pairs. The vector is cleared first, so one can be
        // reused.
        const size_t count = json_object_array_length(list);
        out->clear();
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(list, i);
            if (!json_object_is_type(item, json_type_double) && !json_object_is_type(item, json_type_int))
                return Fail("'%s' must hold numbers", what);
            const double value = json_object_get_double(item);
            if (!std::isfinite(value) || std::fabs(value) > 3.0e38)
                return Fail("'%s' holds a number out of range", what);
            out->push_back(static_cast<float>(value) * scale);
        }
        return true;
    }

    // Rejects features the kit cannot play instead of silently dropping them. The mere presence of
    // a key is enough: an empty list or a null under it is refused too. The keys array must end in
    // a null pointer, which is what stops the loop.
    bool RefuseKeys(json_object* object, const char* const* keys, const char* what) {
        for (const char* const* key = keys; *key; ++key)
            if (json_object_object_get_ex(object, *key, nullptr)) return Fail("%s are not supported: '%s'", what, *key);
        return true;
    }

    bool ReadBones(json_object* root);
    bool ReadSlots(json_object* root);
    bool ReadSkins(json_object* root);
    bool ReadAttachment(spSkin* skin, int slotIndex, const char* name, json_object* map);
    bool ReadEvents(json_object* root);
    bool ReadAnimations(json_object* root);
    bool ReadAnimation(json_object* map);
    bool ReadCurve(json_object* key, Timeline* timeline, int frame);
    bool ReadKeys(json_object* list, spTimelineType type, int index, spAnimation* animation, float* duration);
};

// Makes a zeroed pointer table with one spare slot, so a count of 0 still asks for a real
// allocation. Callers raise the matching count one entry at a time as they fill it, so the count
// covers only filled entries even if the read stops midway.
template <class T>
T** GrowTable(int count) {
    return NewZeroed<T*>(static_cast<size_t>(count) + 1);
}

// Must run before the other sections, because slots and bone timelines find their bones by name in
// this table. A skeleton without bones is the one empty section that counts as an error.
bool Reader::ReadBones(json_object* root) {
    json_object* bones = nullptr;
    if (!List(root, "bones", &bones)) return false;
    if (!bones || json_object_array_length(bones) == 0) return Fail("Skeleton has no bones");
    const int count = static_cast<int>(json_object_array_length(bones));
    data->bones = GrowTable<spBoneData>(count);
    for (int i = 0; i < count; ++i) {
        json_object* map = json_object_array_get_idx(bones, static_cast<size_t>(i));
        if (!json_object_is_type(map, json_type_object)) return Fail("Bone %d is not an object", i);
        const char* name = nullptr;
        const char* parentName = nullptr;
        if (!Text(map, "name", &name) || !Text(map, "parent", &parentName)) return false;
        if (!name || !*name) return Fail("Bone %d has no name", i);
        // The lookup comes before the new bone enters the table, otherwise it would find itself.
        // Names have to be unique since all later references go by name.
        if (spSkeletonData_findBone(data, name)) return Fail("Bone '%s' is named twice", name);
        spBoneData* bone = NewZeroed<spBoneData>();
        // The bone is hung into data before any of its other fields are read. If one of those
        // fails, the bone is already reachable from data and goes away with it. Slots, skins,
        // events and animations follow the same order.
        data->bones[data->bonesCount++] = bone;
        bone->index = i;
        bone->name = CopyText(name);
        if (parentName) {
            // The new bone is already in the table, so a bone that names itself as parent finds
            // itself, which the next test catches. A parent further down the list is not there yet
            // and gives null. Together this rules out cycles and means every parent has a smaller
            // index than its children.
            bone->parent = spSkeletonData_findBone(data, parentName);
            if (!bone->parent || bone->parent == bone)
                return Fail("Bone '%s': parent '%s' must be a bone listed before it", name, parentName);
        }
        const float scale = json->scale;
        if (!Number(map, "length", 0, &bone->length) || !Number(map, "x", 0, &bone->x) ||
            !Number(map, "y", 0, &bone->y) || !Number(map, "rotation", 0, &bone->rotation) ||
            !Number(map, "scaleX", 1, &bone->scaleX) || !Number(map, "scaleY", 1, &bone->scaleY) ||
            !Number(map, "shearX", 0, &bone->shearX) || !Number(map, "shearY", 0, &bone->shearY))
            return Fail("Bone '%s'", name);
        // Only lengths and positions take the reader's scale. With a scale of 0.5, an x of 40
        // becomes 20, while rotation, shear and the bone's own scale factors have no unit of
        // length and stay as read.
        bone->length *= scale;
        bone->x *= scale;
        bone->y *= scale;
        static const char* const kRefused[] = {"transform", "inherit", "transformMode", nullptr};
        if (!RefuseKeys(map, kRefused, "Bone inheritance modes")) return false;
    }
    return true;
}

// Needs the bones in place and must itself come before skins and animations, which look slots up
// by name. A missing list is fine and leaves a table with no entries.
bool Reader::ReadSlots(json_object* root) {
    json_object* slots = nullptr;
    if (!List(root, "slots", &slots)) return false;
    const int count = slots ? static_cast<int>(json_object_array_length(slots)) : 0;
    data->slots = GrowTable<spSlotData>(count);
    for (int i = 0; i < count; ++i) {
        json_object* map = json_object_array_get_idx(slots, static_cast<size_t>(i));
        if (!json_object_is_type(map, json_type_object)) return Fail("Slot %d is not an object", i);
        const char* name = nullptr;
        const char* boneName = nullptr;
        const char* attachment = nullptr;
        if (!Text(map, "name", &name) || !Text(map, "bone", &boneName) || !Text(map, "attachment", &attachment))
            return false;
        if (!name || !*name) return Fail("Slot %d has no name", i);
        if (spSkeletonData_findSlot(data, name)) return Fail("Slot '%s' is named twice", name);
        spBoneData* bone = spSkeletonData_findBone(data, boneName);
        if (!bone) return Fail("Slot '%s': bone not found: %s", name, boneName ? boneName : "(none)");
        spSlotData* slot = NewZeroed<spSlotData>();
        data->slots[data->slotsCount++] = slot;
        slot->index = i;
        slot->name = CopyText(name);
        // A plain pointer into data->bones, not a copy. Bones are separately allocated and the
        // table is not resized after ReadBones, so it stays valid as long as data does.
        slot->boneData = bone;
        // The name is kept as text and not resolved, because no skin has been read yet at this
        // point.
        slot->attachmentName = CopyText(attachment);
        spColor dark{0, 0, 0, 1};
        bool hasDark = false;
        if (!Color(map, "color", spColor{1, 1, 1, 1}, &slot->color) || !Color(map, "dark", dark, &dark, &hasDark))
            return Fail("Slot '%s'", name);
        // darkColor doubles as the flag for a second tint: it stays null unless the file gives
        // "dark". That is why Color reports presence, as an explicit black must still be told from
        // no dark colour at all.
        if (hasDark) {
            slot->darkColor = NewZeroed<spColor>();
            *slot->darkColor = dark;
        }
        json_object* blend = nullptr;
        if (json_object_object_get_ex(map, "blend", &blend) && !json_object_is_type(blend, json_type_null)) {
            // The position in this list is the blend value, so "multiply" and the number 2 both
            // give mode 2. The order has to match spBlendMode, because the result is cast straight
            // to it.
            static const char* const kNames[] = {"normal", "additive", "multiply", "screen"};
            // Starting at -1 lets every bad case end in the one check below: an unknown name, a
            // number outside 0 to 3, or a value that is neither a whole number nor a text.
            int mode = -1;
            if (json_object_is_type(blend, json_type_int)) {
                const int64_t number = json_object_get_int64(blend);
                mode = number >= 0 && number <= 3 ? static_cast<int>(number) : -1;
            } else if (json_object_is_type(blend, json_type_string)) {
                for (int k = 0; k < 4; ++k)
                    if (std::strcmp(json_object_get_string(blend), kNames[k]) == 0) mode = k;
            }
            if (mode < 0) return Fail("Slot '%s': unknown blend mode", name);
            slot->blendMode = static_cast<spBlendMode>(mode);
        }
    }
    return true;
}

// Works in three stages: validate and collect the geometry in local vectors, ask the loader for
// the attachment, then copy the data in and hand it to the skin. Failures in the first stage need
// no cleanup, since nothing but the vectors exists yet; later ones must reach the dispose call at
// the end.
bool Reader::ReadAttachment(spSkin* skin, int slotIndex, const char* name, json_object* map) {
    if (!json_object_is_type(map, json_type_object)) return Fail("Attachment '%s' is not an object", name);
    const char* typeName = nullptr;
    const char* path = nullptr;
    const char* displayName = nullptr;
    if (!Text(map, "type", &typeName) || !Text(map, "path", &path) || !Text(map, "name", &displayName)) return false;
    if (displayName) name = displayName;
    spAttachmentType type;
    // A missing type means region, the plain textured rectangle.
    if (!typeName || std::strcmp(typeName, "region") == 0)
        type = SP_ATTACHMENT_REGION;
    else if (std::strcmp(typeName, "mesh") == 0)
        type = SP_ATTACHMENT_MESH;
    else if (std::strcmp(typeName, "boundingbox") == 0)
        type = SP_ATTACHMENT_BOUNDING_BOX;
    else if (std::strcmp(typeName, "clipping") == 0)
        type = SP_ATTACHMENT_CLIPPING;
    else
        return Fail("Attachment '%s': type '%s' is not supported", name, typeName);
    const float scale = json->scale;
    std::vector<float> vertices, uvs;
    std::vector<unsigned short> triangles;
    json_object* list = nullptr;
    // Check the geometry before the loader makes anything.
    if (type != SP_ATTACHMENT_REGION) {
        // The vertices are read as plain x, y pairs in the slot bone's space, so per-bone data is
        // turned down by key before the list is looked at.
        if (json_object_object_get_ex(map, "bones", nullptr) || json_object_object_get_ex(map, "weights", nullptr))
            return Fail("Attachment '%s': weighted vertices are not supported", name);
        if (!List(map, "vertices", &list)) return false;
        if (!list) return Fail("Attachment '%s' has no vertices", name);
        if (!Floats(list, scale, &vertices, "vertices")) return false;
        // Counts floats, not points: six floats are three pairs, the smallest polygon. An odd
        // count would leave an x without its y.
        if (vertices.size() % 2 != 0 || vertices.size() < 6)
            return Fail("Attachment '%s': vertices must be 3 or more x, y pairs", name);
        // Exactly 65536 vertices still pass, because the highest index is then 65535, the largest
        // value an unsigned short holds. Bounding boxes and clipping shapes share the limit though
        // they have no index list.
        if (vertices.size() / 2 > static_cast<size_t>(kMaxMeshVertices))
            return Fail("Attachment '%s' has too many vertices", name);
    }
    int hull = 0;
    if (type == SP_ATTACHMENT_MESH) {
        if (!List(map, "uvs", &list)) return false;
        if (!list || !Floats(list, 1, &uvs, "uvs")) return Fail("Mesh '%s' has no uvs", name);
        // The two lists are walked in step later, and buffers for both are sized from the vertex
        // count, so a shorter uv list would be read past its end.
        if (uvs.size() != vertices.size()) return Fail("Mesh '%s': uvs and vertices differ in count", name);
        if (!List(map, "triangles", &list)) return false;
        if (!list) return Fail("Mesh '%s' has no triangles", name);
        const size_t count = json_object_array_length(list);
        if (count == 0 || count % 3 != 0) return Fail("Mesh '%s': triangles must come in threes", name);
        // Number of vertices, half the number of floats. Being 64 bits wide, it can be compared
        // with the raw index from the file before anything is narrowed.
        const int64_t corners = static_cast<int64_t>(vertices.size() / 2);
        for (size_t i = 0; i < count; ++i) {
            json_object* item = json_object_array_get_idx(list, i);
            if (!json_object_is_type(item, json_type_int))
                return Fail("Mesh '%s': triangle indices must be whole", name);
            const int64_t index = json_object_get_int64(item);
            // Checking here makes the cast below lossless and guarantees that each triangle corner
            // points at a vertex that exists. In a mesh of 4 vertices the indices 0 to 3 pass, and
            // 4 fails.
            if (index < 0 || index >= corners)
                return Fail("Mesh '%s': triangle index %lld out of range", name, static_cast<long long>(index));
            triangles.push_back(static_cast<unsigned short>(index));
        }
        // The hull is given in vertices and defaults to all of them, so a mesh without inner
        // points can leave it out.
        if (!Int(map, "hull", static_cast<int>(corners), &hull)) return false;
        if (hull < 0 || hull > corners) return Fail("Mesh '%s': hull out of range", name);
    }
    // The path tells the loader which image to use and falls back to the name, so the two differ
    // only when the file says so.
    spAttachment* attachment =
        spAttachmentLoader_createAttachment(json->attachmentLoader, skin, type, name, path ? path : name);
    // A null has two meanings, told apart by the loader's error text: with error1 set the read
    // fails, without it the attachment is left out of the skin and the read goes on.
    if (!attachment) {
        const spAttachmentLoader* loader = json->attachmentLoader;
        if (loader && loader->error1)
            return Fail("Attachment '%s': %s%s", name, loader->error1, loader->error2 ? loader->error2 : "");
        return true;  // the loader chose to skip it
    }
    // From here on the method owns an attachment, so errors are gathered in ok instead of
    // returning at once. An early return in the switch would leak it.
    bool ok = true;
    switch (type) {
        case SP_ATTACHMENT_REGION: {
            spRegionAttachment* region = reinterpret_cast<spRegionAttachment*>(attachment);
            SetText(&region->path, path ? path : name);
            // The && chain stops at the first bad field and leaves the rest unread. Width and
            // height default to 32 before scaling, so with a scale of 0.5 a region without a size
            // ends up 16 by 16.
            ok = Number(map, "x", 0, &region->x) && Number(map, "y", 0, &region->y) &&
                 Number(map, "scaleX", 1, &region->scaleX) && Number(map, "scaleY", 1, &region->scaleY) &&
                 Number(map, "rotation", 0, &region->rotation) && Number(map, "width", 32, &region->width) &&
                 Number(map, "height", 32, &region->height) && Color(map, "color", spColor{1, 1, 1, 1}, &region->color);
            if (ok && (region->width < 0 || region->height < 0)) ok = Fail("Region '%s' has a negative size", name);
            // These lines also run after a failure, which does no harm since the region is then
            // disposed of below and never reaches a skin. updateOffset is called last, once
            // position, size and scale have their final values.
            region->x *= scale;
            region->y *= scale;
            region->width *= scale;
            region->height *= scale;
            spRegionAttachment_updateOffset(region);
            break;
        }
        case SP_ATTACHMENT_MESH: {
            spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
            SetText(&mesh->path, path ? path : name);
            const size_t n = vertices.size();
            // Both counts are in floats, not vertices: a quad has 4 vertices and stores 8 here.
            mesh->super.verticesCount = static_cast<int>(n);
            mesh->super.worldVerticesLength = static_cast<int>(n);
            mesh->super.vertices = NewZeroed<float>(n);
            std::memcpy(mesh->super.vertices, vertices.data(), n * sizeof(float));
            // The uvs are kept twice: regionUVs as read from the file, and uvs mapped onto the
            // atlas page, so the page mapping can be worked out again from the first.
            mesh->regionUVs = NewZeroed<float>(n);
            std::memcpy(mesh->regionUVs, uvs.data(), n * sizeof(float));
            // Region uvs run 0..1 over the region; the mesh's own run over the page.
            mesh->uvs = NewZeroed<float>(n);
            // rendererObject is read as an atlas region, so a loader that sets it has to store
            // that type. If it is null, the file's uvs are used unchanged.
            const spAtlasRegion* region = static_cast<const spAtlasRegion*>(mesh->rendererObject);
            for (size_t i = 0; i < n; i += 2) {
                const float u = uvs[i], v = uvs[i + 1];
                if (region && region->rotate) {
                    // A rotated region lies on its side in the page, so the axes swap: v runs
                    // along the page's u, and u runs backwards along the page's v. With u 0.25 to
                    // 0.5 and v 0 to 1, the point (0, 0.5) lands at 0.25 + 0.5 * 0.25 = 0.375 and
                    // 0 + 1 * 1 = 1.
                    mesh->uvs[i] = region->u + v * (region->u2 - region->u);
                    mesh->uvs[i + 1] = region->v + (1 - u) * (region->v2 - region->v);
                } else if (region) {
                    mesh->uvs[i] = region->u + u * (region->u2 - region->u);
                    mesh->uvs[i + 1] = region->v + v * (region->v2 - region->v);
                } else {
                    mesh->uvs[i] = u;
                    mesh->uvs[i + 1] = v;
                }
            }
            mesh->trianglesCount = static_cast<int>(triangles.size());
            mesh->triangles = NewZeroed<unsigned short>(triangles.size());
            std::memcpy(mesh->triangles, triangles.data(), triangles.size() * sizeof(unsigned short));
            // Stored in floats like the vertex counts, so a hull of 4 vertices becomes 8.
            mesh->hullLength = hull * 2;
            ok = Color(map, "color", spColor{1, 1, 1, 1}, &mesh->color) && Number(map, "width", 0, &mesh->width) &&
                 Number(map, "height", 0, &mesh->height);
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
        case SP_ATTACHMENT_CLIPPING: {
            spVertexAttachment* shape = reinterpret_cast<spVertexAttachment*>(attachment);
            const size_t n = vertices.size();
            shape->verticesCount = static_cast<int>(n);
            shape->worldVerticesLength = static_cast<int>(n);
            shape->vertices = NewZeroed<float>(n);
            std::memcpy(shape->vertices, vertices.data(), n * sizeof(float));
            if (type == SP_ATTACHMENT_CLIPPING) {
                const char* end = nullptr;
                ok = Text(map, "end", &end);
                if (ok && end) {
                    // Works only because ReadSlots ran before the skins. The end slot may be any
                    // slot in the file, including one listed before the clipping slot.
                    spSlotData* endSlot = spSkeletonData_findSlot(data, end);
                    if (!endSlot) ok = Fail("Clipping '%s': end slot not found: %s", name, end);
                    reinterpret_cast<spClippingAttachment*>(attachment)->endSlot = endSlot;
                }
            }
            break;
        }
        default:
            break;
    }
    if (ok) {
        // Only a fully read attachment is configured and put in the skin, so a skin never holds a
        // half-filled one.
        spAttachmentLoader_configureAttachment(json->attachmentLoader, attachment);
        spSkin_setAttachment(skin, slotIndex, name, attachment);
    }
    // Runs on both paths. After a failure no skin has taken the attachment, so this call gives up
    // the sole hold on it.
    spAttachment_dispose(attachment);  // the skin holds it now
    return ok;
}

// Skins map slot name to attachment name to attachment. Slot names are turned into indices here,
// so the slots must be read first; the default skin also sits in the table like the others.
bool Reader::ReadSkins(json_object* root) {
    json_object* skins = nullptr;
    if (!List(root, "skins", &skins)) return false;
    const int count = skins ? static_cast<int>(json_object_array_length(skins)) : 0;
    data->skins = GrowTable<spSkin>(count);
    for (int i = 0; i < count; ++i) {
        json_object* map = json_object_array_get_idx(skins, static_cast<size_t>(i));
        if (!json_object_is_type(map, json_type_object)) return Fail("Skin %d is not an object", i);
        const char* name = nullptr;
        if (!Text(map, "name", &name)) return false;
        if (!name || !*name) return Fail("Skin %d has no name", i);
        if (spSkeletonData_findSkin(data, name)) return Fail("Skin '%s' is named twice", name);
        spSkin* skin = spSkin_create(name);
        data->skins[data->skinsCount++] = skin;
        // defaultSkin is a second pointer to a skin already in the table. It stays null when no
        // skin has exactly this name.
        if (std::strcmp(name, "default") == 0) data->defaultSkin = skin;
        json_object* attachments = nullptr;
        if (!Object(map, "attachments", &attachments)) return false;
        // A skin without attachments is legal and stays in the table empty.
        if (!attachments) continue;
        json_object_object_foreach(attachments, slotName, slotMap) {
            const int slotIndex = spSkeletonData_findSlotIndex(data, slotName);
            if (slotIndex < 0) return Fail("Skin '%s': slot not found: %s", name, slotName);
            if (!json_object_is_type(slotMap, json_type_object))
                return Fail("Skin '%s': slot '%s' must be an object", name, slotName);
            json_object_object_foreach(slotMap, attachmentName, attachmentMap) {
                if (!ReadAttachment(skin, slotIndex, attachmentName, attachmentMap)) return false;
            }
        }
    }
    return true;
}

// Reads the event definitions. Their values serve as defaults for the event keys in animations, so
// this has to come before ReadAnimations.
bool Reader::ReadEvents(json_object* root) {
    json_object* events = nullptr;
    if (!List(root, "events", &events)) return false;
    const int count = events ? static_cast<int>(json_object_array_length(events)) : 0;
    data->events = GrowTable<spEventData>(count);
    for (int i = 0; i < count; ++i) {
        json_object* map = json_object_array_get_idx(events, static_cast<size_t>(i));
        if (!json_object_is_type(map, json_type_object)) return Fail("Event %d is not an object", i);
        const char* name = nullptr;
        const char* text = nullptr;
        const char* audio = nullptr;
        if (!Text(map, "name", &name) || !Text(map, "string", &text) || !Text(map, "audio", &audio)) return false;
        if (!name || !*name) return Fail("Event %d has no name", i);
        if (spSkeletonData_findEvent(data, name)) return Fail("Event '%s' is named twice", name);
        spEventData* event = NewZeroed<spEventData>();
        data->events[data->eventsCount++] = event;
        event->name = CopyText(name);
        event->stringValue = CopyText(text);
        event->audioPath = CopyText(audio);
        // Volume defaults to 1 and balance to 0, so an event that gives neither plays at full
        // volume in the middle.
        if (!Int(map, "int", 0, &event->intValue) || !Number(map, "float", 0, &event->floatValue) ||
            !Number(map, "volume", 1, &event->volume) || !Number(map, "balance", 0, &event->balance))
            return Fail("Event '%s'", name);
    }
    return true;
}

// Sets how one key leads over to the next. A missing curve and "linear" both write nothing, so the
// frame keeps the type the new timeline started with.
bool Reader::ReadCurve(json_object* key, Timeline* timeline, int frame) {
    json_object* curve = nullptr;
    if (!json_object_object_get_ex(key, "curve", &curve) || json_object_is_type(curve, json_type_null)) return true;
    if (json_object_is_type(curve, json_type_string)) {
        const char* text = json_object_get_string(curve);
        if (std::strcmp(text, "stepped") == 0) {
            timeline->curveTypes[frame] = SP_CURVE_STEPPED;
            return true;
        }
        if (std::strcmp(text, "linear") == 0) return true;
        return Fail("Unknown curve '%s'", text);
    }
    std::vector<float> values;
    // The list needs exactly four numbers: x and y of the first control point, then x and y of the
    // second. The type test comes first because Floats expects a list.
    if (!json_object_is_type(curve, json_type_array) || !Floats(curve, 1, &values, "curve") || values.size() != 4)
        return Fail("A curve is \"linear\", \"stepped\" or four numbers");
    // With both x values in 0..1 the curve never runs backwards in time, so each moment has one
    // value. The y values are left free, so a curve can overshoot its target, as in 0.3, 1.4, 0.7,
    // 1.
    if (values[0] < 0 || values[0] > 1 || values[2] < 0 || values[2] > 1)
        return Fail("Curve control x values must lie in 0..1");
    timeline->curveTypes[frame] = SP_CURVE_BEZIER;
    // Four floats per frame, so frame 2 starts at offset 8. Frames of the other curve types leave
    // their four unused.
    std::memcpy(timeline->curves + frame * 4, values.data(), 4 * sizeof(float));
    return true;
}

void AddTimeline(spAnimation* animation, Timeline* timeline) {
    int capacity = animation->timelinesCount;
    spTimeline* item = static_cast<spTimeline*>(timeline);
    Push(animation->timelines, animation->timelinesCount, capacity, item);
    // Push grows by doubling from the count; keep the table exact.
    (void)capacity;
}

// Fills one timeline from its key list. index is the bone or slot it drives, or -1 for draw order
// and events, which concern the whole skeleton. duration is shared by all timelines of the
// animation and only ever grows. An empty list adds no timeline at all, so a timeline has at least
// one key.
bool Reader::ReadKeys(json_object* list, spTimelineType type, int index, spAnimation* animation, float* duration) {
    if (!json_object_is_type(list, json_type_array)) return Fail("A timeline must be a list of keys");
    const int count = static_cast<int>(json_object_array_length(list));
    if (count == 0) return true;
    Timeline* timeline = TimelineCreate(type, index, count);
    // Added before it is filled, so that a bad key further on leaves it reachable through the
    // animation and it is released with the data.
    AddTimeline(animation, timeline);
    // Translation is the only timeline measured in length. The others get 1, so the shared
    // multiplication for shear and scale below changes nothing.
    const float scale = type == SP_TIMELINE_TRANSLATE ? json->scale : 1;
    for (int k = 0; k < count; ++k) {
        json_object* key = json_object_array_get_idx(list, static_cast<size_t>(k));
        if (!json_object_is_type(key, json_type_object)) return Fail("Key %d is not an object", k);
        float time = 0;
        if (!Number(key, "time", 0, &time)) return false;
        if (time < 0) return Fail("Key %d has a negative time", k);
        // Times must not fall, but equal times are allowed, so two keys may share a moment. frames
        // is therefore sorted, and the last key holds the timeline's latest time.
        if (k > 0 && time < timeline->frames[k - 1]) return Fail("Key %d comes before the key ahead of it", k);
        timeline->frames[k] = time;
        if (time > *duration) *duration = time;
        if (!ReadCurve(key, timeline, k)) return false;
        // Each key owns ValueStride(type) floats in a row. Types that keep names, orders or events
        // instead may have no values array, and their cases below do not touch the pointer.
        float* values = timeline->values ? timeline->values + k * ValueStride(type) : nullptr;
        switch (type) {
            case SP_TIMELINE_ROTATE:
                if (!Number(key, "angle", 0, &values[0])) return false;
                break;
            case SP_TIMELINE_TRANSLATE:
            case SP_TIMELINE_SHEAR:
            case SP_TIMELINE_SCALE: {
                // An omitted axis takes the value that changes nothing: 1 for scale, 0 for an
                // offset or shear.
                const float fallback = type == SP_TIMELINE_SCALE ? 1 : 0;
                if (!Number(key, "x", fallback, &values[0]) || !Number(key, "y", fallback, &values[1])) return false;
                values[0] *= scale;
                values[1] *= scale;
                break;
            }
            case SP_TIMELINE_COLOR: {
                spColor color{1, 1, 1, 1};
                if (!Color(key, "color", color, &color)) return false;
                values[0] = color.r;
                values[1] = color.g;
                values[2] = color.b;
                values[3] = color.a;
                break;
            }
            case SP_TIMELINE_ATTACHMENT: {
                const char* name = nullptr;
                if (!Text(key, "name", &name)) return false;
                // The name is not checked against the skins, because which attachment it means
                // depends on the skin in use. A key without a name is accepted.
                timeline->names[k] = CopyText(name);
                break;
            }
            case SP_TIMELINE_DRAWORDER: {
                json_object* order = nullptr;
                if (!List(key, "order", &order)) return false;
                // A key without an order leaves orders[k] without a list, which stays distinct
                // from a key that spells one out.
                if (!order) break;
                const int slots = data->slotsCount;
                if (static_cast<int>(json_object_array_length(order)) != slots)
                    return Fail("Draw order key %d must list every slot once", k);
                // One extra element keeps the size above zero for a skeleton without slots. The
                // array is stored in the timeline before it is filled, so a bad name below does
                // not leak it.
                int* indices = NewZeroed<int>(static_cast<size_t>(slots) + 1);
                timeline->orders[k] = indices;
                // The length matches the slot count, every name must be known and none may repeat,
                // so the result is a full permutation. With slots a, b, c the order c, a, b is
                // stored as 2, 0, 1: position in the draw order leads to slot index.
                std::vector<bool> seen(static_cast<size_t>(slots), false);
                for (int s = 0; s < slots; ++s) {
                    json_object* item = json_object_array_get_idx(order, static_cast<size_t>(s));
                    const int slot = json_object_is_type(item, json_type_string)
                                         ? spSkeletonData_findSlotIndex(data, json_object_get_string(item))
                                         : -1;
                    if (slot < 0) return Fail("Draw order key %d: unknown slot", k);
                    if (seen[static_cast<size_t>(slot)]) return Fail("Draw order key %d lists a slot twice", k);
                    seen[static_cast<size_t>(slot)] = true;
                    indices[s] = slot;
                }
                break;
            }
            case SP_TIMELINE_EVENT: {
                const char* name = nullptr;
                const char* text = nullptr;
                if (!Text(key, "name", &name) || !Text(key, "string", &text)) return false;
                spEventData* eventData = spSkeletonData_findEvent(data, name);
                if (!eventData) return Fail("Event not found: %s", name ? name : "(none)");
                spEvent* event = spEvent_create(eventData, time);
                // Handed to the timeline at once, so the event is not lost if one of the fields
                // below fails to read.
                timeline->events[k] = event;
                // Text, int and float of the key override the event's definition one by one.
                // Volume and balance come from the definition alone.
                event->stringValue = CopyText(text ? text : eventData->stringValue);
                event->volume = eventData->volume;
                event->balance = eventData->balance;
                if (!Int(key, "int", eventData->intValue, &event->intValue) ||
                    !Number(key, "float", eventData->floatValue, &event->floatValue))
                    return false;
                break;
            }
        }
    }
    return true;
}

// Builds one animation from its bone, slot, draw order and event sections, in that order. Bones,
// slots and events must already be read, as names are resolved on the spot. The file's names for
// timeline kinds are mapped to types here, and ReadKeys does the rest.
bool Reader::ReadAnimation(json_object* map) {
    if (!json_object_is_type(map, json_type_object)) return Fail("An animation is not an object");
    const char* name = nullptr;
    if (!Text(map, "name", &name)) return false;
    if (!name || !*name) return Fail("An animation has no name");
    if (spSkeletonData_findAnimation(data, name)) return Fail("Animation '%s' is named twice", name);
    static const char* const kRefused[] = {"deform", "ik", "transform", "path", "physics", "attachments", nullptr};
    // Checked before the animation is created, so an animation with a refused kind never enters
    // the table.
    if (!RefuseKeys(map, kRefused, "Timelines of this kind")) return Fail("Animation '%s'", name);
    spAnimation* animation = spAnimation_create(name, 0);
    data->animations[data->animationsCount++] = animation;
    float duration = 0;
    json_object* bones = nullptr;
    json_object* slots = nullptr;
    json_object* list = nullptr;
    if (!Object(map, "bones", &bones) || !Object(map, "slots", &slots)) return false;
    if (bones) {
        json_object_object_foreach(bones, boneName, boneMap) {
            // Timelines keep the bone's index, not its name, so the bone order in data must not
            // change after this.
            const int bone = spSkeletonData_findBoneIndex(data, boneName);
            if (bone < 0) return Fail("Animation '%s': bone not found: %s", name, boneName);
            if (!json_object_is_type(boneMap, json_type_object)) return Fail("Animation '%s': bad bone map", name);
            json_object_object_foreach(boneMap, kind, keys) {
                spTimelineType type;
                if (std::strcmp(kind, "rotate") == 0)
                    type = SP_TIMELINE_ROTATE;
                else if (std::strcmp(kind, "translate") == 0)
                    type = SP_TIMELINE_TRANSLATE;
                else if (std::strcmp(kind, "scale") == 0)
                    type = SP_TIMELINE_SCALE;
                else if (std::strcmp(kind, "shear") == 0)
                    type = SP_TIMELINE_SHEAR;
                else
                    return Fail("Animation '%s': unknown bone timeline '%s'", name, kind);
                if (!ReadKeys(keys, type, bone, animation, &duration))
                    return Fail("Animation '%s', bone '%s'", name, boneName);
            }
        }
    }
    if (slots) {
        json_object_object_foreach(slots, slotName, slotMap) {
            const int slot = spSkeletonData_findSlotIndex(data, slotName);
            if (slot < 0) return Fail("Animation '%s': slot not found: %s", name, slotName);
            if (!json_object_is_type(slotMap, json_type_object)) return Fail("Animation '%s': bad slot map", name);
            json_object_object_foreach(slotMap, kind, keys) {
                spTimelineType type;
                if (std::strcmp(kind, "attachment") == 0)
                    type = SP_TIMELINE_ATTACHMENT;
                else if (std::strcmp(kind, "color") == 0)
                    type = SP_TIMELINE_COLOR;
                else
                    return Fail("Animation '%s': unknown slot timeline '%s'", name, kind);
                if (!ReadKeys(keys, type, slot, animation, &duration))
                    return Fail("Animation '%s', slot '%s'", name, slotName);
            }
        }
    }
    // Unlike bones and slots, these two sections are plain key lists with no map of names around
    // them, since each animation has at most one timeline of either kind.
    if (!List(map, "drawOrder", &list)) return false;
    if (list && !ReadKeys(list, SP_TIMELINE_DRAWORDER, -1, animation, &duration)) return false;
    if (!List(map, "events", &list)) return false;
    if (list && !ReadKeys(list, SP_TIMELINE_EVENT, -1, animation, &duration)) return false;
    // The latest key time over all timelines, so an animation whose last bone key is at 1.5 and
    // whose last event is at 2 lasts 2. With no keys it is 0.
    animation->duration = duration;
    return true;
}

// Comes last because its keys refer to bones, slots and events by name. A missing list leaves the
// skeleton without animations, which is valid.
bool Reader::ReadAnimations(json_object* root) {
    json_object* animations = nullptr;
    if (!List(root, "animations", &animations)) return false;
    const int count = animations ? static_cast<int>(json_object_array_length(animations)) : 0;
    data->animations = GrowTable<spAnimation>(count);
    for (int i = 0; i < count; ++i)
        if (!ReadAnimation(json_object_array_get_idx(animations, static_cast<size_t>(i)))) return false;
    return true;
}

void SetError(spSkeletonJson* self, const std::string& text) { SetText(&self->error, text.c_str()); }

}  // namespace

extern "C" {

// The loader stays the caller's: ownsLoader is zero from the allocation, so dispose leaves it
// alone and the caller must keep it alive while reading. Scale starts at 1 and can be changed
// before a read.
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader) {
    spSkeletonJson* self = NewZeroed<spSkeletonJson>();
    self->scale = 1;
    self->attachmentLoader = loader;
    return self;
}

// Makes its own atlas loader, so it sets ownsLoader and dispose releases that loader. The atlas
// itself is only passed on and is not released by this reader.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    spSkeletonJson* self = spSkeletonJson_createWithLoader(&spAtlasAttachmentLoader_create(atlas)->super);
    self->ownsLoader = 1;
    return self;
}

// Accepts null. Skeleton data read earlier is not touched, as it was handed to the caller.
void spSkeletonJson_dispose(spSkeletonJson* self) {
    if (!self) return;
    if (self->ownsLoader) spAttachmentLoader_dispose(self->attachmentLoader);
    _spFree(self->error);
    _spFree(self);
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json) {
    if (!self) return nullptr;
    if (!json) {
        SetError(self, "Skeleton text missing");
        return nullptr;
    }
    return spSkeletonJson_readSkeletonDataLength(self, json, static_cast<int>(std::strlen(json)));
}

// The core that the other two read functions end in. It parses the text, checks the tree, builds
// the data and returns either complete data, owned by the caller, or null with self->error set.
spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson* self, const char* text, int length) {
    if (!self) return nullptr;
    // Clears the text of the last read first, so after a success error is null and cannot be
    // mistaken for a new failure.
    _spFree(self->error);
    self->error = nullptr;
    if (!text || length < 0) {
        SetError(self, "Skeleton text missing");
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text, length);
    json_tokener_error parseError = json_tokener_get_error(tokener);
    // Text that simply stops, such as "{", is not an error to the tokener, which waits for more
    // input. No more will come, so it is reported as an early end.
    if (!root && parseError == json_tokener_continue) parseError = json_tokener_error_parse_eof;
    if (root && parseError == json_tokener_success) {
        // Anything but white space after the document is an error too.
        const size_t used = json_tokener_get_parse_end(tokener);
        // The tokener stops after the first complete value, so "{} x" would otherwise pass. Here
        // it ends at 2, the blank is skipped and the x is refused. Zero bytes count as white
        // space, so a length that includes a terminator is fine.
        for (size_t i = used; i < static_cast<size_t>(length); ++i) {
            const char c = text[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0) {
                parseError = json_tokener_error_parse_unexpected;
                break;
            }
        }
    }
    json_tokener_free(tokener);
    if (!root || parseError != json_tokener_success) {
        SetError(self, std::string("Invalid skeleton JSON: ") + json_tokener_error_desc(parseError));
        json_object_put(root);
        return nullptr;
    }
    // The data object exists before any check, so every failure from here on can share the one
    // cleanup below.
    Reader reader{self, NewZeroed<spSkeletonData>(), std::string()};
    bool ok = json_object_is_type(root, json_type_object) || reader.Fail("The skeleton must be a JSON object");
    static const char* const kRefused[] = {"ik", "transform", "path", "physics", "constraints", nullptr};
    ok = ok && reader.RefuseKeys(root, kRefused, "Constraints");
    // The order matters: slots need bones, skins need slots, and animations need bones, slots and
    // events. The && chain stops at the first failure, so no section runs on missing tables.
    ok = ok && reader.ReadBones(root) && reader.ReadSlots(root) && reader.ReadSkins(root) && reader.ReadEvents(root) &&
         reader.ReadAnimations(root);
    // Frees the tree on both paths. Texts taken from it die here, so nothing in the data may still
    // point into it; the error text is a separate string and stays usable.
    json_object_put(root);
    if (!ok) {
        SetError(self, reader.error.empty() ? std::string("Invalid skeleton") : reader.error);
        // Releases whatever was built up to the failure, which is why the read methods hang each
        // object into data as soon as they make it.
        spSkeletonData_dispose(reader.data);
        return nullptr;
    }
    return reader.data;
}

// Reads the whole file into memory and parses it with the length found, so the buffer does not
// depend on a terminator. The buffer is freed whether the parse worked or not, and a parse error
// stays in self->error.
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path) {
    if (!self) return nullptr;
    int length = 0;
    char* text = _spUtil_readFile(path, &length);
    if (!text) {
        SetError(self, std::string("Unable to read skeleton file: ") + (path ? path : ""));
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonDataLength(self, text, length);
    _spFree(text);
    return data;
}

}  // extern "C"
