// Effects of rooms' layers in a running game: a scripted effect steps once per
// frame before the sequences and the objects' Step, hears "room_start" after the instances' Room
// Start and "room_end" before their Room End, and a copied room keeps stepping
// the effects of its layers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/effects/Effects.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/world/Event.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/support/core/ScriptTableFixture.h"
#include "tools/packer/Packer.h"

namespace {

// The hosts the constructor made, in order; a host's runs carry its place here.
std::vector<ZVObjectBase*> g_hosts;

int HostNumber(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    auto it = std::find(g_hosts.begin(), g_hosts.end(), obj);
    return it == g_hosts.end() ? -1 : int(it - g_hosts.begin());
}

void Note(CInstance* self, const char* what) { g_eventRuns.push_back({what, -1, -1, -1, HostNumber(self)}); }

void FxStep(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    Note(self, "fx step");
    result.kind = KIND_UNDEFINED;
}
void FxRoomStart(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    Note(self, "fx room_start");
    result.kind = KIND_UNDEFINED;
}
void FxRoomEnd(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    Note(self, "fx room_end");
    result.kind = KIND_UNDEFINED;
}

// A method value calling fn.
RValue MethodOf(BuiltinFn fn) {
    RValue m{};
    m.kind = KIND_STRUCT;
    m.pObj = JS_SetupFunction(fn, 0, false);
    return m;
}

void GiveMethod(ZVObjectBase* obj, const char* name, BuiltinFn fn) { obj->Add(name, MethodOf(fn), 0); }

// The constructor script of the "_effect_probe" kind.
ZVRValue& Probe(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    g_hosts.push_back(obj);
    GiveMethod(obj, "step", FxStep);
    GiveMethod(obj, "room_start", FxRoomStart);
    GiveMethod(obj, "room_end", FxRoomEnd);
    return result;
}

CompiledScriptFn AsScript(ZVRValue& (*fn)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**)) { return fn; }

// Room 0 gets its effect from its layer's name, room 1 from the layer's
// description; the object records its Room Start, Room End and Step.
const char* kGame = R"(, "objects": [{"name": "ob_a", "events": [
      {"type": 7, "number": 4, "code": "ktl_Object_ev_Record_0"},
      {"type": 7, "number": 5, "code": "ktl_Object_ev_Record_0"},
      {"type": 3, "number": 0, "code": "ktl_Object_ev_Record_0"}]}],
    "rooms": [
      {"name": "rm_0", "instances": [{"object": "ob_a", "layer": "Instances"}],
       "layers": [{"name": "Instances", "depth": 0}, {"name": "effect_probe", "type": "effect", "depth": -10}]},
      {"name": "rm_1", "instances": [{"object": "ob_a", "layer": "Instances"}],
       "layers": [{"name": "Instances", "depth": 0},
                  {"name": "Glow", "type": "effect", "depth": -10, "effect": {"type": "_effect_probe"}}]}]})";

class EffectLoop : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        g_hosts.clear();
    }
    void TearDown() override {
        EventsTest::TearDown();
        m_scripts.reset();
        FINALIZE_Effects();
    }
    // Packs and loads the game, puts the constructor script in the script
    // table and starts the game.
    void Start() {
        m_file = packer::PackGameData(std::string("{") + kEventsCode + kGame);
        FINALIZE_Code_Function();
        ASSERT_TRUE(GetResolution(m_file.data(), uint32_t(m_file.size())));
        ASSERT_TRUE(LoadGameData(m_file.data(), uint32_t(m_file.size())));
        m_scripts = std::make_unique<TestScriptTable>(
            std::vector<TestScript>{{"ktl_Script__effect_probe", 0x80000000u, AsScript(Probe)}});
        Run_Start();
    }
    // The runs as "what/host" for effects and "event type,number" for the object.
    std::vector<std::string> Runs() const {
        std::vector<std::string> out;
        for (const EventRun& r : g_eventRuns)
            out.push_back(r.code == "event" ? "event " + std::to_string(r.type) + "," + std::to_string(r.number)
                                            : r.code + "/" + std::to_string(r.self));
        return out;
    }
    // Sequence s as an element of the room's "Instances" layer, built as the
    // room builds its own (the layer null, with a failure, where it is missing).
    struct Placed {
        CLayer* layer = nullptr;
        CLayerSequenceElement* element = nullptr;
    };
    static Placed PlaceOnInstances(const CSequence* s) {
        Placed placed;
        placed.layer = CLayerManager::GetLayerFromName(Run_Room, "Instances");
        if (!placed.layer) {
            ADD_FAILURE() << "the room has no Instances layer";
            return placed;
        }
        placed.element = CLayerManager::GetNewSequenceElement();
        placed.element->m_sequenceIndex = s->m_id;
        CLayerManager::AddNewElement(Run_Room, placed.layer, placed.element, false);
        CLayerManager::BuildElementRuntimeData(Run_Room, placed.layer, placed.element);
        return placed;
    }
    std::unique_ptr<TestScriptTable> m_scripts;
};

TEST_F(EffectLoop, EachRoomsLayerEffectIsMadeAtGameStartAndHearsRoomStartAfterTheInstances) {
    Start();
    // One host for each room's effect layer, made before the first room started.
    ASSERT_EQ(g_hosts.size(), 2u);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"event 7,4", "fx room_start/0"}));
}

