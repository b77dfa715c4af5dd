// The sequence, particle-system and text element built-ins over a running
// room made by hand: their presets, messages, stored forms, removal in the
// running room and in another room, and the sequence instances they steer.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/layers/LayerElementFamilies.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/support/UILayerFile.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace LayerElementFamiliesTestLocal {

using assetcall::Call;
using assetcall::ErrorOf;
using assetcall::IndexOf;
using assetcall::Number;
using assetcall::TagOf;
using assetcall::TextOf;

using madevalues::Text;

// Sets up a running room with two layers, one sequence and one font, then drives the element
// built-ins by name. Tests compare what the built-ins answer with the element and instance objects
// behind them, so a value wrongly stored but rightly echoed would still show.
class ElementBuiltins : public builtincall::WithFamilies<WorldTest, InitLayerFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        m_console.emplace();
        // With -1 the layer built-ins work on the running room; any other number picks a room from
        // Run_Room_List.
        CLayerManager::m_nTargetRoom = -1;
        Run_Room = new CRoom();
        m_layer = CLayerManager::AddLayer(Run_Room, 0, false, "la_main");
        m_other = CLayerManager::AddLayer(Run_Room, 10, false, "la_other");
        m_sequence = g_SequenceManager.GetNewSequence();
        m_sequence->m_pName = ZVStrDup("seq_walk");
        // The tests on the head rely on this length: it is the upper limit for positions and
        // decides where backward play restarts.
        m_sequence->m_length = 30;
        m_font = Font_Add(new CFontKT(), "fnt_main");
    }
    // The target room is reset first because a failed ASSERT can leave a test early with it still
    // pointing at room 1. Sequences, particles and fonts are finalised before the base class takes
    // its world down.
    void TearDown() override {
        CLayerManager::m_nTargetRoom = -1;
        m_console.reset();
        FINALIZE_Sequence_Main();
        FINALIZE_Particle_Main();
        FINALIZE_Font_Main();
        WithFamilies::TearDown();
    }
    // The layer is looked up by name in the target room, so the same helper creates the element in
    // the other room once TargetOtherRoom has run.
    int NewSequenceElement() {
        return int(Number("layer_sequence_create", {Text("la_main"), Num(5), Num(6), Num(m_sequence->m_id)}));
    }
    // Searches the running room only and gives null for an unknown id. The cast is unchecked, so
    // the id must be that of a sequence element.
    CSequenceInstance* InstanceOf(int element) {
        auto* e = static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(Run_Room, element));
        return e ? g_SequenceManager.GetInstanceFromID(e->m_instanceIndex) : nullptr;
    }
    // A room that is not running, with one layer; the target of the built-ins.
    CRoom* TargetOtherRoom() {
        CRoom* room = new CRoom();
        room->m_persistent = true;
        // Slot 1 must exist before it is written; the new slots are filled with null.
        Run_Room_List.resize(2, nullptr);
        Run_Room_List[1] = room;
        // The layer has the same name as the one in the running room, so which room a built-in
        // touched depends only on the target set next.
        CLayerManager::AddLayer(room, 0, false, "la_main");
        // From here on the layer built-ins act on this room. The caller has to undo this, clear
        // the slot and delete the room.
        CLayerManager::m_nTargetRoom = 1;
        return room;
    }
    std::optional<builtincall::CollectedConsole> m_console;
    CLayer* m_layer = nullptr;
    CLayer* m_other = nullptr;
    CSequence* m_sequence = nullptr;
    int m_font = -1;
};

