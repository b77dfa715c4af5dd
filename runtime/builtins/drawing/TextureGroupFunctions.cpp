// texturegroup_add and texturegroup_delete.
#include "runtime/builtins/drawing/TextureGroupFunctions.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroupSprite.h"
#include "runtime/graphics/TextureGroups.h"

// Builds a texture group at run time from script data, and removes one by name. The add creates
// the group record, gives each page a file path or a buffer and a texture slot, then reads a
// struct or JSON text that describes the sprites. Each sprite struct is first turned into a plain
// definition and then passed to a registered builder, which returns the sprite's index. Most
// mistakes in a definition are printed and skipped, while missing pages, bad JSON and unknown
// top-level keys remove the group and raise an error. This string carries the latest definition
// problem from the parsing helpers to the add.
std::string g_TEXGROUPADD_InitError;

namespace {

std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

// A definition problem: printed, recorded as the last error, and skipped.
void Problem(const std::string& text) {
    // Each problem overwrites the one before it, and nothing here stops the parse; a caller that
    // wants to fail must say so through its own return value.
    g_TEXGROUPADD_InitError = text;
    dbg_csol.Output("%s\n", text.c_str());
}

// Both helpers accept null and return a borrowed pointer without touching a reference count. The
// result is valid only while the value it came from is alive.
ZVObjectBase* StructOf(const RValue* v) { return v && KIND_OF(v) == KIND_STRUCT ? v->pObj : nullptr; }
RefDynamicArrayOfRValue* ArrayOf(const RValue* v) { return v && KIND_OF(v) == KIND_ARRAY ? v->pRefArray : nullptr; }

// Strings go through the normal numeric conversion. Kinds that are not listed, such as arrays,
// structs and undefined, read as 0 instead of reaching it.
double Real(const RValue* v) {
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_STRING:
            return REAL_RValue(v);
        default:
            return 0;
    }
}
int Int(const RValue* v) {
    const double d = Real(v);
    // NaN is the one value that differs from itself. It has to be caught here, because clamp would
    // let it through and casting it to int is undefined.
    if (!(d == d)) return 0;
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}
// Saturates instead of wrapping: 40000 is stored as 32767, where a bare cast would give -25536.
int16_t Short(const RValue* v) { return int16_t(std::clamp(Int(v), -32768, 32767)); }

// The struct's own properties in its own order.
void ForEachProperty(ZVObjectBase* obj, const std::function<void(const char*, RValue*)>& visit) {
    StructVarsMap* map = obj ? obj->m_zvvarsMap.Map() : nullptr;
    if (!map) return;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        // Skips entries without a hash or value, the static slot and unset variables, so visitors
        // receive only real properties. Names that cannot be resolved are dropped below, which
        // lets visitors compare the key without a null check.
        if (e.hash == 0 || e.k < 0 || e.k == g_staticSlotIndex || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
        const char* name = Code_Variable_Find_Name(0, e.k);
        if (name) visit(name, e.v);
    }
}

// Uses the same filter as the parsers, so a struct whose entries are all skipped counts as empty,
// and so does a null object.
bool HasProperties(ZVObjectBase* obj) {
    bool any = false;
    ForEachProperty(obj, [&any](const char*, RValue*) { any = true; });
    return any;
}

void ForEachElement(RefDynamicArrayOfRValue* a, const std::function<void(RValue*)>& visit) {
    if (!a) return;
    for (int32_t i = 0; i < a->m_length; ++i) visit(&a->m_items[i]);
}

