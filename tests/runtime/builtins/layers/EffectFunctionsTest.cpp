// Effects from scripts: definitions read from their JSON (the "FEDS" chunk,
// a global "<kind>_info" text), instances of filter kinds with their
// parameters, and effects on the layers of the target room.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/effects/Effects.h"
#include "runtime/graphics/Shader.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/world/Room.h"
#include "tests/runtime/builtins/layers/ChunkBytes.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace EffectFunctionsTestLocal {

using namespace assetcall;

// A tint filter: a float vector of four with three defaults, an int with a
// range, a bool, a sampler with both options, and a parameter of no known
// type; then an entry that is no struct.
const char* kTintJson = R"({"name": "_filter_tint", "displayname": "Tint", "type": "filter",
  "parameters": [
    {"name": "g_Colour", "type": "float", "elements": 4, "defaults": [1, 0, 0]},
    {"name": "g_Strength", "type": "float", "elements": 1, "default": 0.5},
    {"name": "g_Steps", "type": "int", "elements": 1, "default": 3, "min": 1, "max": 9},
    {"name": "g_Invert", "type": "bool", "elements": 1, "default": true},
    {"name": "g_Noise", "type": "sampler", "elements": 1, "default": "spr_missing", "options": "repeat|filter"},
    {"name": "g_Odd", "type": "half", "elements": 1, "default": 2},
    7
  ]})";

using Bytes = ChunkBytes;

RValue StructValue(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// A value of another kind gives an empty list, so a builtin that answers -1 fails the comparison
// instead of having its bits read as an array pointer.
std::vector<double> Numbers(const RValue& v) {
    std::vector<double> out;
    if (KIND_OF(&v) != KIND_ARRAY) return out;
    for (int32_t i = 0; i < v.pRefArray->m_length; ++i) out.push_back(REAL_RValue(&v.pRefArray->m_items[i]));
    return out;
}

// Stands the effects up against one shader, one room with a layer "Effects" and the tint
// definition. The shader table and the current room are globals swapped for members of the
// fixture, so they have to be put back before the fixture goes.
class EffectBuiltins : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        // A filter's implementation is its kind with "_shader" added, and fx_create looks for a
        // shader of that name. Without this entry "_filter_tint" would give -1, as "_filter_blur"
        // does below.
        m_shader.name = "_filter_tint_shader";
        m_shaders[0] = &m_shader;
        m_savedShaders = g_ShaderArray;
        m_savedTotal = g_ShaderTotal;
        g_ShaderArray = m_shaders;
        g_ShaderTotal = 1;
        m_savedRoom = Run_Room;
        Run_Room = &m_room;
        m_layer = CLayerManager::AddLayer(&m_room, 0, false, "Effects");
        LoadChunk();
    }
    // The globals point into m_shaders and m_room, which end with the fixture, so they are
    // restored first.
    void TearDown() override {
        g_ShaderArray = m_savedShaders;
        g_ShaderTotal = m_savedTotal;
        Run_Room = m_savedRoom;
        FINALIZE_Effects();
        ResourceBuiltins::TearDown();
    }
    // Lays out the two texts, then the chunk with one entry, and loads it. Called again by a test,
    // it adds a definition or replaces the one of the same kind.
    void LoadChunk(const char* kind = "_filter_tint", const char* text = kTintJson) {
        Bytes f;
        // A leading word keeps the texts off offset 0. With the default kind the name stands at 4
        // and, being 12 characters and a terminator, is followed by the JSON at 17.
        f.Word(0);
        // The two initialisers run in order, so the name is written before the JSON.
        const uint32_t name = f.Text(kind), json = f.Text(text);
        // Nothing is padded, so the chunk starts wherever the JSON's terminator ended, aligned or
        // not.
        const uint32_t chunk = f.Word(0);
        f.Word(1);
        // The size is taken before this word is appended, so four more is the offset just behind
        // it, where the entry's name and JSON offsets follow.
        f.Word(uint32_t(f.b.size() + 4));
        f.Word(name);
        f.Word(json);
        // The offsets in the entry count from the start of the buffer and not from the chunk,
        // which is why the buffer's start is passed as well.
        EffectDefs_Load(f.b.data() + chunk, uint32_t(f.b.size() - chunk), f.b.data());
    }
    // Gives null when fx_create answers with something that is no effect, such as -1, so a test
    // asserts on the pointer before using it.
    EffectInstance* Create(const char* kind) {
        RValue r = Call("fx_create", {Str(kind)});
        return EffectsManager::IsRValueAnEffect(&r) ? static_cast<EffectInstance*>(r.pObj) : nullptr;
    }
    Shader m_shader;
    Shader* m_shaders[1] = {};
    Shader** m_savedShaders = nullptr;
    int m_savedTotal = 0;
    CRoom m_room;
    CRoom* m_savedRoom = nullptr;
    CLayer* m_layer = nullptr;
};

