// The year view's fill makes one lane array for each of its 372 slots and
// stores them into the fill array as it goes. A collection taken inside
// that loop (at a new array, where a long call collects as it goes) moves
// the fill array, made before it, up a generation; every lane made after it
// is younger than the array holding it. A later collection of the youngest
// generation must still keep each lane: the window's year view marks the
// fill every frame it is shown, and a freed lane's memory is soon another
// allocation's (the crash the student's journey found while the preferences
// opened).
#include <gtest/gtest.h>

#include <unordered_set>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/values/Array.h"
#include "tests/app/yearview/YearScene.h"

namespace {

using namespace yearscene;

// Collections as a window takes them (the harness runs headless, where none
// is automatic), on a clock that stands still: no step ends for its budget,
// so each collection begun inside the fill ends there.
class WindowCollections {
public:
    WindowCollections() : m_doGC(g_fDoGC), m_clock(g_GCClock), m_pressure(g_GCPressureObjects) {
        g_fDoGC = true;
        g_GCClock = [] { return int64_t{0}; };
    }
    ~WindowCollections() {
        g_fDoGC = m_doGC;
        g_GCClock = m_clock;
        g_GCPressureObjects = m_pressure;
        GC_ResetPressure();
    }
    WindowCollections(const WindowCollections&) = delete;
    WindowCollections& operator=(const WindowCollections&) = delete;

private:
    bool m_doGC;
    GCClockFn m_clock;
    int32_t m_pressure;
};

// The records of every array alive: a lane's record must be one of them
// (a freed record is never read).
std::unordered_set<const RefDynamicArrayOfRValue*> LiveArrayRecords() {
    std::unordered_set<const RefDynamicArrayOfRValue*> records;
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s)
        if (const ZVObjectBase* o = g_slotObjects.m_pObjects[s]; o && o->m_kind == OBJECT_KIND_ARRAY)
            records.insert(static_cast<const GCArrayThing*>(o)->m_pArray);
    return records;
}

TEST(YearFillCollection, LanesMadeAfterACollectionInsideTheFillOutliveTheNextYoungCollection) {
    int lanes = -1, lost = -1, collectionsDuringFill = -1, generation = -1;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterYear(frames, Day(2035, 6, 15));
        const WindowCollections windowCollections;
        // The next collection is of generation 2 (one that moves the young
        // survivors up), taken at the first new array after some ninety
        // objects are made: a few dozen lanes into the loop.
        g_GenToCollect = 2;
        g_GenToCollectHint = -1;
        g_GCPressureCountdown = 90;
        const int32_t before = g_GCframe;
        RunFill();
        collectionsDuringFill = g_GCframe - before;
        const ZVRValue fill = Get(First(kYear), "calendar_fill");
        if (KIND_OF(&fill) == KIND_ARRAY && fill.pRefArray) generation = fill.pRefArray->m_holder->m_generation;
        // The frame's own step, of the youngest generation.
        DoGenerationalGC(0);
        const auto live = LiveArrayRecords();
        lanes = Length(fill);
        lost = 0;
        for (int k = 0; k < lanes; ++k) {
            const RValue& lane = fill.pRefArray->m_items[k];
            if (KIND_OF(&lane) != KIND_ARRAY || !live.contains(lane.pRefArray)) ++lost;
        }
    });
    ASSERT_GE(collectionsDuringFill, 1) << "a collection ran inside the fill";
    ASSERT_GE(generation, 1) << "the fill array was moved up by it";
    EXPECT_EQ(lanes, 372);
    EXPECT_EQ(lost, 0) << "lanes freed while the fill still holds them";
}

}  // namespace
