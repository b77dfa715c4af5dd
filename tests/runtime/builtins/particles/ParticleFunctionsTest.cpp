// The particle built-ins as scripts call them: registration, handles and
// their errors, the exists built-ins that never raise, layers by name and
// id, time units, and the effects on layers.
#include <string>

#include "runtime/builtins/world/DebugEventFunctions.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/effects/particles/BuiltinEffects.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "tests/runtime/builtins/particles/ParticleBuiltinsFixture.h"

namespace {

using assetcall::Call;
using assetcall::ErrorOf;
using assetcall::Number;

// Drives the particle built-ins by registered name and checks them from both sides: by the value,
// its kind or the error text a call gives, and by the tables behind it. A system is made before
// its emitters, because the emitter built-ins take both handles. The fixture starts the particle
// module afresh for each test, so ids count from 0, and several tests rely on that. ErrorOf gives
// an empty string for a call that raises nothing.
RValue AStruct() {
    RValue v = Kind(KIND_STRUCT);
    v.pObj = JS_NewStandardObject();
    return v;
}

// An argc of -1 marks a built-in that takes a varying number of arguments, such as
// part_system_create with or without an asset.
TEST_F(ParticleBuiltins, EveryNameIsRegisteredWithItsCountAndSpellingsShareAHandler) {
    const struct {
        const char* name;
        int argc;
    } rows[] = {{"part_type_create", 0},
                {"part_type_color_rgb", 7},
                {"particle_add", 1},
                {"part_system_create", -1},
                {"part_system_create_layer", -1},
                {"part_emitter_region", 8},
                {"effect_create_depth", 6},
                {"effect_clear", 0}};
    for (const auto& r : rows) {
        int id = -1;
        // Stops the test when the name is unknown, since id would still be -1 and index before the
        // table.
        ASSERT_TRUE(Code_Function_Find(r.name, &id)) << r.name;
        EXPECT_EQ(the_functions[id].f_argnumb, r.argc) << r.name;
    }
    // The fixture registers the particle family alone, so the size of the whole table is the size
    // of the family; a built-in added or dropped changes this number.
    EXPECT_EQ(the_numb, 80);
    int color = -1, colour = -1;
    Code_Function_Find("part_particles_create_color", &color);
    Code_Function_Find("part_particles_create_colour", &colour);
    EXPECT_EQ(the_functions[color].f_routine, the_functions[colour].f_routine);
}

// Five kinds of value that name nothing go into each handle position; a raise would end the test,
// since Call lets it through.
TEST_F(ParticleBuiltins, ExistsAnswersZeroForWhatNamesNothingAndNeverRaises) {
    const int32_t t = Made("part_type_create", {}, kParticleTypeTag);
    const int32_t s = Made("part_system_create", {}, kParticleSystemTag);
    const int32_t e = Made("part_emitter_create", {System(s)}, kParticleEmitterTag);
    // Makes a new value on each use, so no two calls share a struct.
    const auto nothing = [&](int i) -> RValue {
        switch (i) {
            case 0:
                return Undef();
            case 1:
                return AStruct();
            case 2:
                return assetcall::Ref(0x01000001, 0);  // a sprite
            case 3:
                return Num(-1);
            default:
                return Num(50);  // past every table
        }
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Number("part_type_exists", {nothing(i)}), 0);
        EXPECT_EQ(Number("part_system_exists", {nothing(i)}), 0);
        EXPECT_EQ(Number("part_emitter_exists", {System(s), nothing(i)}), 0);
        // A good emitter id does not help when the system names nothing: both handles have to
        // resolve.
        EXPECT_EQ(Number("part_emitter_exists", {nothing(i), Emitter(e)}), 0);
        // Unlike part_type_exists below, particle_exists answers a boolean, even for nothing.
        RValue r = Call("particle_exists", {nothing(i)});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_BOOL));
        EXPECT_EQ(r.val, 0);
    }
    // What exists answers the number 1, not a boolean.
    RValue r = Call("part_type_exists", {Type(t)});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
    EXPECT_EQ(r.val, 1);
    // A plain number works as well as a reference, for the system and for the emitter.
    EXPECT_EQ(Number("part_system_exists", {Num(s)}), 1);
    EXPECT_EQ(Number("part_emitter_exists", {System(s), Num(e)}), 1);
}

