// The variable map's insert and backward-shift delete against a reference
// map, with the table's own invariants checked after every change.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/values/RValue.h"

namespace {

RValue* FakeCell(uintptr_t n) { return reinterpret_cast<RValue*>((n + 1) * 16); }

// Every occupied entry is reachable from its home without crossing an empty
// entry, and the count matches the occupied entries.
void ExpectConsistent(const StructVarsMap& m) {
    int32_t occupied = 0;
    for (int32_t i = 0; i < m.m_curSize; ++i) {
        const StructVarsMap::Element& e = m.m_elements[i];
        if (e.hash == 0) continue;
        ++occupied;
        const uint32_t home = uint32_t(e.hash) & m.m_curMask;
        for (uint32_t j = home; j != uint32_t(i); j = (j + 1) & m.m_curMask)
            ASSERT_NE(m.m_elements[j].hash, 0) << "gap before entry of id " << e.k;
    }
    ASSERT_EQ(occupied, m.m_numUsed);
}

TEST(StructVarsMap, RandomInsertsDeletesAndLookupsMatchAReferenceMap) {
    StructVarsMap m;
    std::unordered_map<int, RValue*> reference;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> ids(0, 400);
    std::uniform_int_distribution<int> op(0, 2);
    for (int step = 0; step < 100000; ++step) {
        const int id = 100000 + ids(random);
        switch (op(random)) {
            case 0: {
                RValue* cell = FakeCell(uintptr_t(step));
                m.Insert(id, cell);
                reference[id] = cell;
                break;
            }
            case 1: {
                const bool removed = m.DeleteCheckKey(id);
                ASSERT_EQ(removed, reference.erase(id) == 1) << "step " << step;
                ASSERT_EQ(m.m_numUsed, int32_t(reference.size())) << "step " << step;
                break;
            }
            default: {
                auto it = reference.find(id);
                ASSERT_EQ(m.Find(id), it == reference.end() ? nullptr : it->second) << "step " << step;
            }
        }
        if (step % 997 == 0) ExpectConsistent(m);
    }
    ExpectConsistent(m);
    for (const auto& [id, cell] : reference) EXPECT_EQ(m.Find(id), cell);
}

TEST(StructVarsMap, DeletingFromAClusterKeepsTheRestFindable) {
    StructVarsMap m;
    // Ids whose homes collide in an 8-entry table: (id + 1) & 7 equal.
    const int ids[] = {7, 15, 23, 31};
    for (int i = 0; i < 4; ++i) m.Insert(ids[i], FakeCell(uintptr_t(i)));
    ASSERT_EQ(m.m_curSize, 8);
    EXPECT_TRUE(m.DeleteCheckKey(15));
    EXPECT_FALSE(m.DeleteCheckKey(15));
    EXPECT_EQ(m.m_numUsed, 3);
    EXPECT_EQ(m.Find(7), FakeCell(0));
    EXPECT_EQ(m.Find(23), FakeCell(2));
    EXPECT_EQ(m.Find(31), FakeCell(3));
    EXPECT_EQ(m.Find(15), nullptr);
    ExpectConsistent(m);
    // An id never stored, probing through the cluster.
    EXPECT_FALSE(m.DeleteCheckKey(39));
    EXPECT_EQ(m.m_numUsed, 3);
}

// Spare cells ride in empty entries. Whatever the inserts and deletes, no
// cell is both a spare and a variable, no two entries share a cell, and no
// cell is dropped while an empty entry could hold it.
TEST(StructVarsMap, SpareCellsAreNeitherLostNorSharedThroughInsertsGrowthAndDeletes) {
    StructVarsMap m;
    std::mt19937 random(777);
    std::uniform_int_distribution<int> ids(0, 40);
    std::uniform_int_distribution<int> op(0, 2);
    std::set<int> present;
    int32_t held = StructVarsMap::kOwnCells;  // cells the map should hold, as variables or spares
    const auto spares = [&m] {
        int32_t n = 0;
        for (int32_t i = 0; i < m.m_curSize; ++i) n += m.m_elements[i].hash == 0 && m.m_elements[i].v ? 1 : 0;
        return n;
    };
    for (int step = 0; step < 20000; ++step) {
        const int id = ids(random);
        if (op(random) != 0) {
            if (present.count(id)) continue;
            RValue* cell = m.TakeSpare();
            if (!cell) {
                cell = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, true));
                ++held;
            }
            m.Insert(id, cell);
            present.insert(id);
        } else {
            RValue* cell = m.Find(id);
            if (!cell) continue;
            ASSERT_TRUE(m.DeleteCheckKey(id));
            present.erase(id);
            const bool room = spares() < m.m_curSize - m.m_numUsed;
            m.KeepSpare(cell);
            if (!room) --held;
        }
        std::set<RValue*> seen;
        int32_t count = 0;
        for (int32_t i = 0; i < m.m_curSize; ++i) {
            RValue* v = m.m_elements[i].v;
            if (!v) continue;
            ++count;
            ASSERT_TRUE(seen.insert(v).second) << "a cell held twice at step " << step;
        }
        ASSERT_EQ(count, held) << "step " << step;
        ASSERT_EQ(m.m_numUsed, int32_t(present.size()));
        for (int p : present) ASSERT_NE(m.Find(p), nullptr) << "id " << p << " at step " << step;
        if (step % 97 == 0) ExpectConsistent(m);
    }
    // The map frees its spares; the variables' cells are the owner's.
    for (int p : present)
        if (!m.OwnsCell(m.Find(p))) MemoryManager::Free(m.Find(p));
}