// Seven entries stand in the JSON. The number 7 is dropped with a console line, while the
// parameter of type "half" stays as the sixth with no type.
TEST_F(EffectBuiltins, DefinitionsReadTheirParametersFromJson) {
    const EffectInfo* info = g_EffectsManager.GetEffectInfo("_filter_tint");
    EXPECT_EQ(info->kind, FX_KIND_FILTER);
    EXPECT_EQ(info->implementation, "_filter_tint_shader");
    ASSERT_EQ(info->parameters.size(), 6u);  // the entry that is no struct is left out
    EXPECT_NE(builtincall::Console().find("Malformed parameter in filter/effect _filter_tint\n"), std::string::npos);
    // Four elements with three defaults: the value not given is filled with zero.
    EXPECT_EQ(info->parameters[0].defaults.f, (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(info->parameters[2].minimum.i, std::vector<int32_t>{1});
    EXPECT_EQ(info->parameters[2].maximum.i, std::vector<int32_t>{9});
    EXPECT_TRUE(info->parameters[4].repeat);
    EXPECT_TRUE(info->parameters[4].filter);
    EXPECT_EQ(info->parameters[5].type, FX_PARAM_NONE);
}

// A bool parameter takes a number as the argument readers take one for a
// bool: true only above one half. The same rule holds for a single default
// and for each value of a list, and the host members show it.
TEST_F(EffectBuiltins, ABoolDefaultIsTrueOnlyAboveOneHalf) {
    // The JSON text of a default and the truth it must give. 0.5 itself is still false, and
    // 9000000000 and its negative lie outside the range of an int32, so they must be judged by
    // their value and not by a narrowed one.
    const struct {
        const char* json;
        int32_t truth;
    } cases[] = {{"true", 1}, {"false", 0}, {"1", 1}, {"0", 0},          {"0.3", 0},        {"0.5", 0},
                 {"0.7", 1},  {"-1", 0},    {"2", 1}, {"9000000000", 1}, {"-9000000000", 0}};
    // Each case is used twice: as the single default of its own parameter, b0 to b10, and as one
    // value in the defaults of the parameter "list".
    std::string parameters, list;
    for (size_t k = 0; k < std::size(cases); ++k) {
        parameters += R"({"name": "b)" + std::to_string(k) + R"(", "type": "bool", "elements": 1, "default": )" +
                      cases[k].json + "},";
        list += (k ? ", " : "") + std::string(cases[k].json);
    }
    // Each single parameter ends in a comma, so "list" has to come last to close the array
    // properly.
    const std::string text = R"({"name": "_filter_tint", "type": "filter", "parameters": [)" + parameters +
                             R"({"name": "list", "type": "bool", "elements": )" + std::to_string(std::size(cases)) +
                             R"(, "defaults": [)" + list + "]}]}";
    // The kind stays "_filter_tint" because that is the one with a shader in the table. This load
    // replaces the definition from SetUp, so the count below is 12 and not 6.
    LoadChunk("_filter_tint", text.c_str());
    const EffectInfo* info = g_EffectsManager.GetEffectInfo("_filter_tint");
    ASSERT_EQ(info->parameters.size(), std::size(cases) + 1);
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    const RValue* members = fx->GetVar("list");
    ASSERT_NE(members, nullptr);
    // The loop reads pRefArray, so anything but an array has to stop the test here.
    ASSERT_EQ(KIND_OF(members), KIND_ARRAY);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].json);
        // The definition is checked first, in both forms, then the members of the host made from
        // it. A conversion that differs in one of the four places shows up under its own case.
        EXPECT_EQ(info->parameters[k].defaults.b, std::vector<uint8_t>{uint8_t(cases[k].truth)});
        EXPECT_EQ(info->parameters.back().defaults.b[k], cases[k].truth);
        EXPECT_EQ(INT32_RValue(fx->GetVar(("b" + std::to_string(k)).c_str())), cases[k].truth);
        EXPECT_EQ(INT32_RValue(&members->pRefArray->m_items[k]), cases[k].truth);
    }
}

