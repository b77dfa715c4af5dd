// The native interface to maps, lists and buffers: what it stores is what the
// built-ins read back, and bad handles raise the built-ins' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/DataStructureFunctions.h"
#include "runtime/builtins/DsNativeInterface.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/run/startup/Options.h"

namespace {

RValue N(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}
// The string made here has to be released; Call does that for values passed as its arguments.
RValue S(const char* text) {
    RValue v{};
    ZVCreateString(&v, text);
    return v;
}

// Gives each test fresh variable tables and frees whatever maps and lists it made, so the tests
// themselves need not destroy them.
class NativeInterface : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        g_fNoErrorWindow = true;
        Code_Variable_Init(0, 4, 0);
    }
    void TearDown() override {
        FreeAllDataStructures();
        Code_Variable_Reset();
        g_fNoErrorWindow = false;
    }
    // Runs a built-in directly, without self or other instances. The arguments are used up: they
    // are freed after the call, so a handle is wrapped anew each time. The result belongs to the
    // caller, who must free it if it is a string.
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
    // Too large for 32 bits, so a narrowing on the way in or out would show.
    dsMapAddInt64(m, "big", int64_t(1) << 40);
    dsMapAddString(m, "k", "second");  // a present key keeps its value
    RValue k = Call(F_DsMapFindValue, {N(m), S("k")});
    EXPECT_STREQ(RValueStringText(&k), "v");
    FREE_RValue(&k);
    RValue i = Call(F_DsMapFindValue, {N(m), S("i")});
    EXPECT_EQ(i.val, 7);
    RValue big = Call(F_DsMapFindValue, {N(m), S("big")});
    // The value comes back with its own kind, not turned into a double.
    EXPECT_EQ(KIND_OF(&big), KIND_INT64);
    EXPECT_EQ(big.v64, int64_t(1) << 40);
    dsMapClear(m);
    // Clearing empties the map but keeps its handle valid.
    EXPECT_EQ(Call(F_DsMapSize, {N(m)}).val, 0);
}

TEST_F(NativeInterface, ListsAppendMarkAndRead) {
    const int l = dsListCreate();
    const int m = dsMapCreate();
    dsListAddInt(l, 5);
    dsListAddString(l, "text");
    dsListAddMap(l, m);
    EXPECT_EQ(dsListGetSize(l), 3);
    // Only the entry added through dsListAddMap carries the map mark. Its value is still the plain
    // map number, as the read two lines down shows.
    EXPECT_EQ(Call(F_DsListIsMap, {N(l), N(2)}).val, 1);
    EXPECT_EQ(Call(F_DsListIsMap, {N(l), N(0)}).val, 0);
    EXPECT_EQ(Call(F_DsListFindValue, {N(l), N(2)}).val, m);
    // A number is not converted to text: asking for its string gives null. A position past the end
    // reads as 0.
    EXPECT_EQ(dsListGetValueString(l, 0), nullptr);
    EXPECT_STREQ(dsListGetValueString(l, 1), "text");
    EXPECT_EQ(dsListGetValueDouble(l, 0), 5);
    EXPECT_EQ(dsListGetValueDouble(l, 9), 0);
    dsListClear(l);
    EXPECT_EQ(dsListGetSize(l), 0);
}

TEST_F(NativeInterface, BadListSlotRaisesAndGivesZero) {
    // The error arrives as an exception. Should the call return instead, the test fails whatever
    // the value.
    try {
        EXPECT_EQ(dsListGetSize(-1), 0);
        ADD_FAILURE() << "no error raised";
    } catch (const ZVKTLException& e) {
        // Searched for as a part, since the message may carry more text around it.
        EXPECT_NE(e.message().find("Data structure with index does not exist."), std::string::npos) << e.message();
    }
}

TEST_F(NativeInterface, BufferContentsAndResizeOnlyForGrowBuffers) {
    const int fixed = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    const int grow = CreateBuffer(16, eBuffer_Format_Grow, 1);
    int size = -1;
    // Without a place for the contents, the call still reports the size.
    EXPECT_TRUE(bufferGetContents(fixed, nullptr, &size));
    EXPECT_EQ(size, 16);
    // Back to -1, so a write to the size by the failing call would be seen.
    size = -1;
    EXPECT_FALSE(bufferGetContents(99999, nullptr, &size));
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(bufferResize(fixed, 64));
    EXPECT_EQ(GetIBuffer(fixed)->Size(), 16);
    EXPECT_TRUE(bufferResize(grow, 64));
    EXPECT_EQ(GetIBuffer(grow)->Size(), 64);
    // Unlike the list functions, the buffer functions answer a bad handle with false and raise
    // nothing.
    EXPECT_FALSE(bufferResize(-3, 64));
}

}  // namespace
