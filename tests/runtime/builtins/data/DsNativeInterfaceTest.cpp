// The native interface to maps, lists and buffers: what it stores is what the
// built-ins read back, and bad handles raise the built-ins' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/data/DsNativeInterface.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/run/startup/Options.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

RValue N(double d) { return Num(d); }
RValue S(const char* text) { return Str(text); }

class NativeInterface : public ::testing::Test {
protected:
    void SetUp() override { StartScriptCallState(); }
    void TearDown() override {
        FreeAllDataStructures();
        StopScriptCallState();
    }
    static RValue Call(BuiltinFn fn, std::vector<RValue> args) {
        RValue r{};
        r.kind = KIND_UNDEFINED;
        fn(r, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) FREE_RValue(&a);
        return r;
    }
};

TEST_F(NativeInterface, MapValuesReadBackThroughTheBuiltins) {
    const int m = dsMapCreate();
    ASSERT_GE(m, 0);
    dsMapAddString(m, "k", "v");
    dsMapAddInt(m, "i", 7);
    dsMapAddInt64(m, "big", int64_t(1) << 40);
    dsMapAddString(m, "k", "second");  // a present key keeps its value
    RValue k = Call(F_DsMapFindValue, {N(m), S("k")});
    EXPECT_STREQ(RValueStringText(&k), "v");
    FREE_RValue(&k);
    RValue i = Call(F_DsMapFindValue, {N(m), S("i")});
    EXPECT_EQ(i.val, 7);
    RValue big = Call(F_DsMapFindValue, {N(m), S("big")});
    EXPECT_EQ(KIND_OF(&big), KIND_INT64);
    EXPECT_EQ(big.v64, int64_t(1) << 40);
    dsMapClear(m);
    EXPECT_EQ(Call(F_DsMapSize, {N(m)}).val, 0);
}

TEST_F(NativeInterface, ListsAppendMarkAndRead) {
    const int l = dsListCreate();
    const int m = dsMapCreate();
    dsListAddInt(l, 5);
    dsListAddString(l, "text");
    dsListAddMap(l, m);
    EXPECT_EQ(dsListGetSize(l), 3);
    EXPECT_EQ(Call(F_DsListIsMap, {N(l), N(2)}).val, 1);
    EXPECT_EQ(Call(F_DsListIsMap, {N(l), N(0)}).val, 0);
    EXPECT_EQ(Call(F_DsListFindValue, {N(l), N(2)}).val, m);
    EXPECT_EQ(dsListGetValueString(l, 0), nullptr);
    EXPECT_STREQ(dsListGetValueString(l, 1), "text");
    EXPECT_EQ(dsListGetValueDouble(l, 0), 5);
    EXPECT_EQ(dsListGetValueDouble(l, 9), 0);
    dsListClear(l);
    EXPECT_EQ(dsListGetSize(l), 0);
}

TEST_F(NativeInterface, BadListSlotRaisesAndGivesZero) {
    try {
        EXPECT_EQ(dsListGetSize(-1), 0);
        ADD_FAILURE() << "no error raised";
    } catch (const ZVKTLException& e) {
        EXPECT_NE(e.message().find("Data structure with index does not exist."), std::string::npos) << e.message();
    }
}

TEST_F(NativeInterface, BufferContentsAndResizeOnlyForGrowBuffers) {
    const int fixed = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    const int grow = CreateBuffer(16, eBuffer_Format_Grow, 1);
    int size = -1;
    EXPECT_TRUE(bufferGetContents(fixed, nullptr, &size));
    EXPECT_EQ(size, 16);
    size = -1;
    EXPECT_FALSE(bufferGetContents(99999, nullptr, &size));
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(bufferResize(fixed, 64));
    EXPECT_EQ(GetIBuffer(fixed)->Size(), 16);
    EXPECT_TRUE(bufferResize(grow, 64));
    EXPECT_EQ(GetIBuffer(grow)->Size(), 64);
    EXPECT_FALSE(bufferResize(-3, 64));
}

// A native library reaches maps, lists and buffers through the interface
// table's slots; what it stores there is what the built-ins read back.
TEST_F(NativeInterface, InterfaceSlotsReachMapsListsAndBuffers) {
    DsNativeInterface_Link();
    void* const* e = Extension_RunnerInterface().entries;
    for (int slot : {47, 48, 49, 50, 53, 56, 57, 58, 59, 60, 66}) EXPECT_NE(e[slot], nullptr) << slot;
    const auto createMap = reinterpret_cast<int (*)(int, ...)>(e[47]);
    const auto addNumber = reinterpret_cast<bool (*)(int, const char*, double)>(e[48]);
    const auto addText = reinterpret_cast<bool (*)(int, const char*, const char*)>(e[49]);
    const auto addInt64 = reinterpret_cast<bool (*)(int, const char*, long long)>(e[50]);
    const auto createBuffer = reinterpret_cast<int (*)(int, int, int)>(e[53]);
    const auto listCreate = reinterpret_cast<int (*)()>(e[56]);
    const auto mapAddList = reinterpret_cast<void (*)(int, const char*, int)>(e[57]);
    const auto listAddMap = reinterpret_cast<void (*)(int, int)>(e[58]);
    const auto mapClear = reinterpret_cast<void (*)(int)>(e[59]);
    const auto listClear = reinterpret_cast<void (*)(int)>(e[60]);
    const auto listAddInt64 = reinterpret_cast<void (*)(int, long long)>(e[66]);

    const int m = createMap(2, "a", 1.5, static_cast<const char*>(nullptr), "b", 0.0, "text");
    EXPECT_EQ(Call(F_DsMapFindValue, {N(m), S("a")}).val, 1.5);
    RValue b = Call(F_DsMapFindValue, {N(m), S("b")});
    EXPECT_STREQ(RValueStringText(&b), "text");
    FREE_RValue(&b);
    EXPECT_TRUE(addNumber(m, "n", 2.5));
    EXPECT_TRUE(addText(m, "t", "v"));
    EXPECT_TRUE(addInt64(m, "big", 1LL << 40));
    RValue big = Call(F_DsMapFindValue, {N(m), S("big")});
    EXPECT_EQ(KIND_OF(&big), KIND_INT64);
    EXPECT_EQ(big.v64, 1LL << 40);

    const int l = listCreate();
    const int inner = dsMapCreate();
    listAddInt64(l, 5);
    listAddMap(l, inner);
    EXPECT_EQ(Call(F_DsListIsMap, {N(l), N(1)}).val, 1);
    mapAddList(m, "list", l);
    EXPECT_EQ(Call(F_DsMapIsList, {N(m), S("list")}).val, 1);
    listClear(l);
    EXPECT_EQ(dsListGetSize(l), 0);
    mapClear(m);
    EXPECT_EQ(Call(F_DsMapSize, {N(m)}).val, 0);

    const int buffer = createBuffer(8, eBuffer_Format_Grow, 1);
    ASSERT_NE(GetIBuffer(buffer), nullptr);
    EXPECT_EQ(GetIBuffer(buffer)->Size(), 8);
    FreeIBuffer(buffer);
}

}  // namespace
