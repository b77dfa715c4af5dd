// The asset lookup built-ins: an asset's index and kind from its name or a
// reference, and every id of a kind.
#include <vector>

#include "runtime/audio/AudioAssets.h"
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/assets/CodeConstant.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/graphics/Shader.h"
#include "runtime/layers/Tileset.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Object.h"
#include "runtime/world/Path.h"
#include "runtime/world/RoomList.h"

namespace {

using namespace assetresults;

bool IsAssetRef(const RValue& v) { return (RefTag(v) & 0xFF000000u) == ASSET_REF_TAG; }

// The ids of every asset of a kind, in the order of its table's list; kinds
// without a table here list nothing.
std::vector<int> ListKind(int32_t kind) {
    std::vector<int> ids;
    switch (kind) {
        case eAssetType_Object:
            Object_List(ids);
            break;
        case eAssetType_Sprite:
            Sprite_List(ids);
            break;
        case eAssetType_Room:
            Room_List(ids);
            break;
        case eAssetType_Path:
            Path_List(ids);
            break;
        case eAssetType_Script:
            Script_List(ids);
            break;
        case eAssetType_Timeline:
            TimeLine_List(ids);
            break;
        case eAssetType_Tileset:
            Tileset_List(ids);
            break;
        case eAssetType_Font:
            Font_List(ids);
            break;
        case eAssetType_Shader:
            Shader_List(ids);
            break;
        case eAssetType_Sequence:
            Sequence_List(ids);
            break;
        case eAssetType_AnimCurve:
            AnimCurve_List(ids);
            break;
        case eAssetType_Sound:
            Audio_SoundList(ids);
            break;
        case eAssetType_ParticleSystem:
            for (const CParticleSystem* ps : CParticleSystem::instances)
                if (ps) ids.push_back(ps->index);
            break;
        default:
            break;
    }
    return ids;
}

}  // namespace

void F_ResourceGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    if (KIND_OF(&args[0]) == KIND_REF) {
        if (IsAssetRef(args[0])) SetNumber(result, RefIndex(args[0]));
        return;
    }
    const char* name = ZVGetString(args, 0);
    RValue found;
    if (Code_Constant_Find(name, &found)) result = found;
}

void F_ResourceGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    if (KIND_OF(&args[0]) == KIND_REF) {
        if (IsAssetRef(args[0])) SetNumber(result, RefTag(args[0]) & 0xFFu);
        return;
    }
    eAssetType kind = eAssetType_Object;
    if (ResourceGetTypeIndex(ZVGetString(args, 0), kind) >= 0) SetNumber(result, kind);
}

void F_ResourceGetIds(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t kind = ZVGetInt32(args, 0);
    const std::vector<int> ids = ListKind(kind);
    RefDynamicArrayOfRValue* a = SetNewArray(result, static_cast<int32_t>(ids.size()));
    const uint32_t tag = ASSET_REF_TAG | static_cast<uint32_t>(kind);
    for (size_t i = 0; i < ids.size(); ++i) SetRef(a->m_items[i], tag, ids[i]);
}
