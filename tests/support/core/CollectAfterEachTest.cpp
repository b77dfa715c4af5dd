// After every test of a core test program, a full collection frees the
// collectable objects the test left unreachable (structs it made and dropped,
// the structs of the exceptions it raised), as the running game's collector
// would. The leak checker of the sanitizer builds then sees only real leaks.
#include "tests/support/core/CollectAfterEachTest.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/values/Array.h"

bool g_collectAfterEachTest = true;

namespace {

bool InTable(const ZVObjectBase* obj) {
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s)
        if (g_slotObjects.m_pObjects[s] == obj) return true;
    return false;
}

class CollectAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (!g_collectAfterEachTest) return;
        // What the runtime keeps for the rest of a run it hands to the global
        // container; a game's binding makes one, and so does this fixture
        // when the test program has none.
        if (!g_pGCObjectContainer) g_pGCObjectContainer = new GCObjectContainer();
        m_before.assign(g_slotObjects.m_pObjects, g_slotObjects.m_pObjects + g_slotObjects.m_capacity);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        // A test that stopped in the middle of a collection keeps its marks.
        if (!g_collectAfterEachTest || g_GCstate != 0) return;
        // Roots: the global object and container, and whatever the program
        // held before the test began (made by its environment).
        std::vector<ZVObjectBase*> kept;
        for (size_t s = 0; s < m_before.size() && s < size_t(g_slotObjects.m_capacity); ++s)
            if (m_before[s] && g_slotObjects.m_pObjects[s] == m_before[s]) kept.push_back(m_before[s]);
        if (g_pGlobal) kept.push_back(g_pGlobal);
        if (g_pGCObjectContainer && InTable(g_pGCObjectContainer)) kept.push_back(g_pGCObjectContainer);
        CGCGeneration& oldest = g_GCGens[GC_NUM_GENERATIONS - 1];
        std::vector<ZVObjectBase*> added;
        for (ZVObjectBase* o : kept)
            if (!oldest.IsRoot(o)) {
                oldest.InsertRoot(o);
                added.push_back(o);
            }
        const bool collecting = g_fGarbageCollection;
        g_fGarbageCollection = true;
        IncrementalMarkAndSweep();
        g_fGarbageCollection = collecting;
        for (ZVObjectBase* o : added) oldest.RemoveRoot(o);
    }

    std::vector<ZVObjectBase*> m_before;
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CollectAfterEachTest);
    return true;
}();

}  // namespace
