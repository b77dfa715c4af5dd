// Saving and loading the managed instances of a rollback game.
#include "runtime/rollback/ManagedInstances.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/support/FrameClock.h"
#include "runtime/data/Buffer.h"
#include "runtime/layers/Layer.h"
#include "runtime/rollback/InstanceDeserializing.h"
#include "runtime/rollback/InstanceSerializing.h"
#include "runtime/rollback/StateFormat.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace Rollback {

namespace {

// Managed, neither removed nor marked for removal.
constexpr uint32_t kManagedStateMask = INSTANCE_MANAGED | INSTANCE_MARKED | INSTANCE_REMOVED;

bool IsLiveManaged(const CInstance* inst) { return (inst->m_InstFlags & kManagedStateMask) == INSTANCE_MANAGED; }

// The saved ids of an id list, bounded by the list's size.
std::vector<int> ReadIdList(const uint8_t* list, int size) {
    std::vector<int> ids;
    if (!list || size < 4) return ids;
    int32_t n = 0;
    std::memcpy(&n, list, 4);
    if (n <= 0) return ids;
    n = std::min<int32_t>(n, (size - 4) / 4);
    ids.resize(size_t(n));
    std::memcpy(ids.data(), list + 4, size_t(n) * 4);
    return ids;
}

// Destroys an instance the loaded state does not know: its Clean Up event
// runs, its Destroy event does not, and rollback does not defer it.
void DestroyUnknown(CInstance* inst) {
    Perform_Event(inst, inst, EVENT_CLEANUP, 0);
    if ((inst->m_InstFlags & INSTANCE_MARKED) && CInstance::ms_provisionallyDeadCount > 0)
        --CInstance::ms_provisionallyDeadCount;
    inst->m_InstFlags |= INSTANCE_REMOVED;
    ++CInstance::ms_markedCount;
    g_ActiveListDirty = true;
    g_DeactiveListDirty = true;
}

// Takes a new instance made for a damaged record out of the room again.
void Discard(CInstance* inst) {
    inst->m_InstFlags |= INSTANCE_REMOVED;
    ++CInstance::ms_markedCount;
    g_ActiveListDirty = true;
}

}  // namespace

std::vector<CInstance*> CollectManagedInstances() {
    std::vector<CInstance*> kept;
    if (!Run_Room) return kept;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
        if (IsLiveManaged(i)) kept.push_back(i);
    return kept;
}

bool SaveManagedInstances(IBuffer* buffer, uint8_t** idList, int* idListSize, int* instanceCount) {
    const std::vector<CInstance*> kept = CollectManagedInstances();
    const int32_t count = int32_t(kept.size());
    const int size = 4 * count + 4;
    auto* list = new uint8_t[size_t(size)];
    std::memcpy(list, &count, 4);
    for (int32_t i = 0; i < count; ++i) std::memcpy(list + 4 + 4 * i, &kept[size_t(i)]->i_id, 4);
    if (idList)
        *idList = list;
    else
        delete[] list;
    if (idListSize) *idListSize = size;
    if (instanceCount) *instanceCount = count;

    InstanceSerializingContext context(kept);
    StateWriter(buffer).S32(count);
    bool ok = true;
    for (CInstance* inst : kept)
        if (!(ok = context.SerializeInstance(buffer, inst))) break;
    return ok;
}

CInstance* ResurrectManagedInstance(IBuffer* buffer, InstanceDeserializingContext& context) {
    if (!Run_Room) return nullptr;
    CInstance* inst = Run_Room->AddInstance(0.0f, 0.0f, g_DummyObjectIndex);
    if (!inst) return nullptr;
    if (!context.DeserializeInstance(buffer, inst, true)) {
        Discard(inst);
        return nullptr;
    }
    return inst;
}

void RestoreInstanceLayer(CInstance* inst) {
    if (!Run_Room || inst->i_layerid == -1) return;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, inst->i_layerid);
    if (!layer) return;
    const int actual = CLayerManager::GetLayerIDForInstance(Run_Room, inst->i_id);
    if (actual == inst->i_layerid) return;
    inst->i_layerid = actual;
    CLayerManager::AddInstanceToLayer(Run_Room, layer, inst, 0);
}

bool LoadManagedInstances(IBuffer* buffer, const uint8_t* idList, int idListSize) {
    const std::vector<int> savedIds = ReadIdList(idList, idListSize);
    const std::unordered_set<int> saved(savedIds.begin(), savedIds.end());
    std::unordered_map<int, CInstance*> live;
    const int64_t frame = GetCurrentRollbackFrame();
    if (Run_Room) {
        for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) {
            // An instance already removed only waits for the room to take it
            // out: it is never taken back, and a saved one is made anew.
            if (!(i->m_InstFlags & INSTANCE_MANAGED) || (i->m_InstFlags & INSTANCE_REMOVED)) continue;
            if (saved.count(i->i_id)) {
                live.emplace(i->i_id, i);
            } else if ((i->m_InstFlags & INSTANCE_MARKED) && i->i_deathframe <= frame) {
                // Already dead at the loaded frame: the room removes it in time.
                continue;
            } else {
                DestroyUnknown(i);
            }
        }
    }

    InstanceDeserializingContext context(savedIds);
    int32_t count = 0;
    // Every record takes far more than 8 bytes; a count the bytes left
    // cannot hold is damage.
    if (!context.ReadCount(buffer, 8, count)) return false;
    if (!idList) {
        for (int32_t n = 0; n < count; ++n)
            if (!ResurrectManagedInstance(buffer, context)) return false;
    } else {
        for (int id : savedIds) {
            auto it = live.find(id);
            if (it == live.end()) {
                if (!ResurrectManagedInstance(buffer, context)) return false;
                continue;
            }
            if (!context.DeserializeInstance(buffer, it->second, false)) return false;
            RestoreInstanceLayer(it->second);
        }
    }
    context.PerformPostfix();
    return !context.Damaged();
}

bool DeserializeInstances(IBuffer* buffer, std::vector<CInstance*>& out) {
    InstanceDeserializingContext context({});
    int32_t count = 0;
    if (!context.ReadCount(buffer, 8, count)) return false;
    for (int32_t n = 0; n < count; ++n) {
        CInstance* inst = CInstance::Alloc(0.0f, 0.0f, 0, g_DummyObjectIndex, false);
        out.push_back(inst);
        if (!context.DeserializeInstance(buffer, inst, true)) return false;
    }
    return true;
}

}  // namespace Rollback
