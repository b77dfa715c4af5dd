// Shared set-up of the collector tests: a clean collector with a global root
// and container, objects made the way the runtime makes them, stores through
// the context stack and the write barrier, and a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

namespace gctest {

// Microseconds of the fake clock; every read advances it by `tick`.
extern int64_t g_now;
extern int64_t g_tick;
int64_t FakeClock();

// Puts the collector back to its start state: every object deleted, a
// 128-slot table, empty generations, default switches.
void ResetCollector();

// A plain struct (kind 0) made by the object base's Alloc.
ZVObjectBase* NewStruct();
// A struct value, an array value of a new array, and an undefined value.
RValue StructValue(ZVObjectBase* obj);
RValue NewArrayValue();
RValue Undefined();
RValue Number(double d);

// Stores through the normal paths: the container on the context stack, then
// assignment into its variable `id` (or array element `index`).
void Store(ZVObjectBase* container, int id, const RValue& value);
void StoreObj(ZVObjectBase* container, int id, ZVObjectBase* value);
void Clear(ZVObjectBase* container, int id);
void StoreElement(RValue* array, int index, const RValue& value);

// True while the object is in the slot table (it is never dereferenced).
bool Alive(const ZVObjectBase* obj);

// Runs collections of generation g to the end (forced: one uninterrupted step).
void Collect(int g);
// Runs one collection of generation 0 in steps under the collector's own
// budget; returns each step's time.
std::vector<int64_t> CollectInSteps();
// One collection of generation 1 run to its end under a budget it never
// reaches, and the reclaim of the collector thread's batch.
void CollectGenerationOne();

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Generation 4 global object registered as a container root, with the
    // global container hung on it, as the binding makes them.
    ZVObjectBase* global = nullptr;
};

}  // namespace gctest