// Elements that are not numeric become 0 and are not dropped, so each remaining number keeps its
// position in the mask.
std::vector<double> Numbers(RefDynamicArrayOfRValue* a) {
    std::vector<double> out;
    ForEachElement(a, [&out](RValue* v) { out.push_back(Real(v)); });
    return out;
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void TPEFromStruct(STextureGroupInfo* group, const char* sprite, ZVObjectBase* frame, int width, int height,
                   TexGroupPageEntry* e) {
    // The group's first page is the default for a frame that names no page; without a group or
    // pages it is -1.
    const int first = group && group->textureCount > 0 ? group->textureIDs[0] : -1;
    *e = TexGroupPageEntry{};
    // The frame starts as the full sprite size, so a struct that gives just x and y describes an
    // uncropped frame. The keys read below then override single fields.
    e->w = e->crop_width = e->original_width = int16_t(width);
    e->h = e->crop_height = e->original_height = int16_t(height);
    e->texture = int16_t(first);
    ForEachProperty(frame, [&](const char* key, RValue* v) {
        if (Is(key, "x"))
            e->x = Short(v);
        else if (Is(key, "y"))
            e->y = Short(v);
        else if (Is(key, "w"))
            e->w = Short(v);
        else if (Is(key, "h"))
            e->h = Short(v);
        else if (Is(key, "x_offset"))
            e->x_offset = Short(v);
        else if (Is(key, "y_offset"))
            e->y_offset = Short(v);
        else if (Is(key, "crop_width"))
            e->crop_width = Short(v);
        else if (Is(key, "crop_height"))
            e->crop_height = Short(v);
        else if (Is(key, "original_width"))
            e->original_width = Short(v);
        else if (Is(key, "original_height"))
            e->original_height = Short(v);
        else if (Is(key, "tp")) {
            // This is a position in the group's own page list, while the texture key is a direct
            // texture id. With pages {12, 15}, tp 1 selects texture 15, and tp 2 is reported and
            // leaves the texture as it was. If both keys are present, the later property wins.
            const int tp = Int(v);
            // A page outside the group's list would be read past its end.
            if (!group || tp < 0 || tp >= group->textureCount)
                Problem("sprite " + Quoted(sprite) + " frame page " + std::to_string(tp) + " is outside the " +
                        std::to_string(group ? group->textureCount : 0) + " pages of its group");
            else
                e->texture = int16_t(group->textureIDs[size_t(tp)]);
        } else if (Is(key, "texture"))
            e->texture = Short(v);
        else
            Problem("unknown frame definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
    });
}

void NineSliceFromStruct(const char* sprite, ZVObjectBase* obj, SNineSlice* n) {
    *n = SNineSlice{};
    // Giving a nineslice struct is enough to enable it; no key read here turns it off again.
    n->enabled = 1;
    ForEachProperty(obj, [&](const char* key, RValue* v) {
        // Every accepted key maps to an int32_t field, so one lookup and one conversion serve them
        // all, and a null pointer marks an unknown key.
        int32_t* field = Is(key, "left")              ? &n->left
                         : Is(key, "right")           ? &n->right
                         : Is(key, "top")             ? &n->top
                         : Is(key, "bottom")          ? &n->bottom
                         : Is(key, "tilemode_left")   ? &n->tileModeLeft
                         : Is(key, "tilemode_right")  ? &n->tileModeRight
                         : Is(key, "tilemode_top")    ? &n->tileModeTop
                         : Is(key, "tilemode_bottom") ? &n->tileModeBottom
                         : Is(key, "tilemode_centre") ? &n->tileModeCentre
                                                      : nullptr;
        if (field)
            *field = Int(v);
        else
            Problem("unknown nineslice definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
    });
}

void MessageFromStruct(const char* sprite, ZVObjectBase* obj, SMessage* m) {
    *m = SMessage{};
    ForEachProperty(obj, [&](const char* key, RValue* v) {
        if (Is(key, "frame"))
            m->frame = Real(v);
        else if (Is(key, "message"))
            m->text = KIND_OF(v) == KIND_STRING ? RValueStringText(v) : "";
        else
            Problem("unknown broadcast message definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
    });
}

void FrameInfoFromStruct(const char* sprite, ZVObjectBase* obj, SFrameInfo* f) {
    *f = SFrameInfo{};
    ForEachProperty(obj, [&](const char* key, RValue* v) {
        if (Is(key, "frame"))
            f->frame = Real(v);
        else if (Is(key, "duration"))
            f->duration = Real(v);
        else if (Is(key, "image_index"))
            f->imageIndex = Int(v);
        else
            Problem("unknown frame info definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
    });
}

// The page a script names: a buffer (its index) or a file (its full path).
struct Page {
    int buffer = -1;
    IBuffer* record = nullptr;
    std::string path;
};

void DeleteGroup(int id) {
    if (id >= 0) TextureGroupInfo_Delete(id);
}

// A failed add leaves nothing behind, where keeping the group as made so
// far would leave a group that cannot be used or mended: its name taken (a
// corrected retry would be refused as "already exists" until the script
// deleted a group it was told was never made), pages after a missing file
// without a path or a texture slot, and the sprites of a definition that
// failed kept. Removing it whole (pages, slots, buffer references and the
// sprites already made) puts everything back as it was before the call.
void Raise(int partialGroup, const std::string& text) {
    // The group is removed before the error is raised, so the clean-up is done whatever the error
    // call does with control. An id of -1 means no group was made yet and skips the removal.
    DeleteGroup(partialGroup);
    ZVErrorC(text.c_str());
}

}  // namespace

// Works in two passes. The property walk only collects values and child structs; frames, bounds,
// masks and keys are worked out afterwards, when every property is known. It returns false for a
// null or empty definition, with the output reset to just the name.
bool TEXGROUPADD_Describe_Sprite(STextureGroupInfo* group, const char* name, ZVObjectBase* definition,
                                 TexGroupSpriteDefinition* out) {
    TexGroupSpriteDefinition& d = *out;
    d = TexGroupSpriteDefinition{};
    d.name = name ? name : "";
    if (!HasProperties(definition)) return false;
    std::vector<ZVObjectBase*> frames;
    std::vector<std::vector<double>> masks;
    ZVObjectBase* nineslice = nullptr;
    std::vector<ZVObjectBase*> messages, frameInfo;
    // These flags tell an edge that was given as 0 from one that was not given, since the two lead
    // to different right and bottom values.
    bool hasLeft = false, hasTop = false, hasRight = false, hasBottom = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    bool rotated = false;
    const std::string who = "sprite " + Quoted(name);
    ForEachProperty(definition, [&](const char* key, RValue* v) {
        if (Is(key, "frames")) {
            if (RefDynamicArrayOfRValue* a = ArrayOf(v))
                ForEachElement(a, [&frames](RValue* e) {
                    // Elements that are not structs are dropped without a message, so later frames
                    // move up: a struct, a number and a struct give frames 0 and 1.
                    if (ZVObjectBase* s = StructOf(e)) frames.push_back(s);
                });
            else
                Problem(who + " frames entry should be an array");
        } else if (Is(key, "width")) {
            d.width = Int(v);
        } else if (Is(key, "height")) {
            d.height = Int(v);
        } else if (Is(key, "xoffset")) {
            d.xOrigin = Int(v);
        } else if (Is(key, "yoffset")) {
            d.yOrigin = Int(v);
        } else if (Is(key, "bbox_left")) {
            left = float(Real(v));
            hasLeft = true;
        } else if (Is(key, "bbox_top")) {
            top = float(Real(v));
            hasTop = true;
        } else if (Is(key, "bbox_right")) {
            right = float(Real(v));
            hasRight = true;
        } else if (Is(key, "bbox_bottom")) {
            bottom = float(Real(v));
            hasBottom = true;
        } else if (Is(key, "frame_speed")) {
            d.playbackSpeed = Real(v);
        } else if (Is(key, "frame_type")) {
            d.playbackSpeedType = Int(v);
        } else if (Is(key, "rotated_bounds")) {
            // Accepts booleans and numbers alike: true reads as 1 and passes, while 0.5 does not.
            rotated = Real(v) > 0.5;
        } else if (Is(key, "bbox_kind")) {
            d.bboxKind = Int(v);
        } else if (Is(key, "collision_mask")) {
            if (RefDynamicArrayOfRValue* a = ArrayOf(v))
                masks.push_back(Numbers(a));
            else
                Problem(who + " collision_mask entry should be an array");
        } else if (Is(key, "collision_masks")) {
            if (RefDynamicArrayOfRValue* a = ArrayOf(v))
                ForEachElement(a, [&masks](RValue* e) {
                    if (RefDynamicArrayOfRValue* m = ArrayOf(e)) masks.push_back(Numbers(m));
                });
            else
                Problem(who + " collision_masks entry should be an array");
        } else if (Is(key, "nineslice")) {
            if (ZVObjectBase* s = StructOf(v))
                nineslice = s;
            else
                Problem(who + " nineslice entry should be a struct");
        } else if (Is(key, "messages")) {
            if (RefDynamicArrayOfRValue* a = ArrayOf(v))
                ForEachElement(a, [&messages](RValue* e) {
                    if (ZVObjectBase* s = StructOf(e)) messages.push_back(s);
                });
            else
                Problem(who + " messages entry should be an array");
        } else if (Is(key, "frame_info")) {
            if (RefDynamicArrayOfRValue* a = ArrayOf(v))
                ForEachElement(a, [&frameInfo](RValue* e) {
                    if (ZVObjectBase* s = StructOf(e)) frameInfo.push_back(s);
                });
            else
                Problem(who + " frame_info entry should be an array");
        } else {
            Problem("unknown sprite definition key " + Quoted(key) + " for sprite " + Quoted(name));
        }
    });
    // Frames are read after the walk because their default size comes from the sprite's width and
    // height, which may follow the frames key in the struct.
    for (ZVObjectBase* f : frames) {
        d.frames.emplace_back();
        TPEFromStruct(group, name, f, d.width, d.height, &d.frames.back());
    }
    if (!hasLeft) left = 0;
    if (!hasTop) top = 0;
    // The bounds are inclusive, so a missing right edge on a sprite 32 wide becomes 31. The min
    // and max below then put swapped edges in order: left 10 and right 4 are stored as 4 and 10.
    if (!hasRight) right = float(d.width - 1);
    if (!hasBottom) bottom = float(d.height - 1);
    d.bboxLeft = std::min(left, right);
    d.bboxRight = std::max(left, right);
    d.bboxTop = std::min(top, bottom);
    d.bboxBottom = std::max(top, bottom);
    d.rotatedBounds = rotated ? 2 : 0;
    SetMaskData(d, name, masks, d.bboxKind);
    // An empty nineslice struct is treated as none, so hasNineSlice stays false.
    if (nineslice && HasProperties(nineslice)) {
        d.hasNineSlice = true;
        NineSliceFromStruct(name, nineslice, &d.nineSlice);
    }
    std::vector<SMessage> messageRecords(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) MessageFromStruct(name, messages[i], &messageRecords[i]);
    std::vector<SFrameInfo> infoRecords(frameInfo.size());
    for (size_t i = 0; i < frameInfo.size(); ++i) FrameInfoFromStruct(name, frameInfo[i], &infoRecords[i]);
    // Either messages or frame info is enough to require a sequence; without both, no keys are
    // made.
    d.hasSequence = !messageRecords.empty() || !infoRecords.empty();
    if (d.hasSequence) {
        for (const SMessage& m : messageRecords) {
            // Only neighbouring messages on the same frame share a key. Frames 0, 0, 2 give two
            // keys, the first with two texts, while 0, 2, 0 give three, because the list is
            // neither sorted nor searched.
            if (d.messageKeys.empty() || d.messageKeys.back().frame != m.frame) d.messageKeys.push_back({m.frame, {}});
            d.messageKeys.back().texts.push_back(m.text);
        }
        if (!infoRecords.empty()) {
            for (const SFrameInfo& f : infoRecords) d.frameKeys.push_back({f.frame, f.duration, f.imageIndex});
        } else {
            // With messages but no frame info, each frame gets a key of length 1 at its own index.
            // Three frames give keys at 0, 1 and 2 that show images 0, 1 and 2.
            for (size_t m = 0; m < d.frames.size(); ++m) d.frameKeys.push_back({double(m), 1.0, int32_t(m)});
        }
    }
    return true;
}

int TEXGROUPADD_Init_SpriteFromStruct(STextureGroupInfo* group, const char* name, ZVObjectBase* definition) {
    TexGroupSpriteDefinition d;
    // The definition is read before the builder is looked up, so its problems are printed even
    // when no builder is registered.
    if (!TEXGROUPADD_Describe_Sprite(group, name, definition, &d)) return -1;
    TexGroupSpriteBuilder build = TexGroupSprite_GetBuilder();
    if (!build) {
        Problem("sprite " + Quoted(name) + " cannot be made: no sprite module");
        return -1;
    }
    return build(d);
}

// Returns false only for an unknown top-level key. Problems inside a sprite are reported, and that
// sprite may still be made. A missing or empty definition counts as success and leaves the group's
// lists untouched.
bool TEXGROUPADD_Init_From_Struct(STextureGroupInfo* group, ZVObjectBase* definition) {
    if (!definition || !HasProperties(definition)) return true;
    std::vector<int32_t> sprites;
    bool ok = true;
    ForEachProperty(definition, [&](const char* key, RValue* v) {
        // Once an unknown key has been seen, the rest is ignored. This keeps its message as the
        // last recorded problem, which is the text the add raises.
        if (!ok) return;
        if (Is(key, "sprites")) {
            ZVObjectBase* all = StructOf(v);
            ForEachProperty(all, [&](const char* spriteName, RValue* def) {
                if (ZVObjectBase* s = StructOf(def)) {
                    const int index = TEXGROUPADD_Init_SpriteFromStruct(group, spriteName, s);
                    // A sprite that could not be made returns -1 and is left out, so the list
                    // holds usable indices.
                    if (index >= 0) sprites.push_back(index);
                } else {
                    Problem("sprite definition for " + Quoted(spriteName) + " must be a struct");
                }
            });
        } else {
            Problem(std::string("unknown texture group style key ") + key);
            ok = false;
        }
    });
    // The lists are stored even when ok is false. Sprites made before the bad key are then on
    // record in the group when the add removes it.
    if (group) {
        group->spriteIDs = sprites;
        group->spriteCount = int32_t(sprites.size());
        group->fontIDs.clear();
        group->tilesetIDs.clear();
        group->fontCount = group->tilesetCount = 0;
    }
    return ok;
}

void F_TextureGroup_Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.kind = KIND_UNDEFINED;
    if (argc < 3) return ZVError("texturegroup_add(): expects 3 arguments");
    // The name is checked, and then tested for duplicates, before anything is created, so these
    // failures have nothing to undo.
    const char* name = KIND_OF(&args[0]) == KIND_STRING ? RValueStringText(&args[0]) : nullptr;
    if (!name) return ZVError("texturegroup_add(): the group name must be a string");
    if (TextureGroupInfo_Find(name, nullptr))
        return Raise(-1, "texturegroup_add(): error - texture group with name " + Quoted(name) + " already exists\n");
    // A single page may be passed without an array; both forms become a list of pointers to the
    // script's own values, which are not copied.
    std::vector<RValue*> pageValues;
    if (RefDynamicArrayOfRValue* a = ArrayOf(&args[1]))
        ForEachElement(a, [&pageValues](RValue* v) { pageValues.push_back(v); });
    else
        pageValues.push_back(&args[1]);

    int id = -1;
    // From here on a failure has to go through Raise with this id, or a half-built group would
    // keep its name and pages.
    STextureGroupInfo* g = TextureGroupInfo_Create(&id);
    const size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    // The name is copied with its terminator, because the argument's text belongs to the caller
    // while the group outlives the call.
    std::memcpy(copy, name, n + 1);
    g->pName = copy;
    g->type = eTextureGroup_RunTime;
    g->textureCount = int32_t(pageValues.size());
    // The trailing parentheses zero the paths and buffer pointers. The index array has none and is
    // filled with -1 instead, so at every moment an entry is either set or plainly empty.
    g->ppTexturePaths = new char*[pageValues.size()]();
    g->pBufferIndices = new int32_t[pageValues.size()];
    g->ppBuffers = new IBuffer*[pageValues.size()]();
    std::fill(g->pBufferIndices, g->pBufferIndices + pageValues.size(), -1);
    // Pages that have no slot yet hold -1, so a group removed halfway does not offer random
    // texture ids for release.
    g->textureIDs.assign(pageValues.size(), -1);

    for (size_t i = 0; i < pageValues.size(); ++i) {
        RValue* v = pageValues[i];
        if (KIND_OF(v) == KIND_STRING) {
            const std::string file = RValueStringText(v);
            std::string path;
            // The save area is searched before the bundle, so a saved file takes precedence over a
            // bundled one with the same name.
            if (LoadSave::SaveFileExists(file))
                path = LoadSave::_GetSaveFileName(file);
            else if (LoadSave::BundleFileExists(file))
                path = LoadSave::_GetBundleFileName(file);
            if (path.empty()) return Raise(id, "unable to find texture " + file + "\n");
            g->ppTexturePaths[i] = new char[path.size() + 1];
            std::memcpy(g->ppTexturePaths[i], path.c_str(), path.size() + 1);
        } else {
            int index = -1;
            const uint32_t kind = KIND_OF(v);
            // A reference must carry the buffer tag in its upper 32 bits, and its lower half is
            // then the index. Plain numbers are taken as indices directly; other kinds keep -1 and
            // are refused.
            if (kind == KIND_REF)
                index = uint32_t(uint64_t(v->v64) >> 32) == reftag::kBuffer ? v->v32 : -1;
            else if (kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64)
                index = Int(v);
            // Negative indices stop here and are never passed to the buffer lookup.
            IBuffer* b = index >= 0 ? GetIBuffer(index) : nullptr;
            if (!b) return Raise(id, "invalid buffer reference");
            g->pBufferIndices[i] = index;
            g->ppBuffers[i] = b;
            // The group reads the page from the buffer when it loads: it
            // holds a reference, so that the buffer cannot be deleted under it.
            ++b->m_RefCount;
        }
        // The slot is created without pixels, after the page's source has been stored. It is then
        // linked to the group and to its position in the page list.
        const int slot = GR_Texture_Create(nullptr, 0, false, false);
        if (RTexture* t = GR_Texture_Get_NoLoad(slot)) {
            t->groupIndex = id;
            t->listIndex = -2;
            t->fileIndex = int32_t(i);
        }
        g->textureIDs[i] = slot;
    }

    // Starts as undefined so that the release after parsing is also valid when the script passed a
    // struct and no JSON was read.
    RValue parsed;
    parsed.kind = KIND_UNDEFINED;
    ZVObjectBase* definition = StructOf(&args[2]);
    if (!definition) {
        const char* text = KIND_OF(&args[2]) == KIND_STRING ? RValueStringText(&args[2]) : "";
        // Failure shows in two ways: a false return, or an undefined result with an error message
        // set. An undefined value without a message is not treated as an error.
        if (!JsonParse(&parsed, text) || (KIND_OF(&parsed) == KIND_UNDEFINED && g_pJsonParseError)) {
            FREE_RValue(&parsed);
            return Raise(id, std::string("json parsing error - ") + (g_pJsonParseError ? g_pJsonParseError : ""));
        }
        // JSON that holds something other than a struct gives null here, which the initialiser
        // accepts as an empty definition.
        definition = StructOf(&parsed);
    }
    // Clears what an earlier call left behind. After a successful add the string may still hold
    // the last problem that was skipped.
    g_TEXGROUPADD_InitError.clear();
    const bool ok = TEXGROUPADD_Init_From_Struct(TextureGroupInfo_GetFromIndex(id), definition);
    // The definition may point into the parsed value, so it is released only after the sprites
    // have been made.
    FREE_RValue(&parsed);
    if (!ok) Raise(id, g_TEXGROUPADD_InitError);
}

// Answers false, without raising, for a missing argument, a name that is not a string or an
// unknown group; otherwise the answer is whether the removal succeeded.
void F_TextureGroup_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.kind = KIND_BOOL;
    result.val = 0;
    const char* name = argc >= 1 && KIND_OF(&args[0]) == KIND_STRING ? RValueStringText(&args[0]) : nullptr;
    int id = -1;
    if (!name || !TextureGroupInfo_Find(name, &id)) return;
    result.val = TextureGroupInfo_Delete(id) ? 1 : 0;
}

void InitTextureGroupFunctions() {
    Function_Add("texturegroup_add", F_TextureGroup_Add, 3, false);
    Function_Add("texturegroup_delete", F_TextureGroup_Delete, 1, false);
}