// Counts that no whole number holds, or that together count more values
// than one can, make their parameter malformed (converting them was
// undefined); an int parameter's values beyond the range are held at its ends.
TEST_F(EffectBuiltins, CountsBeyondTheWholeNumbersMakeAParameterMalformed) {
    // The load in SetUp has already written a malformed line for the tint filter, so the console
    // is emptied to hold just what this load writes.
    builtincall::Console().clear();
    // The first two have a count out of range. In "c" each count fits, but 65536 times 65536 is
    // 4294967296, which no 32-bit count holds and which would wrap to 0. "d" and "e" are kept.
    LoadChunk("_filter_counts", R"({"name": "_filter_counts", "type": "filter", "parameters": [
        {"name": "a", "type": "float", "elements": 1e300},
        {"name": "b", "type": "float", "elements": 1, "arraysize": -1e300},
        {"name": "c", "type": "float", "elements": 65536, "arraysize": 65536},
        {"name": "d", "type": "int", "elements": 1, "default": 1e300, "min": -1e300, "max": "nan"},
        {"name": "e", "type": "float", "elements": 2, "arraysize": 3}]})");
    const EffectInfo* info = g_EffectsManager.GetEffectInfo("_filter_counts");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->parameters.size(), 2u);
    const std::string& console = builtincall::Console();
    const std::string line = "Malformed parameter in filter/effect _filter_counts\n";
    size_t lines = 0;
    for (size_t at = console.find(line); at != std::string::npos; at = console.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 3u) << console;
    // Refused parameters leave no gap, so the fourth entry is now at index 0 and the fifth at
    // index 1.
    EXPECT_EQ(info->parameters[0].name, "d");
    // 1e300 is held at the upper end and -1e300 at the lower. The text "nan" is no number and
    // gives 0, without making the parameter malformed.
    EXPECT_EQ(info->parameters[0].defaults.i, std::vector<int32_t>{INT32_MAX});
    EXPECT_EQ(info->parameters[0].minimum.i, std::vector<int32_t>{INT32_MIN});
    EXPECT_EQ(info->parameters[0].maximum.i, std::vector<int32_t>{0});
    // Two elements in each of three array entries make six values.
    EXPECT_EQ(info->parameters[1].ValueCount(), 6);
}

// Values are read in two ways: fx_get_parameter shows what a script gets, and GetVar shows the
// member as it is stored, with its kind.
TEST_F(EffectBuiltins, AnInstanceStartsWithItsDefaultsOfEveryKind) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(TextOf("fx_get_name", {StructValue(fx)}), "_filter_tint");
    RValue colour = Call("fx_get_parameter", {StructValue(fx), Str("g_Colour")});
    EXPECT_EQ(Numbers(colour), (std::vector<double>{1, 0, 0, 0}));
    FREE_RValue(&colour);
    EXPECT_DOUBLE_EQ(Number("fx_get_parameter", {StructValue(fx), Str("g_Strength")}), 0.5);
    const RValue* steps = fx->GetVar("g_Steps");
    ASSERT_NE(steps, nullptr);
    // Number would hide the kind, so the stored member is looked at: an int parameter stays an
    // int32 and is not turned into a real.
    EXPECT_EQ(KIND_OF(steps), KIND_INT32);
    EXPECT_EQ(INT32_RValue(steps), 3);
    EXPECT_EQ(INT32_RValue(fx->GetVar("g_Invert")), 1);
    EXPECT_EQ(INT32_RValue(fx->GetVar("g_Noise")), -1);  // no sprite of that name
    // A parameter of no known type has no value to give. A missing member and an undefined one are
    // both accepted.
    EXPECT_EQ(fx->GetVar("g_Odd") ? KIND_OF(fx->GetVar("g_Odd")) : uint32_t(KIND_UNDEFINED), uint32_t(KIND_UNDEFINED));
    EXPECT_DOUBLE_EQ(Number("fx_get_single_layer", {StructValue(fx)}), 0);
    // A name the effect lacks, and a case that differs, leave -1.
    EXPECT_DOUBLE_EQ(Number("fx_get_parameter", {StructValue(fx), Str("g_colour")}), -1);
    // The names come in the order of the definition, and the one of no known type is among them.
    RValue names = Call("fx_get_parameter_names", {StructValue(fx)});
    EXPECT_EQ(builtincall::Texts(names),
              (std::vector<std::string>{"g_Colour", "g_Strength", "g_Steps", "g_Invert", "g_Noise", "g_Odd"}));
    FREE_RValue(&names);
}