TEST_F(EffectLoop, TheEffectStepsOncePerFrameBeforeTheObjectsStep) {
    Start();
    g_eventRuns.clear();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Runs(),
              (std::vector<std::string>{"fx step/0", "event 3,0", "fx step/0", "event 3,0", "fx step/0", "event 3,0"}));
    // Hidden, its layer's effect does not step; the objects still do.
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, "effect_probe");
    ASSERT_NE(layer, nullptr);
    layer->m_visible = false;
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(Runs(), std::vector<std::string>{"event 3,0"});
}

void SeqMoment(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_eventRuns.push_back({"seq moment", -1, -1, -1, -1});
    result.kind = KIND_UNDEFINED;
}
void SeqStep(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_eventRuns.push_back({"seq step", -1, -1, -1, -1});
    result.kind = KIND_UNDEFINED;
}
void SeqAsync(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_eventRuns.push_back({"seq async", -1, -1, -1, -1});
    result.kind = KIND_UNDEFINED;
}

// The step's order: the layer effects, then the sequences (their moments
// here), then the sequence instances' "event_step", then the objects' Step.
TEST_F(EffectLoop, TheSequencesStepBetweenTheEffectsAndTheObjectsStep) {
    Start();
    CSequence* s = g_SequenceManager.GetNewSequence();
    s->m_length = 10;
    s->m_loopmode = 1;
    s->m_playbackSpeed = 1;
    s->m_playbackSpeedType = 1;
    auto* key = static_cast<CMomentEventKey*>(SequenceNewKey(SEQ_KEYS_MOMENT_EVENT));
    key->m_channel = 0;
    RValue moment = MethodOf(SeqMoment);
    key->SetEvent(&moment);
    auto* k = new Keyframe();
    k->m_length = 1;
    k->AddKey(0, key);
    Sequence_MomentEvents(s)->Add(k);
    RValue step = MethodOf(SeqStep);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_STEP, &step);
    const Placed placed = PlaceOnInstances(s);
    ASSERT_NE(placed.layer, nullptr);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(Runs(), (std::vector<std::string>{"fx step/0", "seq moment/-1", "seq step/-1", "event 3,0"}));
    CLayerManager::RemoveElement(Run_Room, placed.layer, placed.element, false, false);
    FREE_RValue(&moment);
    FREE_RValue(&step);
    FINALIZE_Sequence_Main();
}

// Of the asynchronous events only the system event reaches a sequence's method.
TEST_F(EffectLoop, AnAsynchronousSystemEventReachesTheSequencesMethod) {
    Start();
    CSequence* s = g_SequenceManager.GetNewSequence();
    s->m_length = 10;
    RValue method = MethodOf(SeqAsync);
    g_SequenceManager.SetEventMethod(s->m_id, SEQ_EVENT_ASYNC_SYSTEM, &method);
    const Placed placed = PlaceOnInstances(s);
    ASSERT_NE(placed.layer, nullptr);
    g_eventRuns.clear();
    HandleWebEvent(62);
    HandleWebEvent(75);
    EXPECT_EQ(Runs(), std::vector<std::string>{"seq async/-1"});
    CLayerManager::RemoveElement(Run_Room, placed.layer, placed.element, false, false);
    FREE_RValue(&method);
    FINALIZE_Sequence_Main();
}

TEST_F(EffectLoop, ARoomChangeEndsTheOldRoomsEffectBeforeItsInstancesAndStartsTheNewOnes) {
    Start();
    g_eventRuns.clear();
    // The change pending from the start of the frame ends its step at once.
    New_Room = 1;
    Frame();
    EXPECT_EQ(Runs(), (std::vector<std::string>{"fx room_end/0", "event 7,5", "event 7,4", "fx room_start/1"}));
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(Runs(), (std::vector<std::string>{"fx step/1", "event 3,0"}));
}

TEST_F(EffectLoop, ACopiedRoomKeepsItsEffectLayersAndStepsThem) {
    Start();
    CRoom* source = Room_Data(1);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->m_effectLayerIDs.size(), 1u);
    CRoom copy;
    copy.Assign(source, false, false);
    EXPECT_EQ(copy.m_effectLayerIDs, source->m_effectLayerIDs);
    g_eventRuns.clear();
    g_EffectsManager.StepEffectsForRoom(&copy);
    EXPECT_EQ(Runs(), std::vector<std::string>{"fx step/1"});
}

TEST_F(EffectLoop, GameEndTakesTheEffectsOffEveryRoomsLayers) {
    Start();
    g_eventRuns.clear();
    Run_EndGame();
    // The room's end is heard before the game lets go of its effects.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"fx room_end/0", "event 7,5"}));
    EXPECT_FALSE(g_EffectsManager.m_initialised);
    for (int r = 0; r < 2; ++r) {
        CRoom* room = Room_Data(r);
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(room->m_effectLayerIDs.empty());
        for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
            EXPECT_FALSE(EffectsManager::IsRValueAnEffect(&l->m_effect)) << l->m_pName;
    }
}

}  // namespace
