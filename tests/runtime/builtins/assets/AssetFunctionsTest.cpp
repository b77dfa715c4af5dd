// The asset lookup built-ins over objects, sprites, rooms, paths and scripts
// whose names overlap.
#include <string>
#include <vector>

#include "runtime/builtins/values/HandleFunctions.h"
#include "runtime/core/values/String.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/world/Path.h"
#include "tests/support/builtins/AssetCall.h"

namespace {

using namespace assetcall;

// The routine behind the script "sc_a". The tests only look the script up, so it returns the
// result untouched.
ZVRValue& Body(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

// Objects 0 "shared", 1 "__ZVInternalObject__dummy", 2 "o_b"; sprites 0
// "shared", 1 "spr_a"; rooms 0 "rm_a"; path 0; script "sc_a".
class AssetBuiltins : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        Builtin("@@array_get@@");
        // The script is registered with the prefix "ktl_Script_", while the tests ask for plain
        // "sc_a", so the lookup has to bridge the two forms.
        LoadAssets({"shared", "__ZVInternalObject__dummy", "o_b"}, {"rm_a"}, {}, {{"ktl_Script_sc_a", 0, Body}});
        Sprite_Add(new CSprite(), "shared");
        Sprite_Add(new CSprite(), "spr_a");
        Path_Init();
        // A path made this way gets a generated name, "__newpath0" for index 0, which the kind
        // test looks up.
        Path_Add();
    }
    void TearDown() override {
        // The paths belong to this fixture and are dropped before the base class takes down the
        // rest.
        Path_Quit();
        ResourceBuiltins::TearDown();
    }
};

TEST_F(AssetBuiltins, IndexOfANameOrReference) {
    // A name that is found gives a reference of kind and index, while an unknown name gives the
    // plain number -1.
    RValue r = Call("asset_get_index", {Str("shared")});
    ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(TagOf(r), 0x1000000u) << "an object before a sprite of the same name";
    EXPECT_EQ(IndexOf(r), 0);
    r = Call("asset_get_index", {Str("spr_a")});
    EXPECT_EQ(TagOf(r), 0x1000001u);
    EXPECT_EQ(IndexOf(r), 1);
    EXPECT_EQ(Number("asset_get_index", {Str("nothing_here")}), -1);
    EXPECT_EQ(Number("asset_get_index", {Ref(0x2000002u, 3)}), -1) << "a ds_map reference";
    // Passing a reference in turns it into a number: the kind is dropped and only index 1 comes
    // back.
    EXPECT_EQ(Number("asset_get_index", {Ref(0x1000001u, 1)}), 1) << "a sprite reference gives its plain index";
}

TEST_F(AssetBuiltins, KindOfANameOrReference) {
    // A built-in's own name: the family is registered here, so path_add exists.
    EXPECT_EQ(Number("asset_get_type", {Str("path_add")}), 5);
    EXPECT_EQ(Number("asset_get_type", {Str("shared")}), 0);
    EXPECT_EQ(Number("asset_get_type", {Str("spr_a")}), 1);
    EXPECT_EQ(Number("asset_get_type", {Str("rm_a")}), 3);
    EXPECT_EQ(Number("asset_get_type", {Str("__newpath0")}), 4);
    EXPECT_EQ(Number("asset_get_type", {Str("sc_a")}), 5);
    EXPECT_EQ(Number("asset_get_type", {Str("@@array_get@@")}), -1);
    // For a reference the kind is the low byte of the tag, here 0x0d = 13. The instance tag on the
    // next check ends in 1 like a sprite's, so the upper part has to be compared as well.
    EXPECT_EQ(Number("asset_get_type", {Ref(0x100000du, 4)}), 13) << "a tileset reference";
    EXPECT_EQ(Number("asset_get_type", {Ref(0x4000001u, 100001)}), -1) << "an instance reference";
    EXPECT_EQ(BuiltInScriptFind("@@array_get@@"), -1);
}

TEST_F(AssetBuiltins, IdsOfAKindAsReferences) {
    struct Case {
        int kind;
        std::vector<int32_t> ids;
    };
    // A known kind without assets and the numbers 99 and -1 that name no kind all give an empty
    // array and no error.
    const std::vector<Case> cases = {
        {0, {0, 2}},  // the internal object is left out
        {1, {0, 1}}, {3, {0}}, {4, {0}}, {12, {}}, {99, {}}, {-1, {}},
    };
    for (const Case& c : cases) {
        RValue r = Call("asset_get_ids", {Num(c.kind)});
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_ARRAY)) << c.kind;
        const RefDynamicArrayOfRValue* a = r.pRefArray;
        ASSERT_EQ(a->m_length, int32_t(c.ids.size())) << c.kind;
        // The array is allocated at its final size, with no spare room, even though the internal
        // object was skipped.
        EXPECT_EQ(a->m_capacity, a->m_length) << c.kind;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(KIND_OF(&a->m_items[i]), uint32_t(KIND_REF));
            // For kind 3, rooms, the tag is 0x1000003.
            EXPECT_EQ(TagOf(a->m_items[i]), 0x1000000u | uint32_t(c.kind));
            EXPECT_EQ(IndexOf(a->m_items[i]), c.ids[i]);
        }
        FREE_RValue(&r);
    }
}