TEST_F(EffectBuiltins, ParametersAreSetOneByOneAsArraysOrFromAStruct) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    // The four numbers after the name are gathered into the one vector. The last of them replaces
    // the zero that had filled the missing default.
    Call("fx_set_parameter", {StructValue(fx), Str("g_Colour"), Num(1), Num(0), Num(0), Num(1)});
    RValue colour = Call("fx_get_parameter", {StructValue(fx), Str("g_Colour")});
    EXPECT_EQ(Numbers(colour), (std::vector<double>{1, 0, 0, 1}));
    FREE_RValue(&colour);
    Call("fx_set_parameter", {StructValue(fx), Str("g_Strength"), Num(0.25)});
    EXPECT_DOUBLE_EQ(Number("fx_get_parameter", {StructValue(fx), Str("g_Strength")}), 0.25);

    RValue all = Call("fx_get_parameters", {StructValue(fx)});
    // pObj is read next, so a result that is no struct ends the test here.
    ASSERT_EQ(KIND_OF(&all), KIND_STRUCT);
    EXPECT_STREQ(all.pObj->m_className, "EffectParameterObject");
    RValue* strength = all.pObj->FindValue("g_Strength");
    ASSERT_NE(strength, nullptr);
    EXPECT_DOUBLE_EQ(REAL_RValue(strength), 0.25);
    // Back through the struct: only the parameters' names are taken.
    strength->val = 0.75;
    // The struct takes any member, but the effect has no parameter of this name, so
    // fx_set_parameters must pass it over and not add it to the host.
    all.pObj->Add("g_Other", 5.0, 0);
    Call("fx_set_parameters", {StructValue(fx), StructValue(all.pObj)});
    EXPECT_DOUBLE_EQ(Number("fx_get_parameter", {StructValue(fx), Str("g_Strength")}), 0.75);
    EXPECT_EQ(fx->GetVar("g_Other"), nullptr);

    Call("fx_set_single_layer", {StructValue(fx), builtincall::Bool(true)});
    EXPECT_DOUBLE_EQ(Number("fx_get_single_layer", {StructValue(fx)}), 1);
}

// An unknown or unusable kind is answered with -1 and raises no error, so a script can test for
// it. A missing argument does raise one.
TEST_F(EffectBuiltins, KindsWithoutAShaderOrDefinitionGiveNoInstance) {
    EXPECT_DOUBLE_EQ(Number("fx_create", {Str("_filter_blur")}), -1);   // no "_filter_blur_shader"
    EXPECT_DOUBLE_EQ(Number("fx_create", {Str("effect_wobble")}), -1);  // no constructor script
    // A top-level array defines a kind of which nothing is made.
    g_EffectsManager.AddEffectInfo("_filter_tint", "[1, 2]");
    EXPECT_EQ(g_EffectsManager.GetEffectInfo("_filter_tint")->kind, FX_KIND_NONE);
    // The shader is still in the table, so the -1 comes from the definition's kind alone.
    EXPECT_DOUBLE_EQ(Number("fx_create", {Str("_filter_tint")}), -1);
    EXPECT_EQ(ErrorOf("fx_create", {}), "fx_create() - wrong number of arguments");
}