TEST_F(ElementBuiltins, ASequenceElementIsCreatedWithItsInstancePlaying) {
    const int e = NewSequenceElement();
    ASSERT_GE(e, 0);
    CSequenceInstance* inst = InstanceOf(e);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->m_sequence, m_sequence->m_id);
    // The room's list holds the element's id, not the id of the instance.
    EXPECT_EQ(Run_Room->m_seqInstances, std::vector<int32_t>{e});
    EXPECT_EQ(Number("layer_sequence_get_x", {Num(e)}), 5);
    EXPECT_EQ(Number("layer_sequence_get_y", {Num(e)}), 6);
    EXPECT_EQ(Number("layer_sequence_exists", {Text("la_main"), Num(e)}), 1);
    // The element exists, but the question is whether it lies on the named layer, so the other
    // layer answers 0.
    EXPECT_EQ(Number("layer_sequence_exists", {Text("la_other"), Num(e)}), 0);
    EXPECT_EQ(Number("layer_sequence_exists", {Text("la_main"), Undef()}), 0);  // no error
    EXPECT_EQ(Number("layer_sequence_get_length", {Num(e)}), 30);
    // A name, and the struct the element's getter hands out, name the sequence too.
    EXPECT_GE(Number("layer_sequence_create", {Text("la_main"), Num(0), Num(0), Text("seq_walk")}), 0);
    RValue seq = Call("layer_sequence_get_sequence", {Num(e)});
    // An ASSERT, because the struct is passed on as an argument in the next call and a wrong kind
    // would make that result meaningless.
    ASSERT_EQ(KIND_OF(&seq), uint32_t(KIND_STRUCT));
    EXPECT_GE(Number("layer_sequence_create", {Text("la_main"), Num(0), Num(0), seq}), 0);
    RValue instance = Call("layer_sequence_get_instance", {Num(e)});
    EXPECT_EQ(KIND_OF(&instance), uint32_t(KIND_STRUCT));
    // The script gets the live instance itself, so what it changes there acts on the playing
    // sequence.
    EXPECT_EQ(instance.pObj, inst);
    // This built-in is asked with the id of the sequence and tells whether any instance of it
    // exists; the next id up has none.
    EXPECT_TRUE(Number("sequence_instance_exists", {Num(m_sequence->m_id)}));
    EXPECT_FALSE(Number("sequence_instance_exists", {Num(m_sequence->m_id + 1)}));
}

TEST_F(ElementBuiltins, SequenceCreationReportsMissingLayersAndSequences) {
    EXPECT_EQ(ErrorOf("layer_sequence_create", {Text("la_none"), Num(0), Num(0), Num(0)}),
              "layer_sequence_create() - could not find specified layer in current room");
    // The trailing newline belongs to this message, while the one for a missing layer has none;
    // the comparison is exact.
    EXPECT_EQ(ErrorOf("layer_sequence_create", {Text("la_main"), Num(0), Num(0), Text("seq_none")}),
              "layer_sequence_create() - couldn't find specified sequence\n");
    // A name that is not found and a number out of range are reported differently: the number goes
    // through the reference check, which gives the count of sequences, 1, as its maximum.
    EXPECT_EQ(ErrorOf("layer_sequence_create", {Text("la_main"), Num(0), Num(0), Num(5)}),
              "layer_sequence_create argument 1 invalid reference to (sequence) - requested 5 max is 1");
    // Three arguments are refused, since the sequence has no default.
    EXPECT_EQ(ErrorOf("layer_sequence_create", {Text("la_main"), Num(0), Num(0)}),
              "layer_sequence_create() - wrong number of arguments");
}