// Whole messages are compared, so the wording, the argument number and the name of the kind are
// all fixed here. The row for s + 5 expects 5 in the text, which holds because the first system
// gets id 0. Where a message ends in a maximum, that is one past the last id of the table: with
// one emitter, id 1 is refused with a maximum of 1.
TEST_F(ParticleBuiltins, HandleErrorsNameTheBuiltinTheArgumentAndTheKind) {
    const int32_t t = Made("part_type_create", {}, kParticleTypeTag);
    const int32_t s = Made("part_system_create", {}, kParticleSystemTag);
    const int32_t e = Made("part_emitter_create", {System(s)}, kParticleEmitterTag);
    // Rows with a valid first handle reach the test of a later argument, such as the third of
    // part_type_step.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"part_type_shape",
         {Undef(), Num(1)},
         "part_type_shape argument 1 incorrect type (undefined) expecting a particle_type"},
        {"part_type_shape",
         {System(s), Num(1)},
         "part_type_shape argument 1 incorrect type (particle_system_instance) expecting a particle_type"},
        {"part_type_shape",
         {Type(7), Num(1)},
         "part_type_shape argument 1 invalid reference to (particle_type) - requested 7 max is 1"},
        {"part_type_step",
         {Type(t), Num(1), Undef()},
         "part_type_step argument 3 incorrect type (undefined) expecting a particle_type"},
        {"part_particles_count",
         {System(s + 5)},
         "part_particles_count argument 1 invalid reference to (particle_system_instance) - requested 5"},
        {"part_emitter_region",
         {System(s), Emitter(1), Num(0), Num(1), Num(0), Num(1), Num(0), Num(0)},
         "part_emitter_region argument 2 invalid reference to (particle_emitter) - requested 1 max is 1"},
        {"part_emitter_delay",
         {System(s), Emitter(e), Num(1), Num(2), Num(2)},
         "part_emitter_delay invalid argument 5 expecting a time source unit"},
        {"part_emitter_interval",
         {System(s), Emitter(e), Num(1), Num(2), Num(-1)},
         "part_emitter_interval invalid argument 5 expecting a time source unit"},
        {"part_type_sprite",
         {Type(t), Num(3), Num(0), Num(0), Num(0)},
         "part_type_sprite argument 2 invalid reference to (sprite) - requested 3 max is 0"},
        {"part_particles_burst",
         {System(s), Num(0), Num(0), Asset(0)},
         "part_particles_burst argument 4 invalid reference to (particle_system_resource) - requested 0"},
        // Arguments the script left out read as undefined.
        {"part_particles_count",
         {},
         "part_particles_count argument 1 incorrect type (undefined) expecting a particle_system_instance"},
        {"particle_get_info",
         {},
         "particle_get_info argument 1 incorrect type (undefined) expecting a particle_system_resource"},
        {"part_system_create_layer",
         {},
         "part_system_create_layer argument 1 incorrect type (undefined) expecting a layer"},
        {"part_system_create_layer",
         {Str("nowhere")},
         "part_system_create_layer invalid argument 1 layer name (nowhere) does not exist"},
        {"part_system_layer",
         {System(s), Num(999)},
         "part_system_layer invalid argument 2 layer ID (999) does not exist"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.message);
}

// Types raise on a second destroy, while emitters and systems ignore an id that no longer exists.
TEST_F(ParticleBuiltins, DestroyingTwiceRaisesOnlyForTypes) {
    const int32_t t = Made("part_type_create", {}, kParticleTypeTag);
    const int32_t s = Made("part_system_create", {}, kParticleSystemTag);
    const int32_t e = Made("part_emitter_create", {System(s)}, kParticleEmitterTag);
    EXPECT_EQ(ErrorOf("part_type_destroy", {Type(t)}), "");
    // The maximum is still 1 after the type is gone: its slot stays in the table, only empty.
    EXPECT_EQ(ErrorOf("part_type_destroy", {Type(t)}),
              "part_type_destroy argument 1 invalid reference to (particle_type) - requested 0 max is 1");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ErrorOf("part_emitter_destroy", {System(s), Emitter(e)}), "");
        // Ids that were never given out are ignored in the same way.
        EXPECT_EQ(ErrorOf("part_emitter_destroy", {System(s + 9), Emitter(e + 9)}), "");
    }
    EXPECT_EQ(ErrorOf("part_system_destroy", {System(s)}), "");
    EXPECT_EQ(ErrorOf("part_system_destroy", {System(s)}), "");
    EXPECT_FALSE(ParticleSystem_Exists(s));
}

