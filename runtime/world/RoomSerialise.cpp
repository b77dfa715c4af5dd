// A room's share of the saved game: its settings, eight views, layers and both
// instance lists, written and read back into a new room.
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/SavedFields.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/WorldHooks.h"

using namespace saved;

namespace {

// The fewest bytes a saved record can take (alignment only adds padding), so
// that a count the buffer cannot hold is refused before anything is made.
constexpr int kMinInstanceBytes = 188;  // 46 four-byte fields, an empty variable list
constexpr int kMinLayerBytes = 65;      // 16 four-byte fields, an empty name

int CountList(const CInstance* first) {
    int n = 0;
    for (const CInstance* i = first; i; i = i->m_pNextActive) ++n;
    return n;
}

}  // namespace

void CRoom::Serialise(IBuffer* b) {
    if (m_physicsWorld) ZVError("ERROR: game_save unavailable for rooms using physics");
    PutText(b, m_pCaption);
    PutS32(b, m_width);
    PutS32(b, m_height);
    PutS32(b, m_speed);
    PutS32(b, m_persistent ? 1 : 0);
    PutText(b, m_pCreationCodeText);
    PutS32(b, m_enableViews ? 1 : 0);
    for (CViewKT* v : m_Views) v->Serialise(b);
    // The layers write their count and themselves (the layers module saves them).
    if (g_WorldLayers.serialiseLayers)
        g_WorldLayers.serialiseLayers(this, b);
    else
        PutS32(b, 0);
    PutS32(b, CountList(m_pFirstActive));
    for (CInstance* i = m_pFirstActive; i; i = i->m_pNextActive) i->Serialise(b);
    PutS32(b, CountList(m_pFirstDeactive));
    for (CInstance* i = m_pFirstDeactive; i; i = i->m_pNextActive) i->Serialise(b);
}

bool CRoom::DeSerialise(IBuffer* b, bool link, bool tilemapMaskSprite) {
    char* caption = GetText(b);
    if (!caption) return false;
    ZVStrFree(m_pCaption);
    m_pCaption = caption;
    int32_t persistent = 0, views = 0;
    if (!GetS32(b, m_width) || !GetS32(b, m_height) || !GetS32(b, m_speed) || !GetS32(b, persistent)) return false;
    char* code = GetText(b);
    if (!code) return false;
    ZVStrFree(m_pCreationCodeText);
    m_pCreationCodeText = code;
    if (!GetS32(b, views)) return false;
    m_persistent = persistent != 0;
    m_enableViews = views != 0;
    for (CViewKT* v : m_Views)
        if (!v->DeSerialise(b)) return false;

    int32_t layers = 0;
    if (!GetCount(b, kMinLayerBytes, layers)) return false;
    for (int32_t k = 0; k < layers; ++k)
        if (!g_WorldLayers.deserialiseLayer || !g_WorldLayers.deserialiseLayer(this, b, tilemapMaskSprite))
            return false;

    for (bool deactivated : {false, true}) {
        int32_t count = 0;
        if (!GetCount(b, kMinInstanceBytes, count)) return false;
        for (int32_t k = 0; k < count; ++k) {
            CInstance* inst = CInstance::Alloc(0, 0, 0, g_DummyObjectIndex, false);
            if (!link) WorldCollision_Remove(inst);
            // The room owns the instance from here on, read well or not, so that
            // throwing the room away frees it.
            if (Collecting()) AddGlobalObject(inst);
            Append(inst, deactivated);
            if (deactivated) inst->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
            const bool ok = inst->DeSerialise(b, link);
            if (deactivated) inst->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
            if (!ok) return false;
            if (link) {
                CInstance::ms_ID2Instance.Insert(inst->i_id, inst);
                WorldLayers_AddInstance(this, inst);
            }
        }
    }
    return true;
}

void CRoom::DiscardInstances() {
    ClearInstances(false);
    ClearDeactiveInstances(false);
}
