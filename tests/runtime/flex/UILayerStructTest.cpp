// Leaves in their struct form: built from element structs (defaults,
// required keys, anchor names, references, keys nobody reads) and described
// as structs that build the same leaf again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerStructForm.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "tests/runtime/flex/UILayerFixture.h"
#include "tests/support/core/MadeValues.h"

namespace {

using namespace kt::uilayer;

RValue Num(double d) { return madevalues::Number(d); }
using madevalues::Bool;
using madevalues::Ref;
using madevalues::Text;

// Builds a struct from key and value pairs. Each value is released once it has been added, leaving
// the struct with its own hold on it, so values passed in are used up and must not be used again
// by the caller.
ZVObjectBase* Struct(std::vector<std::pair<const char*, RValue>> members) {
    ZVObjectBase* s = NewStruct();
    for (auto& [key, value] : members) {
        s->Add(key, value, 0);
        FREE_RValue(&value);
    }
    return s;
}

// Gives each test one sprite, one font and one object to refer to, and owns the panels that Build
// makes until the test is over.
class UILayerStructs : public UILayerTest {
protected:
    void SetUp() override {
        UILayerTest::SetUp();
        m_sprite = AddSprite(32, 32);
        m_font = Font_Add(new CFontKT(), "fnt_ui");
        // The single object gets index 0, which is the index the tests use in their object
        // references.
        Load({Obj("ob_ui")});
    }
    void TearDown() override {
        // Panels go first, while the font and the fixture's other resources that their leaves
        // refer to still exist.
        for (UILayerFlexPanel* p : m_panels) delete p;
        m_panels.clear();
        Font_Delete(m_font);
        UILayerTest::TearDown();
    }
    // A panel built from these element structs (a failed build raises).
    UILayerFlexPanel& Build(std::vector<ZVObjectBase*> elements) {
        // The panel's constructor takes a script array, so the element structs are wrapped in one,
        // in the order given.
        RValue list{};
        list.kind = KIND_ARRAY;
        list.pRefArray = ARRAY_RefAlloc();
        for (size_t i = 0; i < elements.size(); ++i) {
            RValue item{};
            item.kind = KIND_STRUCT;
            item.pObj = elements[i];
            SET_RValue_Array(&list, &item, nullptr, int32_t(i));
        }
        YGNode* node = FLEXPANEL_Create_Node(nullptr);
        // If the constructor raises, push_back is not reached, so m_panels holds only panels that
        // were fully built.
        m_panels.push_back(new UILayerFlexPanel(node, list.pRefArray, false));
        // The array is let go as soon as the panel exists, so the leaves must have taken what they
        // need from the structs by then.
        FREE_RValue(&list);
        // The vector stores pointers, so this reference stays good when a later Build makes the
        // vector grow. The round trip test relies on that with two panels at once.
        return *m_panels.back();
    }
    // Returns the message of the error that the build raised, or an empty string when it went
    // through, which then fails against any expected message.
    std::string ErrorOf(std::vector<ZVObjectBase*> elements) {
        try {
            Build(std::move(elements));
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return "";
    }
    int m_sprite = -1;
    int m_font = -1;
    std::vector<UILayerFlexPanel*> m_panels;
};

TEST_F(UILayerStructs, MissingKeysTakeTheirKindsDefaults) {
    UILayerFlexPanel& panel =
        Build({Struct({{"type", Text("Sprite")}, {"spriteIndex", Ref(kSpriteRefTag, m_sprite)}}),
               Struct({{"type", Text("Instance")}, {"instanceObjectIndex", Ref(kObjectRefTag, 0)}})});
    ASSERT_EQ(panel.elements().size(), 2u);
    // The cast to a reference throws if the leaf is of another kind, so the element's type is
    // checked along with its values.
    const auto& s = dynamic_cast<const UILayerSpriteGraphic&>(*panel.elements()[0]).params();
    EXPECT_EQ(s.spriteIndex, m_sprite);
    EXPECT_EQ(s.xscale, 1);
    EXPECT_EQ(s.yscale, 1);
    EXPECT_EQ(s.colour, 0xFFFFFFFFu);
    EXPECT_EQ(s.imageSpeed, 1);
    EXPECT_EQ(s.imageIndex, 0);
    // Anchor 0 is the one described by the name "TopLeft".
    EXPECT_EQ(s.flex.anchor, 0);
    EXPECT_TRUE(s.flex.visible);
    EXPECT_EQ(s.name, nullptr);
    const auto& i = dynamic_cast<const UILayerInstance&>(*panel.elements()[1]).params();
    // The two kinds have different defaults: a sprite starts at image 0 with colour 0xFFFFFFFF, an
    // instance at image 1 with colour 0.
    EXPECT_EQ(i.imageIndex, 1);
    EXPECT_EQ(i.colour, 0u);
    EXPECT_EQ(i.instanceId, -1);
    EXPECT_EQ(i.creationCode, -1);
    EXPECT_EQ(i.preCreateCode, -1);
    EXPECT_EQ(i.variables, nullptr);
}

TEST_F(UILayerStructs, EachMistakeRaisesItsMessage) {
    // Puts the two required keys in front of the extra ones, which gives a sprite that is valid by
    // itself. The error can then come only from the key a case adds.
    auto sprite = [&](std::vector<std::pair<const char*, RValue>> more) {
        more.insert(more.begin(), {"spriteIndex", Ref(kSpriteRefTag, m_sprite)});
        more.insert(more.begin(), {"type", Text("Sprite")});
        return Struct(std::move(more));
    };
    struct Case {
        const char* what;
        std::function<ZVObjectBase*()> element;
        std::string message;
    };
    // Elements are made by functions so that each struct is created only when its case runs.
    const Case cases[] = {
        {"anchor in lower case",
         [&] {
             return sprite({{"flexAnchor", Text("middlecentre")}});
         },
         "Invalid enum constant 'middlecentre' in flexpanel struct"},
        {"anchor as a number",
         [&] {
             // 4 is the very value that "MiddleCentre" turns into, but an anchor is accepted only
             // by name.
             return sprite({{"flexAnchor", Num(4)}});
         },
         "Invalid enum constant '4' in flexpanel struct"},
        {"a key no leaf reads",
         [&] {
             return sprite({{"fontSize", Num(3)}});
         },
         "Unknown property 'fontSize' in flexpanel element data"},
        {"another kind's key",
         [&] {
             // An Instance element may carry this key, as the build after the loop shows; on a
             // sprite it counts as unknown.
             return sprite({{"instanceId", Num(3)}});
         },
         "Unknown property 'instanceId' in flexpanel element data"},
        {"type in another case",
         [&] {
             return Struct({{"type", Text("sprite")}});
         },
         "Unknown layer element type 'sprite' in flexpanel element data"},
        {"no type",
         [&] {
             return Struct({{"spriteIndex", Num(0)}});
         },
         "Required key 'type' missing in flexpanel struct"},
        {"text without text",
         [&] {
             return Struct({{"type", Text("Text")}, {"textFontIndex", Ref(kFontRefTag, m_font)}});
         },
         "Required key 'textText' missing in flexpanel struct"},
        {"a sprite that is not there",
         [&] {
             // Only one sprite exists, so index 9 is out of range and the message gives 1 as the
             // maximum.
             return Struct({{"type", Text("Sprite")}, {"spriteIndex", Ref(kSpriteRefTag, 9)}});
         },
         "Unknown Function argument 1 invalid reference to (sprite) - requested 9 max is 1"},
        {"an object that is not there",
         [&] {
             return Struct({{"type", Text("Instance")}, {"instanceObjectIndex", Ref(kObjectRefTag, 5)}});
         },
         "Unknown Function argument 1 invalid reference to (object) - requested 5"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf({c.element()}), c.message) << c.what;
    // The ids a description carries are understood and ignored.
    UILayerFlexPanel& ok = Build({sprite({{"flexAnchor", Text("MiddleCentre")}, {"elementId", Num(12)}}),
                                  Struct({{"type", Text("Instance")},
                                          {"instanceObjectIndex", Ref(kObjectRefTag, 0)},
                                          {"instanceId", Ref(kInstanceRefTag, 100400)},
                                          {"elementId", Num(3)}})});
    ASSERT_EQ(ok.elements().size(), 2u);
    // Anchors seem to be plain numbers once read: "MiddleCentre" is 4 here, and "BottomRight" is 8
    // in the round trip test.
    EXPECT_EQ(dynamic_cast<const UILayerSpriteGraphic&>(*ok.elements()[0]).params().flex.anchor, 4);
    // The elementId of 12 in the struct is not taken over; a leaf that is in no room keeps -1.
    EXPECT_EQ(ok.elements()[0]->get_element_id(), -1);
}

TEST_F(UILayerStructs, WithErrorsSuppressedAnElementThatCannotBeBuiltIsLeftOut) {
    // With this flag set an error is recorded instead of raised, so the build goes on to the next
    // element.
    g_fSuppressErrors = 1;
    UILayerFlexPanel& panel = Build(
        {Struct({{"type", Text("Text")}, {"textFontIndex", Ref(kFontRefTag, m_font)}}),
         Struct(
             {{"type", Text("Sprite")}, {"spriteIndex", Ref(kSpriteRefTag, m_sprite)}, {"flexAnchor", Text("Centre")}}),
         Struct({{"type", Text("Sprite")}, {"spriteIndex", Ref(kSpriteRefTag, m_sprite)}})});
    // Both globals are put back before the first ASSERT, which could leave the test early and let
    // them affect later tests.
    g_fSuppressErrors = 0;
    EXPECT_TRUE(Code_Error_Occured);
    Code_Error_Occured = 0;
    // Of the three elements the first lacks its text and the second names an anchor that does not
    // exist, so only the last one remains.
    ASSERT_EQ(panel.elements().size(), 1u);
    EXPECT_NE(dynamic_cast<const UILayerSpriteGraphic*>(panel.elements()[0].get()), nullptr);
}

TEST_F(UILayerStructs, ALeafNeverCreatedDescribesItsIdsAsMinusOne) {
    UILayerFlexPanel& panel =
        Build({Struct({{"type", Text("Instance")}, {"instanceObjectIndex", Ref(kObjectRefTag, 0)}})});
    ZVObjectBase* s = panel.elements()[0]->serialise();
    EXPECT_EQ(REAL_RValue(s->FindValue("elementId")), -1);
    // The instance id is a reference even when there is no instance: the upper 32 bits hold the
    // tag and the lower 32 hold -1, seen unsigned as 0xFFFFFFFF.
    const RValue* id = s->FindValue("instanceId");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(KIND_OF(id), KIND_REF);
    EXPECT_EQ(uint32_t(uint64_t(id->v64) >> 32), kInstanceRefTag);
    EXPECT_EQ(uint32_t(id->v64), 0xFFFFFFFFu);
    EXPECT_STREQ(RValueStringText(s->FindValue("type")), "Instance");
    EXPECT_STREQ(RValueStringText(s->FindValue("flexAnchor")), "TopLeft");
    // The leaf was built without variables and holds a null pointer for them, but its description
    // still has a struct under this key.
    EXPECT_EQ(KIND_OF(s->FindValue("instanceVariables")), KIND_STRUCT);
}

TEST_F(UILayerStructs, ADescribedLeafBuildsTheSameLeafAgain) {
    // Kept in a local so that the end of the test can compare its address with that of the rebuilt
    // leaf's variables.
    ZVObjectBase* vars = Struct({{"hp", Num(7)}});
    UILayerFlexPanel& first = Build({
        Struct({{"type", Text("Sprite")},
                {"spriteIndex", Ref(kSpriteRefTag, m_sprite)},
                {"spriteScaleX", Num(2)},
                {"spriteColour", Num(0x123456)},
                {"spriteAngle", Num(30)},
                {"flexAnchor", Text("BottomRight")},
                {"flexStretchWidth", Bool(true)},
                {"flexTileVertical", Bool(true)},
                {"elementOrder", Num(40)}}),
        Struct({{"type", Text("Text")},
                {"textFontIndex", Ref(kFontRefTag, m_font)},
                {"textText", Text("Hello")},
                {"textWrap", Bool(true)},
                {"textWrapMode", Num(1)},
                {"textAlignment", Num(257)},
                {"textFrameWidth", Num(120)},
                {"flexVisible", Bool(false)}}),
        [&] {
            ZVObjectBase* s = Struct({{"type", Text("Instance")},
                                      {"instanceObjectIndex", Ref(kObjectRefTag, 0)},
                                      {"instanceOffsetY", Num(-4)},
                                      {"instanceColour", Num(-1)}});
            // Added after the rest because Struct takes only RValue members, while this one is an
            // object pointer.
            s->Add("instanceVariables", vars, 0);
            return s;
        }(),
    });
    std::vector<ZVObjectBase*> described;
    for (const auto& e : first.elements()) described.push_back(e->serialise());
    // Building from the descriptions also checks their keys, since a key that no leaf reads would
    // raise here.
    UILayerFlexPanel& again = Build(described);
    ASSERT_EQ(again.elements().size(), 3u);
    const auto& s1 = dynamic_cast<const UILayerSpriteGraphic&>(*first.elements()[0]).params();
    const auto& s2 = dynamic_cast<const UILayerSpriteGraphic&>(*again.elements()[0]).params();
    EXPECT_EQ(s2.xscale, 2);
    EXPECT_EQ(s2.colour, s1.colour);
    EXPECT_EQ(s2.angle, 30);
    EXPECT_EQ(s2.flex.anchor, 8);
    EXPECT_TRUE(s2.flex.stretchWidth);
    EXPECT_TRUE(s2.flex.tileVertical);
    // The order given as elementOrder survives the trip, so a description keeps the leaf's place.
    EXPECT_EQ(s2.creationOrder, 40);
    const auto& t = dynamic_cast<const UILayerTextItem&>(*again.elements()[1]).params();
    EXPECT_EQ(t.text, "Hello");
    EXPECT_TRUE(t.wrap);
    // Given as the number 1 and read back as a flag.
    EXPECT_TRUE(t.wrapMode);
    EXPECT_EQ(t.alignment, 257);
    EXPECT_EQ(t.frameWidth, 120);
    EXPECT_FALSE(t.flex.visible);
    EXPECT_EQ(t.fontIndex, m_font);
    const auto& i = dynamic_cast<const UILayerInstance&>(*again.elements()[2]).params();
    EXPECT_EQ(i.y, -4);
    // The colour was given as -1, which becomes all ones in 32 unsigned bits.
    EXPECT_EQ(i.colour, 0xFFFFFFFFu);
    ASSERT_NE(i.variables, nullptr);
    EXPECT_EQ(REAL_RValue(i.variables->FindValue("hp")), 7);
    EXPECT_NE(i.variables, vars);  // a copy
}

}  // namespace
