// The asset tag built-ins over the tag store: assets named by name, typed
// reference or index with kind, tag lists as strings or arrays, the argument
// errors and the console reports of bad tag lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/assets/AssetTagFunctions.h"
#include "runtime/builtins/assets/TagFunctions.h"
#include "runtime/data/TagManager.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"

namespace {
namespace AssetTagFunctionsTestLocal {

using builtincall::Array;
using builtincall::Call;
using builtincall::Console;
using builtincall::ErrorOf;
using builtincall::Number;
using builtincall::Texts;

// Each test starts from two objects, o_door at 0 and o_key at 1, and six sprites from spr_a at 0
// to spr_f at 5. The tests name assets by these numbers as well as by name, so the order of both
// lists matters.
class AssetTags : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        LoadAssets({"o_door", "o_key"}, {}, {}, {});
        // The sprite table is started afresh before the names go in, so that spr_a lands at index
        // 0 and spr_f at index 5.
        Sprite_Init();
        for (const char* name : {"spr_a", "spr_b", "spr_c", "spr_d", "spr_e", "spr_f"}) Sprite_AddEmpty(name);
        // The tag store is emptied after the assets are in place, so no test sees tags added by
        // the one before.
        CTagManager::Clean();
        Tags_Link();
        m_console.emplace();
    }
    void TearDown() override {
        // The collector ends first, so the rest of the tear-down runs without it.
        m_console.reset();
        FINALIZE_TagManager();
        CTagManager::SetAssetNaming({});
        Sprite_Init();
        AssetTest::TearDown();
    }
    // The texts are copied out of the result before it is freed, so the returned list stays valid.
    // An asset without tags and an asset that is not found both come back as an empty list.
    std::vector<std::string> TagsOf(std::vector<RValue> args) {
        RValue r = Call(F_AssetGetTags, std::move(args));
        std::vector<std::string> t = Texts(r);
        FREE_RValue(&r);
        return t;
    }
    // Optional, so that collecting can start as the last step of SetUp and stop as the first step
    // of TearDown, rather than with the fixture's own lifetime.
    std::optional<builtincall::CollectedConsole> m_console;
};

TEST_F(AssetTags, AnAssetIsNamedByNameReferenceOrIndexWithItsKind) {
    // The number in the middle of the list is left out without failing the call: red and round are
    // stored and the answer is still 1.
    EXPECT_EQ(Number(F_AssetAddTags, {Str("spr_f"), Array({Str("red"), Num(3), Str("round")})}), 1);
    const std::vector<std::string> both = {"red", "round"};
    EXPECT_EQ(TagsOf({Str("spr_f")}), both);
    // The low digits of the tag give the kind and the second value the index, so 0x1000001 with 5
    // is sprite 5, which is spr_f.
    EXPECT_EQ(TagsOf({assetcall::Ref(0x1000001, 5)}), both);
    EXPECT_EQ(TagsOf({Num(5), Num(1)}), both);
    EXPECT_EQ(TagsOf({Str("spr_f"), Num(1)}), both);
    EXPECT_EQ(TagsOf({Num(5), Num(0)}), std::vector<std::string>{});  // object 5 is another asset
    EXPECT_EQ(TagsOf({Str("no_such_asset")}), std::vector<std::string>{});
    EXPECT_EQ(TagsOf({assetcall::Ref(0x2000001, 5)}), std::vector<std::string>{});  // not an asset reference
    // An unknown name is not an error for the adding call either; it answers 0.
    EXPECT_EQ(Number(F_AssetAddTags, {Str("no_such_asset"), Str("red")}), 0);
}