TEST(StructVarsMap, AnInsertIntoTheEntryOfASpareMovesTheSpare) {
    StructVarsMap m;
    auto* spare = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, true));
    m.KeepSpare(spare);  // the first empty entry: entry 0, the home of id 7
    ASSERT_EQ(m.m_elements[0].v, spare);
    m.Insert(7, FakeCell(1));
    EXPECT_EQ(m.Find(7), FakeCell(1));
    // The spare moved on; beside it the map holds only its own cells.
    int found = 0;
    int own = 0;
    while (RValue* cell = m.TakeSpare()) {
        found += cell == spare ? 1 : 0;
        own += m.OwnsCell(cell) ? 1 : 0;
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(own, StructVarsMap::kOwnCells);
    MemoryManager::Free(spare);
}

// The ids of a map in the order its entries hold them, the order every
// listing of a struct's members follows.
std::vector<int> EntryOrder(const StructVarsMap& m) {
    std::vector<int> order;
    for (int32_t i = 0; i < m.m_curSize; ++i)
        if (m.m_elements[i].hash != 0) order.push_back(m.m_elements[i].k);
    return order;
}

// FindOrAdd places each id where Insert would, through collisions, chains
// displaced by the new id and growth past the first table, and a repeated
// id finds the cell it already has.
TEST(StructVarsMap, FindOrAddLaysEntriesOutAsInsertDoes) {
    const std::vector<std::vector<int>> cases = {
        {0, 1, 2},
        {7, 15, 23, 31},              // one home in the first table
        {6, 7, 15, 5, 14},            // a new id displacing residents
        {3, 3, 4, 3, 4},              // repeated names
        {0, 8, 16, 1, 9, 17, 2, 10},  // growth with clusters
        {100, 37, 2, 5, 99, 64, 31, 17, 8, 250, 251, 1000, 3, 12, 44},
    };
    for (const std::vector<int>& ids : cases) {
        StructVarsMap byInsert;
        StructVarsMap byFindOrAdd;
        std::vector<RValue*> cells;
        uintptr_t next = 0;
        for (int id : ids) {
            if (!byInsert.Find(id)) byInsert.Insert(id, FakeCell(next++));
            RValue* before = byFindOrAdd.Find(id);
            RValue* cell = byFindOrAdd.FindOrAdd(id, KIND_UNSET);
            if (before) {
                EXPECT_EQ(cell, before) << "a repeated id got a new cell";
            } else {
                EXPECT_EQ(KIND_OF(cell), uint32_t(KIND_UNSET));
                EXPECT_EQ(cell->v64, 0);
                cells.push_back(cell);
            }
            EXPECT_EQ(byFindOrAdd.Find(id), cell);
        }
        EXPECT_EQ(EntryOrder(byFindOrAdd), EntryOrder(byInsert)) << "case of " << ids.size() << " ids";
        EXPECT_EQ(byFindOrAdd.m_curSize, byInsert.m_curSize);
        EXPECT_EQ(byFindOrAdd.m_numUsed, byInsert.m_numUsed);
        ExpectConsistent(byFindOrAdd);
        for (RValue* cell : cells)
            if (!byFindOrAdd.OwnsCell(cell)) MemoryManager::Free(cell);
    }
}

