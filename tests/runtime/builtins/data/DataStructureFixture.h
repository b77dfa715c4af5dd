// The fixture of the data-structure built-in tests: the family registered,
// every container table empty at the start and freed at the end, and the
// built-ins called by name as compiled code calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/data/containers/DsTables.h"
#include "tests/support/builtins/BuiltinCall.h"

// A reference to the container of the tag in the slot.
inline RValue DsRef(uint32_t tag, int32_t slot) { return Kind(KIND_REF, (int64_t(tag) << 32) | uint32_t(slot)); }

class DataStructureTest : public builtincall::WithFamilies<builtincall::BuiltinCallTest, InitDataStructuresFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        FreeAllDataStructures();
        // Every test starts with empty tables (used lengths 0).
        themaps.Reset();
        thelists.Reset();
        thestacks.Reset();
        thequeues.Reset();
        theprio.Reset();
        thegrids.Reset();
    }
    void TearDown() override {
        FreeAllDataStructures();
        WithFamilies::TearDown();
    }

    // The built-in registered under `name`, made the current one as the
    // interpreter makes it.
    static BuiltinFn Named(const char* name) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        g_pFunction = &the_functions[id];
        return the_functions[id].f_routine;
    }
    RValue Run(const char* name, std::vector<RValue> args) { return builtincall::Call(Named(name), std::move(args)); }
    double NumOf(const char* name, std::vector<RValue> args) {
        return builtincall::Number(Named(name), std::move(args));
    }
    std::string TextFrom(const char* name, std::vector<RValue> args) {
        return builtincall::TextOf(Named(name), std::move(args));
    }
    std::string Err(const char* name, std::vector<RValue> args) {
        return builtincall::ErrorOf(Named(name), std::move(args));
    }
    // Runs a built-in whose result is of no interest.
    void Do(const char* name, std::vector<RValue> args) {
        RValue r = Run(name, std::move(args));
        FREE_RValue(&r);
    }
    // A new container's reference, checked to be of the tag (the caller frees it).
    RValue Create(const char* name, uint32_t tag, std::vector<RValue> args = {}) {
        RValue r = Run(name, std::move(args));
        EXPECT_EQ(KIND_OF(&r), KIND_REF);
        EXPECT_EQ(uint32_t(uint64_t(r.v64) >> 32), tag);
        return r;
    }
    // A new container's slot, checked to be of the tag.
    int32_t NewSlot(const char* name, uint32_t tag, std::vector<RValue> args = {}) {
        return int32_t(uint32_t(Create(name, tag, std::move(args)).v64));
    }
};