TEST_F(AssetTags, ArgumentErrorsNameTheBuiltin) {
    // Every row owns its argument values, because the loop below moves them into the call.
    struct Case {
        BuiltinFn f;
        std::vector<RValue> args;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back(
        {F_AssetGetTags, {Num(5)}, "asset_get_tags() - asset type argument is required for numeric asset indexes"});
    // A name already settles the kind, so the optional type is only compared with it. Kind 0 is
    // object and spr_a is a sprite, hence the mismatch.
    cases.push_back({F_AssetGetTags,
                     {Str("spr_a"), Num(0)},
                     "asset_get_tags() - asset 'spr_a' is a sprite, but optional asset type argument specified a "
                     "object"});
    cases.push_back({F_AssetGetTags, {}, "asset_get_tags() - wrong number of arguments"});
    cases.push_back({F_AssetClearTags, {Num(1), Num(1), Num(1)}, "asset_clear_tags() - wrong number of arguments"});
    cases.push_back({F_AssetAddTags, {Str("x")}, "asset_add_tags() - wrong number of arguments"});
    cases.push_back({F_AssetRemoveTags,
                     {Num(2), Str("x")},
                     "asset_remove_tags() - asset type argument is required for numeric asset indexes"});
    // The same mismatch the other way round, with the type as third argument because the tag list
    // comes second.
    cases.push_back({F_AssetHasTags,
                     {Str("o_key"), Str("x"), Num(1)},
                     "asset_has_tags() - asset 'o_key' is a object, but optional asset type argument specified a "
                     "sprite"});
    cases.push_back(
        {F_AssetHasAnyTag, {Num(1), Str("x"), Num(1), Num(1)}, "asset_has_any_tag() - wrong number of arguments"});
    cases.push_back({F_TagGetAssetIds, {Str("x")}, "tag_get_asset_ids() - wrong number of arguments"});
    cases.push_back({F_TagGetAssets, {Str("x"), Num(1)}, "tag_get_assets() - wrong number of arguments"});
    // The rows are bound by non-const reference so that their arguments can be moved out; each row
    // is good for one call.
    for (Case& c : cases) EXPECT_EQ(ErrorOf(c.f, std::move(c.args)), c.error);
    // Nothing was stored by the failed calls.
    EXPECT_EQ(TagsOf({Str("o_key")}), std::vector<std::string>{});
}

// With errors suppressed (the debugger's evaluation) a raise returns: each
// built-in must stop at its error, never read the tag list it was not given
// nor touch the store.
TEST_F(AssetTags, ARaiseEndsTheBuiltinWhileErrorsAreSuppressed) {
    struct Case {
        BuiltinFn f;
        std::vector<RValue> args;
    };
    std::vector<Case> cases;
    // These four need an asset and a tag list. With the asset alone, going on after the count
    // error would read a second argument that is not there.
    for (BuiltinFn f : {F_AssetAddTags, F_AssetRemoveTags, F_AssetHasTags, F_AssetHasAnyTag})
        cases.push_back({f, {Str("spr_a")}});
    cases.push_back({F_AssetGetTags, {}});
    cases.push_back({F_AssetClearTags, {}});
    cases.push_back({F_AssetAddTags, {Num(1), Str("red")}});                // an index without its kind
    cases.push_back({F_AssetAddTags, {Str("spr_a"), Str("red"), Num(0)}});  // a sprite called an object
    for (Case& c : cases) {
        bool raised = false;
        // The call comes back normally even after an error, so the raise is reported through the
        // flag and there is still a result to free.
        RValue r = builtincall::CallSuppressed(c.f, std::move(c.args), &raised);
        EXPECT_TRUE(raised);
        FREE_RValue(&r);
    }
    // A bad tag list would have been printed, so an empty console shows that no call got as far as
    // examining one.
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(TagsOf({Str("spr_a")}), std::vector<std::string>{});
    // Index 1 is spr_b, the sprite that the call with an index but no kind could have tagged had
    // it guessed one.
    EXPECT_EQ(TagsOf({Str("spr_b")}), std::vector<std::string>{});
}

TEST_F(AssetTags, BadTagListsArePrintedAndGiveTheInitialResult) {
    // A tag list of the wrong type is not raised as an error: the message goes to the console and
    // the call gives 0.
    EXPECT_EQ(Number(F_AssetAddTags, {Str("spr_a"), Num(7)}), 0);
    EXPECT_EQ(Console(), "asset_add_tags: parameter 2 should be string or array of strings\n");
    // The collected text grows from call to call, so it is cleared to let the next comparison see
    // one message.
    Console().clear();
    // This built-in answers with an array, so its result for a bad list is an array of length 0
    // and not the number 0.
    RValue ids = Call(F_TagGetAssetIds, {Num(1), Num(1)});
    EXPECT_EQ(Console(), "tag_get_asset_ids: parameter 1 should be string or array of strings\n");
    ASSERT_EQ(KIND_OF(&ids), uint32_t(KIND_ARRAY));
    EXPECT_EQ(ids.pRefArray->m_length, 0);
    FREE_RValue(&ids);
    Console().clear();
    // An empty array has the right type but holds no tag, and it gets a message of its own. Having
    // none of the tags to look for does not count as having them all.
    EXPECT_EQ(Number(F_AssetHasTags, {Str("spr_a"), Array({})}), 0);
    EXPECT_EQ(Console(), "asset_has_tags: array parameter 2 invalid\n");
    EXPECT_EQ(TagsOf({Str("spr_a")}), std::vector<std::string>{});
}

TEST_F(AssetTags, AllOrAnyOfTheTags) {
    Call(F_AssetAddTags, {Str("spr_b"), Str("red")});
    // Builds a new array value at each use, since each argument list is handed over to its call.
    auto both = [] { return Array({Str("red"), Str("blue")}); };
    // spr_b carries red but not blue, so the test for all tags gives 0 and the test for any tag
    // gives 1.
    EXPECT_EQ(Number(F_AssetHasTags, {Str("spr_b"), both()}), 0);
    EXPECT_EQ(Number(F_AssetHasAnyTag, {Str("spr_b"), both()}), 1);
    EXPECT_EQ(Number(F_AssetHasTags, {Str("spr_b"), Str("red")}), 1);
    EXPECT_EQ(Number(F_AssetRemoveTags, {Str("spr_b"), Str("red")}), 1);
    EXPECT_EQ(Number(F_AssetHasAnyTag, {Str("spr_b"), both()}), 0);
    // Index 1 with kind 1 is spr_b again, so the tags added by number are cleared by number and
    // then looked up by name.
    Call(F_AssetAddTags, {Num(1), both(), Num(1)});
    EXPECT_EQ(Number(F_AssetClearTags, {Num(1), Num(1)}), 1);
    EXPECT_EQ(TagsOf({Str("spr_b")}), std::vector<std::string>{});
}

TEST_F(AssetTags, FindingAssetsByTag) {
    Call(F_AssetAddTags, {Str("spr_c"), Str("loot")});
    Call(F_AssetAddTags, {Str("spr_e"), Array({Str("loot"), Str("rare")})});
    Call(F_AssetAddTags, {Str("o_key"), Str("loot")});
    // Kind 1 keeps the search to sprites: spr_c at 2 and spr_e at 4 are found, while o_key is left
    // out although it carries the same tag.
    RValue ids = Call(F_TagGetAssetIds, {Str("loot"), Num(1)});
    ASSERT_EQ(KIND_OF(&ids), uint32_t(KIND_ARRAY));
    std::vector<int> sprites;
    for (int32_t i = 0; i < ids.pRefArray->m_length; ++i) {
        const RValue& e = ids.pRefArray->m_items[i];
        // The elements are typed sprite references, not bare numbers, so they can be passed on
        // without a kind.
        EXPECT_EQ(assetcall::TagOf(e), 0x1000001u);
        sprites.push_back(assetcall::IndexOf(e));
    }
    FREE_RValue(&ids);
    // Sorted first, so the test does not depend on the order in which the store lists its assets.
    std::sort(sprites.begin(), sprites.end());
    EXPECT_EQ(sprites, (std::vector<int>{2, 4}));

    // This search takes no kind, so the object is found along with the two sprites, and the answer
    // holds names in place of references.
    RValue names = Call(F_TagGetAssets, {Array({Str("loot")})});
    std::vector<std::string> found = Texts(names);
    FREE_RValue(&names);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"o_key", "spr_c", "spr_e"}));
}

}  // namespace AssetTagFunctionsTestLocal
}  // namespace