TEST_F(ElementBuiltins, TheHeadIsHeldToTheSequenceAndFlagsOnlyRealChanges) {
    const int e = NewSequenceElement();
    auto* el = static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(Run_Room, e));
    CSequenceInstance* inst = InstanceOf(e);
    // Positions are held between 0 and the length of 30: -5 becomes 0, 99 becomes 30, 12.5 passes
    // unchanged and NaN ends at 0.
    struct Case {
        double set, want;
    } const cases[] = {{-5, 0}, {12.5, 12.5}, {99, 30}, {NAN, 0}};
    for (const Case& c : cases) {
        Number("layer_sequence_headpos", {Num(e), Num(c.set)});
        EXPECT_EQ(inst->m_headPosition, float(c.want)) << c.set;
        // The last position is written along with the current one, so the jump leaves no distance
        // between the two.
        EXPECT_EQ(inst->m_lastHeadPosition, float(c.want)) << c.set;
    }
    // The calls above have set flags already; they are cleared so that the next check sees only
    // what one call adds. The NaN case left both heads at 0, which makes setting 0 a call without
    // change.
    el->m_dirtyFlags = 0;
    Number("layer_sequence_headpos", {Num(e), Num(0)});  // both heads hold it already
    EXPECT_EQ(el->m_dirtyFlags, 0u);
    Number("layer_sequence_headpos", {Num(e), Num(3)});
    // An exact comparison: moving the head to 3 sets bit 48 and no other.
    EXPECT_EQ(el->m_dirtyFlags, 1ull << 48);
    // Placement flags.
    el->m_dirtyFlags = 0;
    Number("layer_sequence_angle", {Num(e), Num(45)});
    Number("layer_sequence_xscale", {Num(e), Num(2)});
    // Flags gather by OR: bit 8 from the angle and bit 15 from the scale are both present after
    // two calls.
    EXPECT_EQ(el->m_dirtyFlags, (1ull << 8) | (1ull << 15));
    Number("layer_sequence_y", {Num(e), Num(1)});
    // The earlier bits are still set, so only bit 14 is masked out for the check.
    EXPECT_EQ(el->m_dirtyFlags & (1ull << 14), 1ull << 14);
    EXPECT_EQ(Number("layer_sequence_get_xscale", {Num(e)}), 2);
}

TEST_F(ElementBuiltins, DirectionPauseAndPlaySteerTheInstance) {
    const int e = NewSequenceElement();
    CSequenceInstance* inst = InstanceOf(e);
    // Only the sign is kept: -3 reads back as -1 and 0.1 as 1. The pairs run on one instance in
    // this order, so 0 is set while the direction is -1 and NaN while it is 1.
    for (auto [set, want] : std::vector<std::pair<double, double>>{{-3, -1}, {0, -1}, {0.1, 1}, {NAN, 1}}) {
        Number("layer_sequence_headdir", {Num(e), Num(set)});
        EXPECT_EQ(Number("layer_sequence_get_headdir", {Num(e)}), want) << set;
    }
    Number("layer_sequence_pause", {Num(e)});
    EXPECT_EQ(Number("layer_sequence_is_paused", {Num(e)}), 1);
    // The finished state is forced by hand with the head at 17, a place play must not resume from.
    inst->m_finished = true;
    inst->m_headPosition = 17;
    Number("layer_sequence_play", {Num(e)});
    EXPECT_EQ(Number("layer_sequence_is_paused", {Num(e)}), 0);
    EXPECT_EQ(Number("layer_sequence_is_finished", {Num(e)}), 0);
    // Play on a finished sequence clears both paused and finished and, going forwards, starts
    // again at 0 and not at 17.
    EXPECT_EQ(Number("layer_sequence_get_headpos", {Num(e)}), 0);
    // Backwards: one frame before the end.
    inst->m_finished = true;
    inst->m_headDirection = -1;
    Number("layer_sequence_play", {Num(e)});
    // The length is 30, so backward play restarts at 30 - 1 = 29.
    EXPECT_EQ(Number("layer_sequence_get_headpos", {Num(e)}), 29);
    Number("layer_sequence_speedscale", {Num(e), Num(-2.5)});
    // A negative speed is stored as given, neither clamped nor stripped of its sign.
    EXPECT_EQ(Number("layer_sequence_get_speedscale", {Num(e)}), -2.5);
}