// The instance goes on answering from the definition it was made with: it keeps six names while
// the new definition has none. What an instance reads must therefore stay valid when its kind is
// defined again.
TEST_F(EffectBuiltins, AnInstanceOutlivesTheDefinitionThatReplacedItsOwn) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    g_EffectsManager.AddEffectInfo("_filter_tint", R"({"name": "_filter_tint", "type": "filter"})");
    EXPECT_EQ(TextOf("fx_get_name", {StructValue(fx)}), "_filter_tint");
    RValue names = Call("fx_get_parameter_names", {StructValue(fx)});
    EXPECT_EQ(builtincall::Texts(names).size(), 6u);
    FREE_RValue(&names);
    EXPECT_TRUE(g_EffectsManager.GetEffectInfo("_filter_tint")->parameters.empty());
}

TEST_F(EffectBuiltins, ABrokenDefinitionRaisesTheParseError) {
    // The text breaks off after the colon. Unlike a malformed parameter, which costs one entry and
    // a console line, JSON that cannot be parsed throws.
    EXPECT_THROW(g_EffectsManager.AddEffectInfo("_filter_x", "{\"name\": "), ZVKTLException);
}

TEST_F(EffectBuiltins, ArgumentErrorsComeBeforeAnythingChanges) {
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"fx_get_name", {Num(3)}, "fx_get_name() - parameter should be an FX object"});
    cases.push_back(
        {"fx_get_parameter", {Num(3), Str("a")}, "fx_get_parameter() - first parameter should be an FX object"});
    // The first argument is no effect either, yet the message is about the count: the number of
    // arguments is checked before their types.
    cases.push_back({"fx_set_parameter", {Num(3), Str("a")}, "fx_set_parameter() - wrong number of arguments"});
    cases.push_back(
        {"fx_set_parameters", {Num(3), Num(1)}, "fx_set_parameters() - first parameter should be an FX object"});
    // The layer does not exist, but the error is about the effect, the same as for the layer that
    // does exist in the next case.
    cases.push_back(
        {"layer_set_fx", {Str("missing"), Num(5)}, "layer_set_fx() - second parameter should be an FX object"});
    cases.push_back(
        {"layer_set_fx", {Str("Effects"), Num(5)}, "layer_set_fx() - second parameter should be an FX object"});
    cases.push_back({"layer_get_fx", {}, "layer_get_fx() - wrong number of arguments"});
    // The arguments are moved out of the case, so each case can be run just once.
    for (Case& c : cases) EXPECT_EQ(ErrorOf(c.builtin, std::move(c.args)), c.error) << c.builtin;
    // The refused layer_set_fx on "Effects" must not have touched the layer.
    EXPECT_EQ(KIND_OF(&m_layer->m_effect), uint32_t(KIND_UNDEFINED));
    EffectInstance* fx = Create("_filter_tint");
    // With a real effect first, the check gets as far as the second argument.
    EXPECT_EQ(ErrorOf("fx_set_parameters", {StructValue(fx), Num(1)}),
              "fx_set_parameters() - second parameter should be a parameter struct");
}