// A new entry takes the spare its own entry held first, then any other, and
// only then a fresh cell; no spare is lost or handed out twice. A new map's
// own cells wait in entries 4-7.
TEST(StructVarsMap, FindOrAddReusesSparesBeforeMakingCells) {
    StructVarsMap m;
    auto* a = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, true));
    auto* b = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, true));
    a->kind = KIND_NUMBER;
    a->val = 5.0;
    m.KeepSpare(a);  // entry 0
    m.KeepSpare(b);  // entry 1, the home of id 0
    EXPECT_EQ(m.FindOrAdd(0, KIND_UNDEFINED), b);
    EXPECT_EQ(m.FindOrAdd(1, KIND_UNDEFINED), a);  // home entry 2 holds none: the first spare, entry 0's
    EXPECT_EQ(KIND_OF(a), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(a->v64, 0);
    // Ids 3-6 are at home in entries 4-7: each takes the own cell there.
    for (int id = 3; id <= 6; ++id) {
        RValue* cell = m.FindOrAdd(id, KIND_UNSET);
        EXPECT_EQ(cell, &m.m_cells[id - 3]);
        EXPECT_EQ(KIND_OF(cell), uint32_t(KIND_UNSET));
    }
    EXPECT_EQ(m.TakeSpare(), nullptr);
    RValue* fresh = m.FindOrAdd(20, KIND_UNDEFINED);
    EXPECT_FALSE(m.OwnsCell(fresh));
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(m.Find(20), fresh);
    for (RValue* cell : {a, b, fresh}) MemoryManager::Free(cell);
}

// Random adds through FindOrAdd and deletes with the cell kept as a spare,
// through growth: every present id is found, and no cell is held twice.
TEST(StructVarsMap, FindOrAddAndDeletesKeepEveryCellOnce) {
    StructVarsMap m;
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> ids(0, 60);
    std::uniform_int_distribution<int> op(0, 2);
    std::set<int> present;
    for (int step = 0; step < 20000; ++step) {
        const int id = ids(random);
        if (op(random) != 0) {
            RValue* cell = m.FindOrAdd(id, KIND_UNSET);
            ASSERT_EQ(m.Find(id), cell);
            present.insert(id);
        } else {
            RValue* cell = m.Find(id);
            if (!cell) continue;
            ASSERT_TRUE(m.DeleteCheckKey(id));
            present.erase(id);
            m.KeepSpare(cell);
        }
        std::set<RValue*> seen;
        for (int32_t i = 0; i < m.m_curSize; ++i) {
            RValue* v = m.m_elements[i].v;
            if (!v) continue;
            ASSERT_TRUE(seen.insert(v).second) << "a cell held twice at step " << step;
        }
        ASSERT_EQ(m.m_numUsed, int32_t(present.size()));
        if (step % 97 == 0) ExpectConsistent(m);
    }
    for (int p : present)
        if (!m.OwnsCell(m.Find(p))) MemoryManager::Free(m.Find(p));
}

// A walk over the table that stopped at some entry may go on from there only
// while the map's move count is unchanged: then every variable lies where it
// lay or further on, with the same cell, so none can have moved behind a
// walk wherever it stopped. Random inserts (new ids and replaced cells) and
// deletes of ids scattered over the table's homes, so that chains form,
// removals shift entries back and insertions displace them round the end.
TEST(StructVarsMap, AVariableMovesBehindAWalkOnlyWhenTheMoveCountChanges) {
    StructVarsMap m;
    std::mt19937 random(777);
    std::uniform_int_distribution<int> ids(0, 300);
    std::uniform_int_distribution<int> op(0, 3);
    int counted = 0;
    for (int step = 0; step < 50000; ++step) {
        const uint32_t before = m.GetMoves();
        std::unordered_map<int, std::pair<int32_t, RValue*>> was;
        for (int32_t i = 0; i < m.m_curSize; ++i)
            if (m.m_elements[i].hash != 0) was[m.m_elements[i].k] = {i, m.m_elements[i].v};
        const int id = 5000 + ids(random) * 1237 % 4096;
        switch (op(random)) {
            case 0:
            case 1:
                m.Insert(id, FakeCell(uintptr_t(id)));
                break;
            case 2:
                m.Insert(id, FakeCell(uintptr_t(step) + 100000));
                break;
            default:
                m.DeleteCheckKey(id);
        }
        if (m.GetMoves() != before) {
            ++counted;
            continue;
        }
        for (int32_t i = 0; i < m.m_curSize; ++i) {
            const StructVarsMap::Element& e = m.m_elements[i];
            const auto it = was.find(e.k);
            if (e.hash == 0 || it == was.end()) continue;
            ASSERT_GE(i, it->second.first) << "id " << e.k << " moved back, step " << step;
            ASSERT_EQ(e.v, it->second.second) << "id " << e.k << " changed its cell, step " << step;
        }
    }
    // Both kinds of step were seen: moves counted, and many without.
    EXPECT_GT(counted, 1000);
    EXPECT_GT(50000 - counted, 10000);
}

}  // namespace