TEST_F(ElementBuiltins, MissingSequenceElementsGiveThePresets) {
    // A real element of the wrong kind; together with 9999, which names nothing, it shows that
    // both misses are answered alike.
    const int sprite = CLayerManager::AddNewElement(Run_Room, m_layer, CLayerManager::GetNewSpriteElement(), false);
    for (int id : {sprite, 9999}) {
        // The direction's preset is 1, while the getters below answer -1, so a caller cannot test
        // every getter for the same value.
        EXPECT_EQ(Number("layer_sequence_get_headdir", {Num(id)}), 1);
        for (const char* getter : {"layer_sequence_get_x", "layer_sequence_get_headpos", "layer_sequence_is_paused",
                                   "layer_sequence_get_speedscale", "layer_sequence_get_length",
                                   "layer_sequence_get_sequence", "layer_sequence_get_instance"})
            EXPECT_EQ(Number(getter, {Num(id)}), -1) << getter;
    }
    // A missing argument raises, unlike a missing element, which quietly gives the preset.
    EXPECT_EQ(ErrorOf("layer_sequence_get_headdir", {}), "layer_sequence_get_headdir() - wrong number of arguments");
}

TEST_F(ElementBuiltins, ASequenceElementDestroyedInTheRunningRoomIsGoneAtOnce) {
    const int e = NewSequenceElement();
    // The id is taken now because the way to the instance leads through the element, which will be
    // gone after the removal pass.
    const int instanceID = InstanceOf(e)->m_id;
    Number("layer_sequence_destroy", {Num(e)});
    // The built-ins treat the element as gone as soon as it is marked, before it is unlinked from
    // the layer.
    EXPECT_EQ(Number("layer_sequence_exists", {Text("la_main"), Num(e)}), 0);
    EXPECT_EQ(Number("layer_sequence_get_x", {Num(e)}), -1);
    // Emptied so that the search below can only find text printed by the next call.
    builtincall::Console().clear();
    // A setter on a destroyed element prints a message to the console, whereas the getter above
    // only returned its preset.
    Number("layer_sequence_x", {Num(e), Num(3)});
    EXPECT_NE(builtincall::Console().find("layer_sequence_x() - invalid sequence element specified"),
              std::string::npos);
    // Still listed until the step's removal pass, which frees its instance too.
    EXPECT_TRUE(Number("sequence_instance_exists", {Num(m_sequence->m_id)}));
    // The pass runs by hand here. It unlinks the element and frees the instance, so both lookups
    // give null afterwards and the sequence has no instance left.
    CLayerManager::ProcessLayerElementDeletedList();
    EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, e), nullptr);
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(instanceID), nullptr);
    EXPECT_FALSE(Number("sequence_instance_exists", {Num(m_sequence->m_id)}));
    // Another kind's id is left alone in the running room.
    const int sprite = CLayerManager::AddNewElement(Run_Room, m_layer, CLayerManager::GetNewSpriteElement(), false);
    Number("layer_sequence_destroy", {Num(sprite)});
    // No removal was queued, so the sequence built-in checked the kind before marking anything.
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 0);
}

TEST_F(ElementBuiltins, InAnotherRoomElementsWaitForTheRoomAndGoAtOnce) {
    CRoom* room = TargetOtherRoom();
    const int e = NewSequenceElement();
    // Looked up in the other room explicitly; InstanceOf would search the running room and miss
    // it.
    auto* el = static_cast<CLayerSequenceElement*>(CLayerManager::GetElementFromID(room, e));
    ASSERT_NE(el, nullptr);
    // A room that is not running gets the element but no instance, so nothing plays there yet.
    EXPECT_EQ(el->m_instanceIndex, -1);
    // The position is kept by the element and can be read without an instance; the head position
    // needs one and so falls back to -1.
    EXPECT_EQ(Number("layer_sequence_get_x", {Num(e)}), 5);
    EXPECT_EQ(Number("layer_sequence_get_headpos", {Num(e)}), -1);
    // The destroy built-ins remove an element of any kind there.
    const int text = int(Number("layer_text_create", {Text("la_main"), Num(0), Num(0), Num(m_font), Text("t")}));
    const int sprite =
        CLayerManager::AddNewElement(room, room->m_pFirstLayer, CLayerManager::GetNewSpriteElement(), false);
    // The kinds are crossed on purpose: the sequence built-in removes a text, and the text
    // built-in removes a sprite and then a sequence.
    Number("layer_sequence_destroy", {Num(text)});
    Number("layer_text_destroy", {Num(sprite)});
    Number("layer_text_destroy", {Num(e)});
    // The count is 0 without a removal pass, so outside the running room elements are unlinked
    // within the call.
    EXPECT_EQ(room->m_pFirstLayer->m_elementCount, 0);
    // The target and the list slot are cleared before the room is deleted, so that neither still
    // leads to it afterwards.
    CLayerManager::m_nTargetRoom = -1;
    Run_Room_List[1] = nullptr;
    delete room;
}