// Follows one layer from no effect to an effect set, switched off and on, and cleared. The room's
// list of layers with effects has to keep in step with it.
TEST_F(EffectBuiltins, LayersCarryTheirEffectUntilCleared) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    EXPECT_DOUBLE_EQ(Number("layer_get_fx", {Str("Effects")}), -1);
    Call("layer_set_fx", {Str("effects"), StructValue(fx)});  // names match without regard to case
    // Setting the effect also enters the layer's id in the room's list.
    EXPECT_EQ(m_room.m_effectLayerIDs, std::vector<int32_t>{m_layer->m_id});
    // The layer is named by a reference that holds its id this time, and the script gets back the
    // very object it set, not a copy.
    RValue got = Call("layer_get_fx", {Ref(0x8000006, m_layer->m_id)});
    ASSERT_EQ(KIND_OF(&got), KIND_STRUCT);
    EXPECT_EQ(got.pObj, fx);

    EXPECT_DOUBLE_EQ(Number("layer_fx_is_enabled", {Str("Effects")}), 1);
    Call("layer_enable_fx", {Str("Effects"), builtincall::Bool(false)});
    EXPECT_DOUBLE_EQ(Number("layer_fx_is_enabled", {Str("Effects")}), 0);
    Call("layer_enable_fx", {Str("Effects"), builtincall::Bool(true)});
    EXPECT_DOUBLE_EQ(Number("layer_fx_is_enabled", {Str("Effects")}), 1);
    // A layer that is not there reads as enabled, so a 1 here does not show that the layer exists.
    EXPECT_DOUBLE_EQ(Number("layer_fx_is_enabled", {Str("missing")}), 1);
    Call("layer_enable_fx", {Str("missing"), builtincall::Bool(false)});  // nothing to switch

    Call("layer_clear_fx", {Str("Effects")});
    EXPECT_DOUBLE_EQ(Number("layer_get_fx", {Str("Effects")}), -1);
    // Clearing takes the id out again. Switching off, above, is a different thing: the effect
    // stays on the layer.
    EXPECT_TRUE(m_room.m_effectLayerIDs.empty());
}

}  // namespace EffectFunctionsTestLocal
}  // namespace

// ---- rooms, steps and events --------------------------------------------------------

namespace {
namespace EffectFunctionsTestLocal {

// Holds one number for each call of a recording method. It is global because Record is handed over
// as a plain function and has no object to keep its state in.
std::vector<double> g_calls;

// Notes the first argument, or -1 for a call without arguments, so the list shows both how often a
// method ran and what it was given.
void Record(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_calls.push_back(argc > 0 ? REAL_RValue(&args[0]) : -1);
    result.kind = KIND_UNDEFINED;
}

// Gives the effect's host a method under `name` that records its calls.
void GiveMethod(EffectInstance* fx, const char* name) {
    // A method is an ordinary member of the host: a value of struct kind that points to a function
    // object.
    RValue m{};
    m.kind = KIND_STRUCT;
    m.pObj = JS_SetupFunction(Record, 0, false);
    fx->m_pHost->Add(name, m, 0);
}

// Clears the record before each test, since g_calls outlives the fixture.
class EffectRooms : public EffectBuiltins {
protected:
    void SetUp() override {
        EffectBuiltins::SetUp();
        g_calls.clear();
    }
};

// Two frames with the effect on two layers must give two calls and not four.
TEST_F(EffectRooms, AnEffectSharedByTwoLayersStepsOncePerFrame) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    GiveMethod(fx, "step");
    CLayer* second = CLayerManager::AddLayer(&m_room, 10, false, "More");
    Call("layer_set_fx", {Str("Effects"), StructValue(fx)});
    Call("layer_set_fx", {Str("More"), StructValue(fx)});
    g_EffectsManager.StepEffectsForRoom(&m_room);
    g_EffectsManager.StepEffectsForRoom(&m_room);
    EXPECT_EQ(g_calls.size(), 2u);
    // Switched off on both layers (or hidden), it no longer steps.
    Call("layer_enable_fx", {Str("Effects"), builtincall::Bool(false)});
    // One layer is switched off and the other hidden, so both ways of leaving out a layer are
    // covered at once.
    second->m_visible = false;
    g_EffectsManager.StepEffectsForRoom(&m_room);
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_FALSE(m_layer->m_effectApplied);
    // "More" is still hidden, so one active layer is enough to have the effect stepped again.
    Call("layer_enable_fx", {Str("Effects"), builtincall::Bool(true)});
    g_EffectsManager.StepEffectsForRoom(&m_room);
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(EffectRooms, RoomEventsAndLayerDrawingReachTheHost) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    GiveMethod(fx, "room_start");
    GiveMethod(fx, "layer_begin");
    Call("layer_set_fx", {Str("Effects"), StructValue(fx)});
    // Room events pass no argument, which Record notes as -1.
    g_EffectsManager.ExecuteEffectEventsForRoom("room_start", &m_room, false);
    EXPECT_EQ(g_calls, std::vector<double>{-1});
    // The host has no "room_end". The event is passed over without an error or a call.
    g_EffectsManager.ExecuteEffectEventsForRoom("room_end", &m_room, false);  // no such method
    EXPECT_EQ(g_calls.size(), 1u);