TEST_F(ParticleBuiltins, PlainNumbersAndAnyIdsAreTakenAsIds) {
    // Asserted, because the calls below use the number 0 as this type's id.
    ASSERT_EQ(Made("part_type_create", {}, kParticleTypeTag), 0);
    Call("part_type_shape", {Num(0), Num(4)});
    EXPECT_EQ(ParticleType_Get(0)->shape, kParticleShapeStar);
    // The step and death types are stored without a test.
    Call("part_type_step", {Num(0), Num(2), Type(33)});
    Call("part_type_death", {Type(0), Num(1), Num(-1)});
    EXPECT_EQ(ParticleType_Get(0)->step_type, 33);
    EXPECT_EQ(ParticleType_Get(0)->death_type, -1);
}

TEST_F(ParticleBuiltins, SystemsFromNothingFromAssetsAndOnLayers) {
    const int32_t s = Made("part_system_create", {}, kParticleSystemTag);
    EXPECT_TRUE(ParticleSystem_Exists(s));
    // The asset's index is both what part_system_create takes and what the new system keeps in its
    // asset field.
    CParticleSystem* asset = CParticleSystem::Create();
    const int32_t index = asset->index;
    const int32_t fromAsset = Made("part_system_create", {Asset(index)}, kParticleSystemTag);
    EXPECT_EQ(RParticleSystemManager::Get(fromAsset)->asset, index);
    // After the delete the same reference that worked above raises, so holding a reference does
    // not keep an asset alive.
    Call("particle_delete", {Asset(index)});
    EXPECT_EQ(ErrorOf("part_system_create", {Asset(index)}),
              "part_system_create argument 1 invalid reference to (particle_system_resource) - requested " +
                  std::to_string(index));

    CLayer* layer = CLayerManager::AddLayer(Run_Room, 40, false, "Sparks");
    // Layer names are matched without regard to case: sparks finds Sparks.
    const int32_t byName = Made("part_system_create_layer", {Str("sparks")}, kParticleSystemTag);
    // With true as the optional second argument destroy_at_room_end is cleared; without it the
    // flag is set.
    const int32_t kept = Made("part_system_create_layer", {Str("Sparks"), builtincall::Bool(true)}, kParticleSystemTag);
    EXPECT_TRUE(RParticleSystemManager::Get(byName)->destroy_at_room_end);
    EXPECT_FALSE(RParticleSystemManager::Get(kept)->destroy_at_room_end);
    RValue l = Call("part_system_get_layer", {System(byName)});
    EXPECT_EQ(KIND_OF(&l), uint32_t(KIND_NUMBER));
    EXPECT_EQ(l.val, layer->m_id);
    // Moved by a layer reference.
    CLayer* other = CLayerManager::AddLayer(Run_Room, -5, false, "Top");
    // After the move get_layer answers the new layer's id in place of the first one.
    Call("part_system_layer", {System(byName), assetcall::Ref(0x08000006, other->m_id)});
    EXPECT_EQ(Number("part_system_get_layer", {System(byName)}), other->m_id);
}