TEST_F(ElementBuiltins, TextDestroyInTheRunningRoomRemovesAnyKindAfterThePhase) {
    const int sprite = CLayerManager::AddNewElement(Run_Room, m_layer, CLayerManager::GetNewSpriteElement(), false);
    // Given the same kind of sprite, the sequence built-in queues nothing in the running room,
    // while the text one does not look at the kind.
    Number("layer_text_destroy", {Num(sprite)});
    ASSERT_NE(CLayerManager::GetElementFromID(Run_Room, sprite), nullptr);  // still linked
    // Exactly one element waits for removal, and until the pass below runs it can still be found
    // by its id.
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 1);
    CLayerManager::ProcessLayerElementDeletedList();
    EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, sprite), nullptr);
}

TEST_F(ElementBuiltins, TextAlignmentHalvesAreStoredApartAsInt32Values) {
    const int e = int(Number("layer_text_create", {Text("la_main"), Num(1), Num(2), Num(m_font), Text("hello")}));
    ASSERT_GE(e, 0);
    // 258 is 256 + 2, and only the 2 is kept: the bits above must not reach the vertical half,
    // which is set separately next.
    Number("layer_text_halign", {Num(e), Num(258)});
    Number("layer_text_valign", {Num(e), Num(1)});
    for (auto [getter, want] :
         std::vector<std::pair<const char*, int>>{{"layer_text_get_halign", 2}, {"layer_text_get_valign", 1}}) {
        RValue r = Call(getter, {Num(e)});
        // The kind is checked as well as the number, because the result is then read from the
        // integer member v32 and not from the floating-point one.
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_INT32)) << getter;
        EXPECT_EQ(r.v32, want) << getter;
    }
    EXPECT_EQ(TextOf("layer_text_get_text", {Num(e)}), "hello");
    RValue font = Call("layer_text_get_font", {Num(e)});
    // The font comes back as a typed reference, so both the tag and the index inside it are
    // compared.
    EXPECT_EQ(TagOf(font), elementrefs::kFontRefTag);
    EXPECT_EQ(IndexOf(font), m_font);
    EXPECT_EQ(Number("layer_text_get_framew", {Num(e)}), -1);
    // A frame width never set and a missing element both answer -1, so this value does not tell
    // whether the element exists.
    EXPECT_EQ(Number("layer_text_get_framew", {Num(9999)}), -1);
    Number("layer_text_blend", {Num(e), Num(-1)});
    // The colour is read back as unsigned 32 bits, so -1 becomes 2 to the power of 32 minus 1.
    EXPECT_EQ(Number("layer_text_get_blend", {Num(e)}), 4294967295.0);
    EXPECT_EQ(Number("layer_text_exists", {Text("la_main"), Num(e)}), 1);
}