    // The hooks are global and Effects_Link replaces them, so they are saved here and set back
    // below. The check between is an EXPECT, because a failing ASSERT would return before they are
    // set back.
    const LayerDrawHooks saved = LayerDraw_Hooks();
    Effects_Link();
    // Called through the hook as the layer drawing does it. The layer's id arrives as the method's
    // argument.
    EXPECT_TRUE(LayerDraw_Hooks().callEffect(&m_layer->m_effect, "layer_begin", m_layer->m_id));
    LayerDraw_SetHooks(saved);
    EXPECT_EQ(g_calls, (std::vector<double>{-1, double(m_layer->m_id)}));
}

// A script switches an effect on or off for the next step: the drawing
// goes on as the last step left it until then.
TEST_F(EffectRooms, AnEffectSwitchedOnOrOffReachesTheDrawingAtTheNextStep) {
    EffectInstance* fx = Create("_filter_tint");
    ASSERT_NE(fx, nullptr);
    GiveMethod(fx, "layer_begin");
    Call("layer_set_fx", {Str("Effects"), StructValue(fx)});
    const LayerDrawHooks saved = LayerDraw_Hooks();
    Effects_Link();
    // Clears the record, asks for the layer's drawing call and tells whether it reached the host.
    // No step happens in here, so it can be asked before and after one.
    const auto drawn = [&] {
        g_calls.clear();
        ExecuteEffectFunction(m_layer, "layer_begin", 8, 0);
        return !g_calls.empty();
    };
    g_EffectsManager.StepEffectsForRoom(&m_room);
    EXPECT_TRUE(drawn());
    // Off comes first, since the effect starts out on. After the switch the drawing still shows
    // the old state, the opposite of the new one, and the step then brings it over: true and false
    // for off, false and true for on.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        Call("layer_enable_fx", {Str("Effects"), builtincall::Bool(on)});
        EXPECT_EQ(drawn(), !on);
        g_EffectsManager.StepEffectsForRoom(&m_room);
        EXPECT_EQ(drawn(), on);
    }
    LayerDraw_SetHooks(saved);
}

// Three layers: one with a description, one whose name "filter_tint" gives it the filter, and one
// named "tint" that gets nothing.
TEST_F(EffectRooms, LayersGetEffectsFromTheirDescriptionOrTheirName) {
    CLayer* named = CLayerManager::AddLayer(&m_room, 20, false, "filter_tint");
    CLayer* plain = CLayerManager::AddLayer(&m_room, 30, false, "tint");
    // The description is built on the heap, with its texts from ZVStrDup and its arrays from
    // new[], and is left to the layer: the test does not free it.
    auto* d = new CLayerEffectInfo();
    d->m_pType = ZVStrDup("_filter_tint");
    d->m_paramCount = 1;
    d->m_pParams = new CLayerEffectInfo::Param[1];
    d->m_pParams[0].m_pName = ZVStrDup("g_Strength");
    d->m_pParams[0].m_type = FX_PARAM_FLOAT;
    d->m_pParams[0].m_count = 1;
    d->m_pParams[0].m_pValues = new float[1]{0.9f};
    d->m_singleLayerOnly = true;
    m_layer->m_pEffectInfo = d;
    g_EffectsManager.SetupRoomEffects(&m_room);

    ASSERT_TRUE(EffectsManager::IsRValueAnEffect(&m_layer->m_effect));
    auto* fx = static_cast<EffectInstance*>(m_layer->m_effect.pObj);
    // 0.9 has no exact float, so the value read back as a double is compared within a tolerance.
    EXPECT_NEAR(REAL_RValue(fx->GetVar("g_Strength")), 0.9, 1e-6);
    EXPECT_DOUBLE_EQ(Number("fx_get_single_layer", {StructValue(fx)}), 1);
    ASSERT_TRUE(EffectsManager::IsRValueAnEffect(&named->m_effect));
    // The single-layer flag came from the other layer's description. An effect got by name starts
    // without it.
    EXPECT_DOUBLE_EQ(Number("fx_get_single_layer", {named->m_effect}), 0);
    EXPECT_EQ(KIND_OF(&plain->m_effect), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(m_room.m_effectLayerIDs.size(), 2u);

    // Cleaning must undo both ways of setup and empty the room's list, not just the layers.
    g_EffectsManager.CleanRoomEffects(&m_room);
    EXPECT_EQ(KIND_OF(&m_layer->m_effect), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(KIND_OF(&named->m_effect), uint32_t(KIND_UNDEFINED));
    EXPECT_TRUE(m_room.m_effectLayerIDs.empty());
}

}  // namespace EffectFunctionsTestLocal
}  // namespace

