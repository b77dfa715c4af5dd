// Assets by name and kind: finding an asset of any kind by its name in a
// fixed order, naming an asset from its index and kind, and the kinds' names.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

struct RValue;

// The asset kinds; an asset reference's tag is 0x1000000 | kind.
enum eAssetType : int32_t {
    eAssetType_Object = 0,
    eAssetType_Sprite = 1,
    eAssetType_Sound = 2,
    eAssetType_Room = 3,
    eAssetType_Path = 4,
    eAssetType_Script = 5,
    eAssetType_Font = 6,
    eAssetType_Timeline = 7,
    eAssetType_Shader = 8,
    eAssetType_Sequence = 9,
    eAssetType_AnimCurve = 10,
    eAssetType_ParticleSystem = 11,
    eAssetType_Tilemap = 12,
    eAssetType_Tileset = 13,
};

// The tag bit every asset reference carries.
constexpr uint32_t ASSET_REF_TAG = 0x1000000u;

// The index of the first asset named `name` (objects, sprites, sounds,
// tilesets, paths, fonts, time lines, scripts, built-in functions, rooms,
// shaders, sequences, animation curves, particle systems: the first hit
// wins) and its kind; -1, kind untouched, when no asset has the name.
int ResourceGetTypeIndex(const char* name, eAssetType& kind);
// For an asset reference of kind 0 to 13: its index, with the kind set; -1 otherwise.
int ResourceGetTypeIndex(const RValue* value, eAssetType& kind);
// The asset's name, or null when the index is negative or names nothing.
const char* ResourceGetName(int index, eAssetType kind);
// Hands the core's text conversion the asset names (references then print
// as "ref object ob_player"), and the sprite table the refresh of instances
// whose sprite it reloaded.
void ResourceFunctions_Link();
// "object", "sprite", ... ("unknown" for 12 and anything above 13).
const char* ResourceGetTypeName(int kind);
// The index of a built-in function with exactly this name; -1 when none, and
// always for internal names beginning with "@@".
int BuiltInScriptFind(const char* name);

// asset_get_index(name or reference), asset_get_type(name or reference),
// asset_get_ids(kind).
BuiltinFunction F_ResourceGetIndex;
BuiltinFunction F_ResourceGetType;
BuiltinFunction F_ResourceGetIds;

// Registers the resource family's built-ins that this runtime has, in the
// family's order (sprites, textures, scripts, paths, time lines, objects,
// rooms, asset lookup, asset tags).
void InitResourceFunctions();
