// Assets by name and kind across the asset tables.
#include "runtime/builtins/assets/ResourceFunctions.h"

#include <cstring>

#include "runtime/audio/AudioAssets.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/graphics/Shader.h"
#include "runtime/layers/Tileset.h"
#include "runtime/run/startup/Script.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Object.h"
#include "runtime/world/Path.h"
#include "runtime/world/RoomList.h"

namespace {

// Sounds are looked up by the sound interface, silently.
int SoundTableFind(const char* name) { return Audio_Find(name); }
// Particle system assets: only named ones are found by name.
int ParticleSystemTableFind(const char* name) {
    if (!name) return -1;
    for (const CParticleSystem* ps : CParticleSystem::instances)
        if (ps && ps->hasName && ps->name == name) return ps->index;
    return -1;
}
const char* ParticleSystemTableName(int index) {
    const CParticleSystem* ps = CParticleSystem::Get(index);
    return ps && ps->hasName ? ps->name.c_str() : nullptr;
}

struct LookupStep {
    int (*find)(const char* name);
    eAssetType kind;
};

int ObjectFind(const char* name) { return Object_Find(name); }
int TimeLineFind(const char* name) { return TimeLine_Find(name); }
int ScriptFind(const char* name) { return Script_Find_Id(name); }
int RoomFind(const char* name) { return Room_Find(name); }
int SequenceFind(const char* name) { return Sequence_Find(name); }
int AnimCurveFind(const char* name) { return AnimCurve_Find(name); }

// The order decides which kind a name shared by two kinds is found as.
const LookupStep kLookupOrder[] = {
    {ObjectFind, eAssetType_Object},        {Sprite_Find, eAssetType_Sprite},
    {SoundTableFind, eAssetType_Sound},     {Tileset_Find, eAssetType_Tileset},
    {Path_Find, eAssetType_Path},           {Font_Find, eAssetType_Font},
    {TimeLineFind, eAssetType_Timeline},    {ScriptFind, eAssetType_Script},
    {BuiltInScriptFind, eAssetType_Script}, {RoomFind, eAssetType_Room},
    {Shader_Find, eAssetType_Shader},       {SequenceFind, eAssetType_Sequence},
    {AnimCurveFind, eAssetType_AnimCurve},  {ParticleSystemTableFind, eAssetType_ParticleSystem},
};

const char* const kTypeNames[] = {
    "object",   "sprite",          "sound",           "room",    "path",     "script", "font", "timeline", "shader",
    "sequence", "animation curve", "particle system", "unknown", "tile set",
};

}  // namespace

int BuiltInScriptFind(const char* name) {
    if (!name || std::strncmp(name, "@@", 2) == 0) return -1;
    for (int32_t i = 0; i < the_numb; ++i)
        if (the_functions[i].f_name && std::strcmp(the_functions[i].f_name, name) == 0) return i;
    return -1;
}

int ResourceGetTypeIndex(const char* name, eAssetType& kind) {
    if (!name) return -1;
    for (const LookupStep& step : kLookupOrder) {
        const int index = step.find(name);
        if (index >= 0) {
            kind = step.kind;
            return index;
        }
    }
    return -1;
}

int ResourceGetTypeIndex(const RValue* value, eAssetType& kind) {
    if (!value || KIND_OF(value) != KIND_REF) return -1;
    const uint32_t tag = static_cast<uint32_t>(static_cast<uint64_t>(value->v64) >> 32);
    if ((tag & 0xFF000000u) != ASSET_REF_TAG) return -1;
    const uint32_t k = tag & 0x00FFFFFFu;
    if (k > uint32_t(eAssetType_Tileset)) return -1;
    kind = static_cast<eAssetType>(k);
    return static_cast<int32_t>(static_cast<uint32_t>(value->v64));
}

const char* ResourceGetName(int index, eAssetType kind) {
    if (index < 0) return nullptr;
    switch (kind) {
        case eAssetType_Object:
            return Object_Exists(index) ? Object_Name(index) : nullptr;
        case eAssetType_Room:
            return Room_Exists(index) ? Room_Name(index) : nullptr;
        case eAssetType_Timeline:
            return TimeLine_Exists(index) ? TimeLine_Name(index) : nullptr;
        case eAssetType_Script:
            if (index < FUNCTION_ID_SCRIPT_BASE) return index < the_numb ? the_functions[index].f_name : nullptr;
            return Script_Exists(index) ? Script_Id_Name(index) : nullptr;
        case eAssetType_Tilemap:
            return nullptr;
        case eAssetType_Path:
            return Path_Exists(index) ? Path_Name(index) : nullptr;
        case eAssetType_Sprite:
            return Sprite_Exists(index) ? Sprite_Name(index) : nullptr;
        case eAssetType_Font:
            return Font_Exists(index) ? Font_Name(index) : nullptr;
        case eAssetType_Sequence:
            return Sequence_Exists(index) ? Sequence_Name(index) : nullptr;
        case eAssetType_AnimCurve:
            return AnimCurve_Exists(index) ? AnimCurve_Name(index) : nullptr;
        case eAssetType_Sound:
            return Audio_SoundExists(index) ? Audio_SoundGetName(index) : nullptr;
        case eAssetType_ParticleSystem:
            return ParticleSystemTableName(index);
        case eAssetType_Shader:
            return ShaderExists(index) ? Shader_Name(index) : nullptr;
        case eAssetType_Tileset:
            return Tileset_Exists(index) ? Tileset_Name(index) : nullptr;
    }
    return nullptr;
}

const char* ResourceGetTypeName(int kind) {
    if (kind < 0 || kind > int(eAssetType_Tileset)) return "unknown";
    return kTypeNames[kind];
}

void ResourceFunctions_Link() {
    STRING_SetAssetNameLookup(
        [](int index, int type) { return ResourceGetName(index, static_cast<eAssetType>(type)); });
}