TEST_F(AssetBuiltins, SpriteReferencesPrintWithTheirNames) {
    EXPECT_STREQ(ResourceGetName(1, eAssetType_Sprite), "spr_a");
    // Two sprites exist, so 2 is the first index past the end. It and a negative index give null
    // and not an empty string.
    EXPECT_EQ(ResourceGetName(2, eAssetType_Sprite), nullptr);
    EXPECT_EQ(ResourceGetName(-1, eAssetType_Sprite), nullptr);
}

// Particle system assets 0 "ps_sparks", 1 without a name and 2 "ps_rain".
TEST_F(AssetBuiltins, ParticleSystemAssetsAreFoundByNameListedAndNamed) {
    // The order of creation gives the indices 0 to 2. The middle system has hasName false, which
    // sets it apart from one with a name.
    for (const char* name : {"ps_sparks", "", "ps_rain"}) {
        CParticleSystem* ps = CParticleSystem::Create();
        ps->name = name;
        ps->hasName = *name != 0;
    }
    RValue r = Call("asset_get_index", {Str("ps_rain")});
    ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    EXPECT_EQ(TagOf(r), 0x100000bu);
    EXPECT_EQ(IndexOf(r), 2);
    EXPECT_EQ(Number("asset_get_type", {Str("ps_sparks")}), double(eAssetType_ParticleSystem));
    EXPECT_EQ(Number("asset_get_type", {Str("ps_none")}), -1.0);
    RValue ids = Call("asset_get_ids", {Num(eAssetType_ParticleSystem)});
    ASSERT_EQ(KIND_OF(&ids), uint32_t(KIND_ARRAY));
    // The list counts the system without a name too, although no name lookup can find it and its
    // name below is null.
    EXPECT_EQ(ids.pRefArray->m_length, 3);
    FREE_RValue(&ids);
    EXPECT_STREQ(ResourceGetName(0, eAssetType_ParticleSystem), "ps_sparks");
    EXPECT_EQ(ResourceGetName(1, eAssetType_ParticleSystem), nullptr);
    EXPECT_EQ(ResourceGetName(3, eAssetType_ParticleSystem), nullptr);
    // The fixture's TearDown does not remove particle systems, so the test that made them does.
    CParticleSystem::DeleteAll();
}

// Sequences 0 (no name), 1 "seq_walk" and 2 "motion"; curves 0 "curve_ease"
// and 1 "motion" (a sequence of that name is found first).
class SequenceAndCurveAssets : public AssetBuiltins {
protected:
    // The order of creation fixes the indices used below. The base set-up has to run first, since
    // handle_parse is added to the function table that it prepares.
    void SetUp() override {
        AssetBuiltins::SetUp();
        Function_Add("handle_parse", F_Handle, 1, false);
        g_SequenceManager.GetNewSequence();
        // The name is a heap copy made by ZVStrDup, so the sequence does not point at a literal.
        for (const char* name : {"seq_walk", "motion"}) g_SequenceManager.GetNewSequence()->m_pName = ZVStrDup(name);
        for (const char* name : {"curve_ease", "motion"}) g_AnimCurveManager.GetNewCurve()->SetName(name);
    }
    void TearDown() override {
        g_AnimCurveManager.Clean();
        g_SequenceManager.Clean();
        AssetBuiltins::TearDown();
    }
};

TEST_F(SequenceAndCurveAssets, AreFoundByNameListedAndNamedByReference) {
    struct Case {
        const char* name;
        uint32_t tag;
        int32_t index;
    };
    // "motion" exists as sequence 2 and as curve 1; the expected tag and index are those of the
    // sequence.
    for (const Case& c :
         {Case{"seq_walk", 0x1000009u, 1}, Case{"curve_ease", 0x100000au, 0}, Case{"motion", 0x1000009u, 2}}) {
        RValue r = Call("asset_get_index", {Str(c.name)});
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << c.name;
        EXPECT_EQ(TagOf(r), c.tag) << c.name;
        EXPECT_EQ(IndexOf(r), c.index) << c.name;
        EXPECT_EQ(Number("asset_get_type", {Str(c.name)}), double(c.tag & 0xFFu)) << c.name;
    }
    // Sequence 0 has no name but is listed, which makes three sequences against two curves.
    for (auto [kind, count] : {std::pair{9, 3}, {10, 2}}) {
        RValue r = Call("asset_get_ids", {Num(kind)});
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_ARRAY));
        EXPECT_EQ(r.pRefArray->m_length, count) << kind;
        FREE_RValue(&r);
    }
    // References of these kinds name what exists, read back from their text.
    EXPECT_STREQ(ResourceGetName(1, eAssetType_Sequence), "seq_walk");
    // Lookup by kind and index is not affected by the shared name: curve 1 is still "motion".
    EXPECT_STREQ(ResourceGetName(1, eAssetType_AnimCurve), "motion");
    EXPECT_EQ(ResourceGetName(3, eAssetType_Sequence), nullptr);
    // After the kind word comes a name or an index. Curve index 2 is past the end, and "seq_walk"
    // is a sequence and not a curve; both keep the curve tag and get index -1.
    for (const Case& c : {Case{"ref sequence seq_walk", 0x1000009u, 1}, Case{"ref animcurve curve_ease", 0x100000au, 0},
                          Case{"ref animcurve 1", 0x100000au, 1}, Case{"ref animcurve 2", 0x100000au, -1},
                          Case{"ref animcurve seq_walk", 0x100000au, -1}}) {
        RValue r = Call("handle_parse", {Str(c.name)});
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << c.name;
        EXPECT_EQ(TagOf(r), c.tag) << c.name;
        EXPECT_EQ(IndexOf(r), c.index) << c.name;
    }
}

}  // namespace