TEST_F(ParticleBuiltins, EmittersStreamAndCountThroughTheFamily) {
    const int32_t t = Made("part_type_create", {}, kParticleTypeTag);
    const int32_t s = Made("part_system_create", {}, kParticleSystemTag);
    const int32_t e = Made("part_emitter_create", {System(s)}, kParticleEmitterTag);
    // Equal bounds fix the life at exactly 3 updates, which makes the count below certain.
    Call("part_type_life", {Type(t), Num(3), Num(3)});
    Call("part_emitter_region", {System(s), Emitter(e), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
    Call("part_emitter_stream", {System(s), Emitter(e), Type(t), Num(2)});
    for (int i = 0; i < 5; ++i) Call("part_system_update", {System(s)});
    // Five updates emit 5 * 2 = 10 particles, but each lives 3 updates, so three pairs are alive:
    // 3 * 2 = 6.
    EXPECT_EQ(Number("part_particles_count", {System(s)}), 6);
    // Unit 1 is accepted where 2 and -1 raise. No update follows, so the interval does not touch
    // the counts below.
    Call("part_emitter_interval", {System(s), Emitter(e), Num(3), Num(3), Num(1)});
    Call("part_particles_clear", {System(s)});
    EXPECT_EQ(Number("part_particles_count", {System(s)}), 0);
    Call("part_particles_create_colour", {System(s), Num(1), Num(2), Type(t), Num(0xFF), Num(4)});
    // The last argument is the number to create, and the system had just been emptied.
    EXPECT_EQ(Number("part_particles_count", {System(s)}), 4);
}

// An effect at a depth uses the layer of that depth, and the layer keeps the id of its effect
// system in m_effectPS. A ring adds one particle, so the counts tell whether the second call
// joined the first system or made another.
TEST_F(ParticleBuiltins, DepthEffectsShareALayerAndItsSystemUntilItIsDestroyed) {
    Call("effect_create_depth", {Num(120), Num(kEffectRing), Num(5), Num(5), Num(0), Num(0xFFFFFF)});
    CLayer* layer = CLayerManager::GetLayerWithDepth(Run_Room, 120, true);
    ASSERT_NE(layer, nullptr);
    const int32_t first = layer->m_effectPS;
    ASSERT_TRUE(ParticleSystem_Exists(first));
    Call("effect_create_depth", {Num(120), Num(kEffectRing), Num(5), Num(5), Num(0), Num(0xFFFFFF)});
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(Run_Room, 120, true), layer);
    EXPECT_EQ(layer->m_effectPS, first);
    EXPECT_EQ(ParticleSystem_Particles_Count(first), 2);
    // effect_clear empties the below and above systems only.
    Call("effect_create_below", {Num(kEffectSpark), Num(0), Num(0), Num(1), Num(0)});
    Call("effect_clear", {});
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_below), 0);
    // Still the two rings: the system of a depth layer is out of effect_clear's reach.
    EXPECT_EQ(ParticleSystem_Particles_Count(first), 2);
    // After a script destroys the system, the next effect has to notice it and give the layer a
    // live one.
    Call("part_system_destroy", {System(first)});
    Call("effect_create_depth", {Num(120), Num(kEffectRing), Num(5), Num(5), Num(0), Num(0xFFFFFF)});
    EXPECT_TRUE(ParticleSystem_Exists(layer->m_effectPS));
    // One particle, not three: the new system starts empty.
    EXPECT_EQ(ParticleSystem_Particles_Count(layer->m_effectPS), 1);
}

// A script can destroy the system of ps_above like one of its own. The second effect must not rely
// on the dead id; a count of 1 shows a live system that holds the second star alone.
TEST_F(ParticleBuiltins, AnEffectSystemDestroyedByAScriptIsMadeAgainForTheNextEffect) {
    Call("effect_create_above", {Num(kEffectStar), Num(0), Num(0), Num(0), Num(0)});
    Call("part_system_destroy", {System(ps_above)});
    Call("effect_create_above", {Num(kEffectStar), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 1);
}

TEST_F(ParticleBuiltins, DebugEventCountsTheParticleTables) {
    ParticleFunctions_Link();
    Made("part_type_create", {}, kParticleTypeTag);
    const int32_t a = Made("part_system_create", {}, kParticleSystemTag);
    const int32_t b = Made("part_system_create", {}, kParticleSystemTag);
    // One emitter goes on a and two on b, three in all.
    for (int32_t s : {a, b, b}) Made("part_emitter_create", {System(s)}, kParticleEmitterTag);
    // Destroying a takes its emitter with it, so the event must count 1 system and 2 emitters; the
    // type belongs to no system and stays.
    Call("part_system_destroy", {System(a)});
    RValue result = Undef();
    std::vector<RValue> args = {Str("ResourceCounts"), builtincall::Bool(true)};
    // The event's routine is called directly, not by name through Call, so the test frees the
    // arguments itself.
    F_DebugEvent(result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& v : args) FREE_RValue(&v);
    ASSERT_EQ(KIND_OF(&result), uint32_t(KIND_STRUCT));
    // Reads a count stored as a 64-bit integer or as a double. An absent member gives -999, which
    // no count can equal.
    const auto member = [&](const char* name) {
        const RValue* v = result.pObj->FindValue(name);
        return !v ? -999.0 : KIND_OF(v) == KIND_INT64 ? double(v->v64) : v->val;
    };
    EXPECT_EQ(member("partSystemCount"), 1);
    EXPECT_EQ(member("partEmitterCount"), 2);
    EXPECT_EQ(member("partTypeCount"), 1);
}

}  // namespace
