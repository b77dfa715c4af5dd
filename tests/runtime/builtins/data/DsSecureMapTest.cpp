// Secure maps: a map with nested containers round-trips through a file and
// through a buffer; a changed header, another device, a short or missing text
// load as the slot -1 reference without a message.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/builtins/data/BufferFunctions.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/data/DsSecureMap.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/run/startup/Options.h"
#include "tests/support/builtins/BuiltinFileArea.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace DsSecureMapTestLocal {

using madevalues::Ref;

uint8_t g_mac = 0x10;
std::vector<NetInterface> Interfaces() {
    NetInterface n;
    n.name = "eth0";
    n.hasAddress = true;
    for (int i = 0; i < 6; ++i) n.address[i] = uint8_t(g_mac + i);
    return {n};
}

class SecureMaps : public BuiltinFileArea {
protected:
    void SetUp() override {
        BuiltinFileArea::SetUp();
        g_mac = 0x10;
        Platform_SetNetInterfaceSource(Interfaces);
    }
    void TearDown() override {
        Platform_SetNetInterfaceSource(nullptr);
        FreeAllDataStructures();
        BuiltinFileArea::TearDown();
    }
    static RValue Call(BuiltinFn fn, std::vector<RValue> args) { return Run(fn, std::move(args)); }
    static int Slot(const RValue& r) { return KIND_OF(&r) == KIND_REF ? int32_t(uint32_t(r.v64)) : int(r.val); }
    static std::string Find(int map, const std::string& key) {
        RValue r = Call(F_DsMapFindValue, {Ref(DS_TAG_MAP, map), Str(key)});
        std::string out = KIND_OF(&r) == KIND_STRING ? RValueStringText(&r) : std::to_string(r.val);
        FREE_RValue(&r);
        return out;
    }
    // A map {"name": "Ada", "n": 3, "inner": {"k": "v"}, "items": ["x"]}.
    static int Sample() {
        const int map = Slot(Call(F_DsMapCreate, {}));
        Call(F_DsMapAdd, {Ref(DS_TAG_MAP, map), Str("name"), Str("Ada")});
        Call(F_DsMapAdd, {Ref(DS_TAG_MAP, map), Str("n"), Num(3)});
        const int inner = Slot(Call(F_DsMapCreate, {}));
        Call(F_DsMapAdd, {Ref(DS_TAG_MAP, inner), Str("k"), Str("v")});
        Call(F_DsMapAddMap, {Ref(DS_TAG_MAP, map), Str("inner"), Ref(DS_TAG_MAP, inner)});
        const int list = Slot(Call(F_DsListCreate, {}));
        Call(F_DsListAdd, {Ref(DS_TAG_LIST, list), Str("x")});
        Call(F_DsMapAddList, {Ref(DS_TAG_MAP, map), Str("items"), Ref(DS_TAG_LIST, list)});
        return map;
    }
    void ExpectSample(int loaded, int original) {
        ASSERT_GE(loaded, 0);
        EXPECT_NE(loaded, original);
        EXPECT_EQ(Find(loaded, "name"), "Ada");
        EXPECT_EQ(std::stod(Find(loaded, "n")), 3);
        RValue inner = Call(F_DsMapFindValue, {Ref(DS_TAG_MAP, loaded), Str("inner")});
        EXPECT_EQ(Find(Slot(inner), "k"), "v");
        RValue list = Call(F_DsMapFindValue, {Ref(DS_TAG_MAP, loaded), Str("items")});
        RValue x = Call(F_DsListFindValue, {Ref(DS_TAG_LIST, Slot(list)), Num(0)});
        EXPECT_STREQ(RValueStringText(&x), "x");
        FREE_RValue(&x);
    }
    std::string SavedText(const std::string& name) {
        std::ifstream in(LoadSave::_GetSaveFileName(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SecureMaps, FileRoundTripRebuildsNestedContainers) {
    const int map = Sample();
    RValue r = Call(F_DsMapSecureSave, {Ref(DS_TAG_MAP, map), Str("secure.dat")});
    EXPECT_EQ(r.val, 0);
    const std::string text = SavedText("secure.dat");
    ASSERT_GT(text.size(), 80u);
    for (size_t i = 0; i < 80; ++i) EXPECT_TRUE(std::isxdigit(uint8_t(text[i])) && !std::isupper(uint8_t(text[i])));
    // The payload is the map's JSON, never the identifier or its digest.
    EXPECT_EQ(text.find(UDID_UDID()), std::string::npos);
    ExpectSample(Slot(Call(F_DsMapSecureLoad, {Str("secure.dat")})), map);
    EXPECT_EQ(s_output(), "");
}

TEST_F(SecureMaps, ChangedShortMissingOrForeignTextsLoadAsNoMap) {
    Call(F_DsMapSecureSave, {Ref(DS_TAG_MAP, Sample()), Str("secure.dat")});
    const std::string good = SavedText("secure.dat");
    std::string changed = good;
    changed[5] = changed[5] == '0' ? '1' : '0';
    ASSERT_TRUE(LoadSave::WriteFile("changed.dat", changed.data(), changed.size()));
    ASSERT_TRUE(LoadSave::WriteFile("short.dat", good.data(), 79));
    ASSERT_TRUE(LoadSave::WriteFile("header.dat", good.data(), 80));
    for (const char* name : {"changed.dat", "short.dat", "header.dat", "missing.dat"}) {
        RValue r = Call(F_DsMapSecureLoad, {Str(name)});
        EXPECT_EQ(KIND_OF(&r), KIND_REF) << name;
        EXPECT_EQ(uint32_t(r.v64 >> 32), DS_TAG_MAP) << name;
        EXPECT_EQ(Slot(r), -1) << name;
    }
    g_mac = 0x40;  // another device
    EXPECT_EQ(Slot(Call(F_DsMapSecureLoad, {Str("secure.dat")})), -1);
    g_mac = 0x10;
    EXPECT_GE(Slot(Call(F_DsMapSecureLoad, {Str("secure.dat")})), 0);
    // Another salt is another product's header.
    const std::string salt = DsSecure_HeaderSalt();
    DsSecure_SetHeaderSalt("other product");
    EXPECT_EQ(Slot(Call(F_DsMapSecureLoad, {Str("secure.dat")})), -1);
    DsSecure_SetHeaderSalt(salt);
    EXPECT_EQ(s_output(), "");
}

TEST_F(SecureMaps, EmptyMapSavesAsAnEmptyObject) {
    Call(F_DsMapSecureSave, {Ref(DS_TAG_MAP, Slot(Call(F_DsMapCreate, {}))), Str("empty.dat")});
    const int loaded = Slot(Call(F_DsMapSecureLoad, {Str("empty.dat")}));
    ASSERT_GE(loaded, 0);
    RValue size = Call(F_DsMapSize, {Ref(DS_TAG_MAP, loaded)});
    EXPECT_EQ(size.val, 0);
}

TEST_F(SecureMaps, BufferRoundTripReadsFromThePosition) {
    const int map = Sample();
    RValue b = Call(F_BUFFER_Create, {Num(16), Num(eBuffer_Format_Grow), Num(1)});
    const int buffer = Slot(b);
    IBuffer* ib = GetIBuffer(buffer);
    ASSERT_NE(ib, nullptr);
    const uint8_t lead[] = {'L', 'E', 'A', 'D'};
    ib->Write(lead, 1, 4);  // bytes ahead of the map's text
    Call(F_DsMapSecureSaveBuffer, {Ref(DS_TAG_MAP, map), Ref(REFTAG_BUFFER, buffer)});
    ib->Seek(4);
    ExpectSample(Slot(Call(F_DsMapSecureLoadBuffer, {Ref(REFTAG_BUFFER, buffer)})), map);
    EXPECT_EQ(Slot(Call(F_DsMapSecureLoadBuffer, {Ref(REFTAG_BUFFER, 9999)})), -1);
    EXPECT_EQ(s_output(), "");
}

}  // namespace DsSecureMapTestLocal
}  // namespace