TEST_F(ElementBuiltins, TextCreationAndFontsReportTheirErrors) {
    // The creation messages say layer_textitem_create although the built-in is called
    // layer_text_create; the bounds message further down uses the called name.
    EXPECT_EQ(ErrorOf("layer_text_create", {Text("la_main"), Num(0), Num(0), Num(m_font)}),
              "layer_textitem_create() - wrong number of arguments");
    EXPECT_EQ(ErrorOf("layer_text_create", {Text("la_none"), Num(0), Num(0), Num(m_font), Text("x")}),
              "layer_textitem_create() - could not find specified layer in current room\n");
    // The maximum is taken from Font_Number() at run time, so the text holds however many fonts
    // the table has. The font is the fourth argument, counted from one.
    const std::string bounds = "layer_text_create argument 4 invalid reference to (font) - requested -1 max is " +
                               std::to_string(Font_Number());
    EXPECT_EQ(ErrorOf("layer_text_create", {Text("la_main"), Num(0), Num(0), Num(-1), Text("x")}), bounds);
    // An undefined element id raises here, where layer_sequence_exists answers 0.
    EXPECT_NE(ErrorOf("layer_text_exists", {Text("la_main"), Undef()}), "");  // unlike sequences
    // A room text element without a font hands out the reference of -1.
    auto* t = CLayerManager::GetNewTextElement();
    const int id = CLayerManager::AddNewElement(Run_Room, m_layer, t, false);
    RValue font = Call("layer_text_get_font", {Num(id)});
    // The low 32 bits carry the index, and all of them set is -1.
    EXPECT_EQ(uint32_t(font.v64), 0xFFFFFFFFu);
    EXPECT_EQ(TextOf("layer_text_get_text", {Num(id)}), "");
    RValue missing = Call("layer_text_get_text", {Num(9999)});
    // For a missing element the answer is the number 0 and not an empty text, so its kind differs
    // from that of an element with no text.
    EXPECT_EQ(KIND_OF(&missing), uint32_t(KIND_NUMBER));
    EXPECT_EQ(missing.val, 0);
}

TEST_F(ElementBuiltins, ReplacingATextFromTheGameDataLeavesItThere) {
    std::vector<uint8_t> file(64, 0);
    // Fourteen bytes are the thirteen characters and the closing zero, placed at offset 16, well
    // inside the 64-byte block.
    std::memcpy(file.data() + 16, "from the room", 14);
    // These two globals mark where the game data begins and ends; a text pointer between them
    // belongs to the data and must not be freed by the element.
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    auto* t = CLayerManager::GetNewTextElement();
    // The element points into the block itself instead of owning a copy, as the test needs for its
    // first replacement.
    t->m_pText = reinterpret_cast<char*>(file.data() + 16);
    const int id = CLayerManager::AddNewElement(Run_Room, m_layer, t, false);
    Number("layer_text_text", {Num(id), Text("new")});  // freeing it would corrupt the heap
    // The bytes in the block are unchanged, so the setter stored its text elsewhere and did not
    // write over the old one.
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 16), "from the room");
    EXPECT_EQ(TextOf("layer_text_get_text", {Num(id)}), "new");
    // Now the old text lies outside the game data, so this second replacement takes the other
    // path, where the element owns what it replaces.
    Number("layer_text_text", {Num(id), Text("newer")});
    EXPECT_EQ(TextOf("layer_text_get_text", {Num(id)}), "newer");
    // The block is a local that ends with this test, so the bounds are cleared before they would
    // refer to released memory.
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
}

