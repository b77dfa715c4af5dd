// The table of running particle systems: a direct table for the engine's
// ids and a table sorted by id for the room data's, with the last record
// found there kept for the next lookup of the same id.
#include <algorithm>

#include "runtime/core/support/Console.h"
#include "runtime/effects/ParticleSystems.h"

namespace {

// Looks up running particle systems by id in two tables that own their records. Ids below
// PARTICLE_ID_ROOM_MIN index the direct table, where GetNext fills free slots; higher ids are
// given by the caller to Insert and found by binary search. Get remembers its last hit in the
// sorted table, so whatever deletes records must also forget that pointer. At numbers the direct
// slots first and the sorted records after them, so a position can change whenever a system is
// made or removed.
std::vector<RParticleSystem*> g_direct;  // index = id; null slots are free ids
std::vector<RParticleSystem*> g_sorted;  // ascending by id, no gaps
// A figure kept beside the vector, not the vector's own capacity: changing it reallocates nothing.
size_t g_sortedCapacity = RParticleSystemManager::kInitialCapacity;
RParticleSystem* g_lastHit = nullptr;
uint64_t g_lastHitCount = 0;

// The first position whose id is not below the id.
size_t LowerBound(int32_t id) {
    // Ids before low are below the wanted one and ids from high on are not. When all are below,
    // the result is the table's size, so callers test for that before reading.
    size_t low = 0, high = g_sorted.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (g_sorted[mid]->id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

RParticleSystem* RParticleSystemManager::Get(int32_t id) {
    if (id < 0) return nullptr;
    if (id < PARTICLE_ID_ROOM_MIN) return size_t(id) < g_direct.size() ? g_direct[size_t(id)] : nullptr;
    if (g_lastHit && g_lastHit->id == id) {
        ++g_lastHitCount;
        return g_lastHit;
    }
    RParticleSystem* record = nullptr;
    // Only a hit is remembered, so a failed lookup does not hide a system inserted later under the
    // same id.
    if (Find(id, &record)) g_lastHit = record;
    return record;
}

RParticleSystem* RParticleSystemManager::GetNext() {
    // Takes the lowest free slot, so the id of a removed system is given out again.
    size_t slot = 0;
    while (slot < g_direct.size() && g_direct[slot]) ++slot;
    // Keeps the direct table out of the room range; otherwise Get would search the sorted table
    // for an engine id.
    if (slot >= size_t(PARTICLE_ID_ROOM_MIN)) {
        dbg_csol.Output("Particle system not created: every engine id below %d is in use\n", PARTICLE_ID_ROOM_MIN);
        return nullptr;
    }
    if (slot == g_direct.size()) g_direct.push_back(nullptr);
    auto* s = new RParticleSystem();
    s->id = int32_t(slot);
    g_direct[slot] = s;
    return s;
}

RParticleSystem* RParticleSystemManager::Insert(int32_t id) {
    if (id < PARTICLE_ID_ROOM_MIN) {
        dbg_csol.Output("Particle system id %d is below the room range: not created\n", id);
        return nullptr;
    }
    RParticleSystem* existing = nullptr;
    if (Find(id, &existing)) {
        // A damaged room must not end the game: the first system stays.
        dbg_csol.Output("Particle system %d already exists: the room's second one is not made\n", id);
        return existing;
    }
    if (g_sorted.size() == g_sortedCapacity) g_sortedCapacity *= 2;
    auto* s = new RParticleSystem();
    s->id = id;
    // Inserting at the lower bound keeps the ascending order that the binary search relies on.
    g_sorted.insert(g_sorted.begin() + std::ptrdiff_t(LowerBound(id)), s);
    return s;
}

bool RParticleSystemManager::Find(int32_t id, RParticleSystem** record, size_t* position) {
    if (id < PARTICLE_ID_ROOM_MIN) return false;
    const size_t at = LowerBound(id);
    if (at == g_sorted.size() || g_sorted[at]->id != id) return false;
    if (record) *record = g_sorted[at];
    if (position) *position = at;
    return true;
}

void RParticleSystemManager::Remove(int32_t id) {
    if (id < 0) return;
    if (id < PARTICLE_ID_ROOM_MIN) {
        if (size_t(id) < g_direct.size()) {
            delete g_direct[size_t(id)];
            g_direct[size_t(id)] = nullptr;
        }
        return;
    }
    size_t at = 0;
    RParticleSystem* record = nullptr;
    if (!Find(id, &record, &at)) return;
    // Forgotten before the delete, because Get reads the id of the remembered record and would
    // touch freed memory.
    if (g_lastHit == record) g_lastHit = nullptr;
    delete record;
    g_sorted.erase(g_sorted.begin() + std::ptrdiff_t(at));
    // Halved only at a quarter full, so adding and removing around one size does not flip it back
    // and forth: 32 drops to 16 when 8 records remain.
    if (!g_sorted.empty() && g_sorted.size() <= g_sortedCapacity / 4) g_sortedCapacity /= 2;
}

void RParticleSystemManager::RemoveAll() {
    for (RParticleSystem* s : g_direct) delete s;
    for (RParticleSystem* s : g_sorted) delete s;
    g_direct.clear();
    g_direct.shrink_to_fit();
    g_sorted.clear();
    g_sortedCapacity = kInitialCapacity;
    g_lastHit = nullptr;
}

// Counts positions for walking with At, including free direct slots; CountParticleSystems gives
// the number of live systems.
int32_t RParticleSystemManager::Count() { return int32_t(g_direct.size() + g_sorted.size()); }

RParticleSystem* RParticleSystemManager::At(int32_t position) {
    if (position < 0) return nullptr;
    if (size_t(position) < g_direct.size()) return g_direct[size_t(position)];
    const size_t sorted = size_t(position) - g_direct.size();
    return sorted < g_sorted.size() ? g_sorted[sorted] : nullptr;
}

// Never set below the number of records already held.
void RParticleSystemManager::Resize(size_t capacity) { g_sortedCapacity = std::max(capacity, g_sorted.size()); }

size_t RParticleSystemManager::SortedCapacity() { return g_sortedCapacity; }
size_t RParticleSystemManager::SortedCount() { return g_sorted.size(); }
uint64_t RParticleSystemManager::LastHitCount() { return g_lastHitCount; }

int32_t ParticleSystem_Number() { return RParticleSystemManager::Count(); }

bool ParticleSystem_Exists(int32_t id) { return RParticleSystemManager::Get(id) != nullptr; }

int32_t CountParticleSystems(int32_t* highest, int32_t* slots) {
    const int32_t total = RParticleSystemManager::Count();
    // The highest value is a position as At takes it, not an id, and stays -1 when no system is
    // live.
    int32_t live = 0, top = -1;
    for (int32_t i = 0; i < total; ++i)
        if (RParticleSystemManager::At(i)) {
            ++live;
            top = i;
        }
    if (highest) *highest = top;
    if (slots) *slots = total;
    return live;
}
