// Assets by name across the asset tables, their names by index and kind, and
// named constants that become asset references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/assets/CodeConstant.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/core/MadeValues.h"

namespace {

// Gives the script slots below a routine to hold. These tests look scripts up without running
// them, so it hands the result back untouched.
ZVRValue& Body(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

using madevalues::Ref;

// Objects, rooms, time lines, scripts and built-ins whose names overlap.
class AssetLookup : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        builtin_ = Builtin("asset_probe_fn");
        // Shares its name with a script loaded below, so that the two compete in the lookup.
        shadowedBuiltin_ = Builtin("sc_shadow");
        // The id is not kept, because the tests expect this internal name never to be found.
        Builtin("@@asset_probe@@");
        LoadAssets({"o_player", "shared"}, {"rm_start", "shared", "rm_only", "rm_script"}, {"tl_a", "tl_script"},
                   {{"ktl_Script_sc_plain", 0, Body},
                    {"tl_script", 0, Body},
                    {"ktl_Script_sc_shadow", 0, Body},
                    {"rm_script", 0, Body}});
    }
    int builtin_ = -1;
    int shadowedBuiltin_ = -1;
};

TEST_F(AssetLookup, TheFirstKindInTheLookupOrderWins) {
    struct Case {
        const char* name;
        int index;
        eAssetType kind;
    };
    const std::vector<Case> cases = {
        {"o_player", 0, eAssetType_Object},
        {"shared", 1, eAssetType_Object},  // an object before a room
        {"rm_start", 0, eAssetType_Room},
        {"rm_only", 2, eAssetType_Room},
        {"tl_a", 0, eAssetType_Timeline},
        {"tl_script", 1, eAssetType_Timeline},  // a time line before a script
        {"sc_plain", 100000, eAssetType_Script},
        {"ktl_Script_sc_plain", 100000, eAssetType_Script},
        {"sc_shadow", 100002, eAssetType_Script},  // a script before a built-in
        {"rm_script", 100003, eAssetType_Script},  // a script before a room
        {"asset_probe_fn", builtin_, eAssetType_Script},
    };
    for (const Case& c : cases) {
        // Starts at a kind that no row expects, so a lookup that forgot to set the kind would be
        // noticed.
        eAssetType kind = eAssetType_Tilemap;
        // The rows pin down the order: objects come before rooms, time lines before scripts, and
        // scripts before both rooms and built-ins. A script is found with or without its
        // ktl_Script_ prefix.
        EXPECT_EQ(ResourceGetTypeIndex(c.name, kind), c.index) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    // Confirms that the built-in sc_shadow was really registered; otherwise the script would have
    // won without a rival.
    EXPECT_NE(shadowedBuiltin_, -1);
}

TEST_F(AssetLookup, UnknownAndInternalNamesFindNothingAndLeaveTheKind) {
    // The third name is registered but internal, so it counts as unknown. The last differs from
    // o_player in case alone, which shows that case matters.
    for (const char* name : {"missing", "", "@@asset_probe@@", "O_PLAYER"}) {
        eAssetType kind = eAssetType_Tilemap;
        EXPECT_EQ(ResourceGetTypeIndex(name, kind), -1) << name;
        EXPECT_EQ(kind, eAssetType_Tilemap) << name;
    }
    eAssetType kind = eAssetType_Tilemap;
    // The cast selects the overload that takes a name, since a bare nullptr would also fit the one
    // that takes a value.
    EXPECT_EQ(ResourceGetTypeIndex(static_cast<const char*>(nullptr), kind), -1);
    EXPECT_EQ(BuiltInScriptFind("@@asset_probe@@"), -1);
    EXPECT_EQ(BuiltInScriptFind("asset_probe_fn"), builtin_);
}

TEST_F(AssetLookup, NamesByIndexAndKind) {
    struct Case {
        int index;
        eAssetType kind;
        const char* name;  // null: none
    };
    // Scripts are named without their prefix, and ids below 100000 of the script kind name
    // built-ins. 99999 is thus past the built-ins and still short of the scripts, while 100009 is
    // past the four script slots.
    const std::vector<Case> cases = {
        {0, eAssetType_Object, "o_player"},   {-1, eAssetType_Object, nullptr},
        {9, eAssetType_Object, nullptr},      {2, eAssetType_Room, "rm_only"},
        {7, eAssetType_Room, nullptr},        {1, eAssetType_Timeline, "tl_script"},
        {5, eAssetType_Timeline, nullptr},    {100000, eAssetType_Script, "sc_plain"},
        {100009, eAssetType_Script, nullptr}, {builtin_, eAssetType_Script, "asset_probe_fn"},
        {99999, eAssetType_Script, nullptr},  {0, eAssetType_Sprite, nullptr},
        {0, eAssetType_Tilemap, nullptr},     {-1, eAssetType_Sprite, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = ResourceGetName(c.index, c.kind);
        if (c.name)
            EXPECT_STREQ(got, c.name) << c.index << " kind " << c.kind;
        else
            EXPECT_EQ(got, nullptr) << c.index << " kind " << c.kind;
    }
}

TEST_F(AssetLookup, AssetReferencesGiveTheirIndexAndKind) {
    eAssetType kind = eAssetType_Object;
    // The tag's low digits are the kind, 3 for a room, and the second value is the index.
    const RValue room = Ref(0x1000003, 2);
    EXPECT_EQ(ResourceGetTypeIndex(&room, kind), 2);
    EXPECT_EQ(kind, eAssetType_Room);
    // The first and third have a different upper part in the tag, and the second has the asset
    // form with a kind number, 14, that is not accepted. All three give -1.
    for (const RValue& v : {Ref(0x2000002, 4), Ref(0x100000E, 1), Ref(0x4000001, 100001)}) {
        // Set again for each value, so that a kind changed by one lookup cannot hide behind the
        // next.
        kind = eAssetType_Object;
        EXPECT_EQ(ResourceGetTypeIndex(&v, kind), -1);
        EXPECT_EQ(kind, eAssetType_Object);
    }
    // A bare number does not say what kind of asset it means, so it is refused even where its
    // value could be an index.
    RValue number;
    number.val = 3;
    number.flags = 0;
    number.kind = KIND_NUMBER;
    EXPECT_EQ(ResourceGetTypeIndex(&number, kind), -1);
}

TEST_F(AssetLookup, KindNames) {
    EXPECT_STREQ(ResourceGetTypeName(0), "object");
    EXPECT_STREQ(ResourceGetTypeName(5), "script");
    EXPECT_STREQ(ResourceGetTypeName(10), "animation curve");
    // The numbering has a gap at 12, and values past either end get the same answer rather than a
    // null.
    EXPECT_STREQ(ResourceGetTypeName(12), "unknown");
    EXPECT_STREQ(ResourceGetTypeName(13), "tile set");
    EXPECT_STREQ(ResourceGetTypeName(20), "unknown");
    EXPECT_STREQ(ResourceGetTypeName(-1), "unknown");
}

TEST_F(AssetLookup, AnAssetNameAsAConstantIsATypedReference) {
    struct Case {
        const char* name;
        uint32_t tag;
        int32_t id;
    };
    // Constants follow the same lookup order, so shared becomes object 1 and not room 1. Built-ins
    // carry the script kind.
    for (const Case& c : {Case{"shared", 0x1000000, 1}, Case{"rm_only", 0x1000003, 2}, Case{"tl_a", 0x1000007, 0},
                          Case{"sc_plain", 0x1000005, 100000}, Case{"asset_probe_fn", 0x1000005, builtin_}}) {
        RValue v;
        SET_UNDEFINED(&v);
        EXPECT_TRUE(Code_Constant_Find(c.name, &v)) << c.name;
        ASSERT_EQ(KIND_OF(&v), uint32_t(KIND_REF)) << c.name;
        // The tag fills the upper 32 bits and the index the lower 32, so rm_only is
        // 0x0100000300000002.
        EXPECT_EQ(uint32_t(uint64_t(v.v64) >> 32), c.tag) << c.name;
        EXPECT_EQ(int32_t(uint32_t(v.v64)), c.id) << c.name;
    }
    RValue v;
    SET_UNDEFINED(&v);
    // A failed search still writes to the value: the undefined set above becomes the number -1, so
    // callers must go by the returned flag.
    EXPECT_FALSE(Code_Constant_Find("not_an_asset", &v));
    EXPECT_EQ(KIND_OF(&v), uint32_t(KIND_NUMBER));
    EXPECT_EQ(v.val, -1.0);
    EXPECT_TRUE(Code_Constant_Prepare());
}

}  // namespace