TEST_F(ElementBuiltins, UITextMovesThroughItsItemFromWhereTheLayoutPutIt) {
    // A GUI layer whose one text leaf sits 10, 20 from the layer's top left.
    gamedata::UILayerChunk chunk;
    gamedata::UILayerRecord main;
    main.name = "ui_main";
    gamedata::UINode text = gamedata::uiText("hello");
    // Both offsets are in the layer's own units; with the rectangle starting at 0, 0 they should
    // come out unchanged.
    text.text.x = 10;
    text.text.y = 20;
    main.children = {text};
    chunk.layers = {main};
    std::vector<uint8_t> file = WriteUILayerFile(chunk);
    ASSERT_TRUE(LoadUILayerFile(file));
    UILayers_Create();
    kt::uilayer::UILayer* uiLayer = UILayers_Get_By_Name("ui_main");
    ASSERT_NE(uiLayer, nullptr);
    // The cast is checked, so a leaf of another type gives null and stops the test at the next
    // line.
    auto* item = dynamic_cast<kt::uilayer::UILayerTextItem*>(uiLayer->elements()[0].get());
    ASSERT_NE(item, nullptr);
    const int id = item->get_element_id();
    const tagZVRECT rect{0, 0, 100, 100};
    // The element gets its position only from a layout, so this must run before the first read of
    // x.
    uiLayer->layout(rect, LAYER_SPACE_GUI);
    EXPECT_EQ(Number("layer_text_get_x", {Num(id)}), 10);
    Number("layer_text_x", {Num(id), Num(100)});
    // For a text owned by a UI item the setter changes the item's parameters; the element follows
    // at the next layout.
    EXPECT_EQ(item->params().x, 100);
    EXPECT_EQ(Number("layer_text_get_x", {Num(id)}), 10);  // the old laid-out x
    uiLayer->layout(rect, LAYER_SPACE_GUI);
    EXPECT_EQ(Number("layer_text_get_x", {Num(id)}), 100);
    Number("layer_text_xscale", {Num(id), Num(3)});
    EXPECT_EQ(item->params().xscale, 3);
    // The getter reads the element while the setter wrote to the item, so 1 is still seen until
    // the layout below copies the 3 over.
    EXPECT_EQ(Number("layer_text_get_xscale", {Num(id)}), 1);  // the element's own field
    uiLayer->layout(rect, LAYER_SPACE_GUI);
    EXPECT_EQ(Number("layer_text_get_xscale", {Num(id)}), 3);  // until the next layout
    // This fixture's TearDown does not deal with UI layers, so they are unloaded here, while the
    // local file bytes still exist, and only then is the node table reset.
    UILayers_Unload();
    FLEXPANEL_Reset();
}

TEST_F(ElementBuiltins, ParticleElementsKeepWhatTheyAreGivenAndFindTheFirstOfAName) {
    auto* p = CLayerManager::GetNewParticleElement();
    p->m_pName = ZVStrDup("FX");
    // At this point the particle element is the only one on the layer, so the lookup by name finds
    // it.
    const int id = CLayerManager::AddNewElement(Run_Room, m_layer, p, false);
    EXPECT_EQ(Number("layer_particle_get_id", {Text("la_main"), Text("fx")}), id);  // ignoring case
    // The newest element goes first: the sprite now comes before the particle element.
    auto* sprite = CLayerManager::GetNewSpriteElement();
    // The same name on another kind of element, put in front of the particle element by the next
    // call, to show that the search stops at the first name that matches.
    sprite->m_pName = ZVStrDup("fx");
    CLayerManager::AddNewElement(Run_Room, m_layer, sprite, false);
    // The sprite came first: a later particle element of that name is not looked at.
    EXPECT_EQ(Number("layer_particle_get_id", {Text("la_main"), Text("fx")}), -1);
    // The lookup stays on the layer it is given: la_other has no such name and answers -1.
    EXPECT_EQ(Number("layer_particle_get_id", {Text("la_other"), Text("fx")}), -1);
    // Colours go through a signed 32-bit value and come back unsigned: 0x123456 is unchanged, -1
    // reads 4294967295 and -8 reads 4294967288.
    for (double c : {0x123456, -1, -8}) {
        Number("layer_particle_blend", {Num(id), Num(c)});
        EXPECT_EQ(Number("layer_particle_get_blend", {Num(id)}), double(uint32_t(int32_t(c)))) << c;
    }
    // The presets for a missing element differ by property: alpha gives 0 and the scale 1.
    EXPECT_EQ(Number("layer_particle_get_alpha", {Num(9999)}), 0);
    EXPECT_EQ(Number("layer_particle_get_xscale", {Num(9999)}), 1);
    for (const char* getter : {"layer_particle_get_alpha", "layer_particle_get_xscale"})
        EXPECT_EQ(ErrorOf(getter, {}), std::string(getter) + "() - wrong number of arguments");
    // A system never built: its reference carries -1 in its low half.
    RValue r = Call("layer_particle_get_instance", {Num(id)});
    EXPECT_EQ(TagOf(r), elementrefs::kParticleInstanceRefTag);
    // The tag is right even though there is no system; only the low half tells that the reference
    // names nothing.
    EXPECT_EQ(uint32_t(r.v64), 0xFFFFFFFFu);
    r = Call("layer_particle_get_system", {Num(id)});
    EXPECT_EQ(uint32_t(r.v64), 0xFFFFFFFFu);
    // Built from its asset: both references name what was made.
    while (CParticleSystem::instances.size() < 5) CParticleSystem::Create();
    // Index 4 needs at least five systems to exist, which the loop above has ensured.
    p->m_assetIndex = 4;
    // Adding the element to the room went before this asset was set, so the flag is put back to
    // let the build below treat the element as not yet built.
    p->m_bRuntimeDataInitialised = false;
    CLayerManager::BuildElementRuntimeData(Run_Room, m_layer, p);
    r = Call("layer_particle_get_instance", {Num(id)});
    // The instance reference carries the id of the system just created, while the system reference
    // below carries the asset's index, 4.
    EXPECT_EQ(IndexOf(r), p->m_systemID);
    r = Call("layer_particle_get_system", {Num(id)});
    EXPECT_EQ(TagOf(r), elementrefs::kParticleResourceRefTag);
    EXPECT_EQ(IndexOf(r), 4);
}