// ---- scripted effects ---------------------------------------------------------------

namespace {
namespace EffectFunctionsTestLocal {

// Counts the runs of the clean-up method. ScriptedEffects::SetUp sets it back to 0.
int g_cleanups = 0;

void Cleanup(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ++g_cleanups;
    result.kind = KIND_UNDEFINED;
}

// The constructor of "_effect_wobble": a member of its own and a clean-up.
ZVRValue& Wobble(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The constructor is called with the new host struct as its self, so the cast leads back to
    // the object the members are added to.
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    obj->Add("made_here", 1.0, 0);
    RValue m{};
    m.kind = KIND_STRUCT;
    m.pObj = JS_SetupFunction(Cleanup, 0, false);
    obj->Add("cleanup", m, 0);
    return result;
}

// Adds to the effects fixture what a constructor script needs: a global object and a script
// function registered under its compiled name.
class ScriptedEffects : public EffectBuiltins {
protected:
    void SetUp() override {
        EffectBuiltins::SetUp();
        m_savedGlobal = g_pGlobal;
        // A global object that is already there is used as it is. Otherwise one is made for the
        // test, and TearDown puts the null back.
        if (!g_pGlobal) {
            g_pGlobal = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
            g_pGlobal->m_flags |= ZVOBJ_EXTENSIBLE;
        }
        // The script's name follows the prefix "ktl_Script_", so the second underscore belongs to
        // "_effect_wobble" itself.
        LoadAssets({}, {}, {}, {{"ktl_Script__effect_wobble", 0x80000000u, Wobble}});
        g_cleanups = 0;
    }
    void TearDown() override {
        g_pGlobal = m_savedGlobal;
        EffectBuiltins::TearDown();
    }
    ZVObjectBase* m_savedGlobal = nullptr;
};

TEST_F(ScriptedEffects, AKindNamedAfterAConstructorScriptBuildsItsHostWithNew) {
    // The type "effect" makes the kind scripted, and "scriptname" names the constructor, where a
    // filter would look for a shader.
    g_EffectsManager.AddEffectInfo("_effect_wobble", R"({"name": "_effect_wobble", "type": "effect",
        "scriptname": "_effect_wobble",
        "parameters": [{"name": "amount", "type": "float", "elements": 1, "default": 2}]})");
    EffectInstance* fx = Create("_effect_wobble");
    ASSERT_NE(fx, nullptr);
    // Shows that the constructor ran on this effect's host, as no parameter has this name.
    ASSERT_NE(fx->GetVar("made_here"), nullptr);
    EXPECT_DOUBLE_EQ(Number("fx_get_parameter", {StructValue(fx), Str("amount")}), 2);
    EXPECT_EQ(TextOf("fx_get_name", {StructValue(fx)}), "_effect_wobble");
    // Its dispose method runs the clean-up the constructor gave it.
    ASSERT_TRUE(fx->m_pHost->HasValue("@@Dispose@@"));
    // The test calls the dispose method itself, so the count does not depend on when the object
    // would be collected.
    EXPECT_TRUE(CallObjectFunc(fx->m_pHost, "@@Dispose@@", 0, nullptr));
    EXPECT_EQ(g_cleanups, 1);
    // A default kind by name: "effect_..." names its constructor script.
    EXPECT_EQ(g_EffectsManager.GetEffectInfo("effect_other")->implementation, "effect_other");
    EXPECT_DOUBLE_EQ(Number("fx_create", {Str("effect_other")}), -1);
}

}  // namespace EffectFunctionsTestLocal
}  // namespace