// Kept outside the test because RecordEvent is a plain function and has no other place to leave
// its result. The order of entries is the order in which the events ran.
std::vector<std::pair<int, ZVObjectBase*>> g_events;  // (event, self)
template <int Event>
void RecordEvent(RValue&, CInstance* self, CInstance*, int, RValue*) {
    // The event number is a template argument, so each of the three events gets a function of its
    // own and the entry tells which one was called.
    g_events.push_back({Event, reinterpret_cast<ZVObjectBase*>(self)});
}

TEST_F(ElementBuiltins, TheSequencesEventMethodsRunOnItsInstanceThroughItsLife) {
    // The list outlives a single run of the test, so entries from an earlier run are dropped
    // first.
    g_events.clear();
    // Wraps a native function as a script method value; the function object is held in a value of
    // struct kind.
    auto method = [](auto fn) {
        RValue v{};
        v.pObj = JS_SetupFunction(fn, -1, false);
        v.kind = KIND_STRUCT;
        return v;
    };
    RValue create = method(RecordEvent<0>), destroy = method(RecordEvent<1>), cleanup = method(RecordEvent<2>);
    // The methods are attached before the element is made, since the create event already runs
    // during creation.
    g_SequenceManager.SetEventMethod(m_sequence->m_id, SEQ_EVENT_CREATE, &create);
    g_SequenceManager.SetEventMethod(m_sequence->m_id, SEQ_EVENT_DESTROY, &destroy);
    g_SequenceManager.SetEventMethod(m_sequence->m_id, SEQ_EVENT_CLEANUP, &cleanup);
    const int e = NewSequenceElement();
    // Kept only to be compared by address: the instance is freed before the last checks, so this
    // pointer must not be followed there.
    ZVObjectBase* inst = InstanceOf(e);
    Number("layer_sequence_destroy", {Num(e)});
    // Create has run at creation and destroy within the call above, which makes two.
    EXPECT_EQ(g_events.size(), 2u);  // the clean-up waits for the removal
    CLayerManager::ProcessLayerElementDeletedList();
    // An ASSERT, because the loop below reads entries 0 to 2 and would go past the end of a
    // shorter list.
    ASSERT_EQ(g_events.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The numbers 0, 1 and 2 were given to create, destroy and clean-up, so each entry must
        // equal its own position.
        EXPECT_EQ(g_events[size_t(i)].first, i);
        EXPECT_EQ(g_events[size_t(i)].second, inst);  // the sequence instance is self
    }
}

}  // namespace LayerElementFamiliesTestLocal
}  // namespace
