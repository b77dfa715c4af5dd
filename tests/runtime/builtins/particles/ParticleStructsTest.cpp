// Particle system assets as structs: particle_add's defaults, readings and
// errors (which leave nothing behind), and the info of assets and running
// systems.
#include <functional>
#include <string>

#include "runtime/core/objects/Structs.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "tests/runtime/builtins/particles/ParticleBuiltinsFixture.h"

namespace {

using assetcall::Call;
using assetcall::ErrorOf;

// Feeds description structs to particle_add and compares the outcome with the asset tables and
// with the structs the info built-ins give back. Description builds the input, Add turns a raise
// into -1 and a message, and Info reads an asset or system back and keeps the result for release
// at the end of the test. An asset holds its emitters as indices into g_PSEmitters and the types
// made for it as ids in ownedTypes, so checks go from the asset to those tables.
RValue Wrap(ZVObjectBase* o) {
    RValue v = Kind(KIND_STRUCT);
    v.pObj = o;
    return v;
}

// A struct with one emitter struct, set up by the caller.
struct Description {
    // Has no emitters key until AddEmitter is called, so an untouched Description is an empty
    // struct.
    ZVObjectBase* top = JS_NewStandardObject();
    std::vector<ZVObjectBase*> emitters;
    // Rebuilds the whole array and sets it again on each call. The array refers to the struct
    // objects themselves, so keys added to an emitter later, even after further AddEmitter calls,
    // are seen by particle_add.
    ZVObjectBase* AddEmitter() {
        emitters.push_back(JS_NewStandardObject());
        RValue list = builtincall::Array({});
        for (size_t i = 0; i < emitters.size(); ++i) {
            RValue e = Wrap(emitters[i]);
            SET_RValue(&list, &e, nullptr, int(i));
        }
        top->Add("emitters", list, 0);
        FREE_RValue(&list);
        return emitters.back();
    }
};

const RValue* Key(const RValue& s, const char* name) { return s.pObj->FindValue(name); }
// Reads val whatever the kind is, so it serves booleans as well as numbers; -12345 stands for an
// absent key.
double NumberAt(const RValue& s, const char* name) {
    const RValue* v = Key(s, name);
    return v ? v->val : -12345;
}
// Needs an emitters array with i inside it; neither is tested here, so check Length first.
const RValue& Element(const RValue& s, int i) { return Key(s, "emitters")->pRefArray->m_items[i]; }
int Length(const RValue& s) { return Key(s, "emitters")->pRefArray->m_length; }

// Freed templates leave null slots in g_PSEmitters, so its size would not do as a count.
int LiveTemplates() {
    int n = 0;
    for (const SEmitter* e : g_PSEmitters) n += e != nullptr;
    return n;
}

class ParticleStructs : public ParticleBuiltins {
protected:
    // particle_add of the description: the asset's index (-1 and the message on an error).
    int32_t Add(const Description& d, std::string* error = nullptr) {
        // Made checks the tag of the returned handle; when the built-in raises, those checks are
        // skipped and the catch takes over. The error string is written only on a raise, so it
        // stays empty on success.
        try {
            return Made("particle_add", {Wrap(d.top)}, kParticleAssetTag);
        } catch (const ZVKTLException& e) {
            if (error) *error = e.message();
        }
        return -1;
    }
    // An empty string means the asset was made.
    std::string AddError(const Description& d) {
        std::string error;
        Add(d, &error);
        return error;
    }
    RValue Info(RValue handle) { return Keep(Call("particle_get_info", {handle})); }
    // The returned value shares its struct with the kept one, so it is good until TearDown and
    // must not be freed by the test.
    RValue Keep(RValue v) {
        m_kept.push_back(v);
        return v;
    }
    // Releases the kept structs while the particle module still runs, then lets the base class end
    // it.
    void TearDown() override {
        for (RValue& v : m_kept) FREE_RValue(&v);
        ParticleBuiltins::TearDown();
    }
    std::vector<RValue> m_kept;
};

TEST_F(ParticleStructs, AnEmptyStructMakesAnAssetWithTheDefaults) {
    Description d;
    const int32_t index = Add(d);
    ASSERT_GE(index, 0);
    const RValue info = Info(Asset(index));
    ASSERT_EQ(KIND_OF(&info), uint32_t(KIND_STRUCT));
    EXPECT_EQ(RValueStringText(Key(info, "name")), std::string());
    for (const char* key : {"xorigin", "yorigin", "xdraw", "ydraw"}) EXPECT_EQ(NumberAt(info, key), 0) << key;
    EXPECT_EQ(KIND_OF(Key(info, "oldtonew")), uint32_t(KIND_BOOL));
    EXPECT_EQ(NumberAt(info, "oldtonew"), 1);
    EXPECT_EQ(NumberAt(info, "global_space"), 0);
    // The emitters array is present even when the description had none.
    EXPECT_EQ(Length(info), 0);
    EXPECT_EQ(Key(info, "angle"), nullptr);  // only running systems have it
}

TEST_F(ParticleStructs, AnEmptyEmitterIsAnEnabledScriptEmitterOfTypeZero) {
    Description d;
    d.AddEmitter();
    const CParticleSystem* asset = CParticleSystem::Get(Add(d));
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->emitters.size(), 1u);
    // The asset stores an index, not a pointer; the template itself lives in g_PSEmitters.
    const SEmitter* e = g_PSEmitters[size_t(asset->emitters[0])];
    EXPECT_TRUE(e->enabled);
    EXPECT_EQ(e->mode, kEmitterScript);
    EXPECT_EQ(e->parttype, 0);
    EXPECT_EQ(e->delay_unit, kUnitSteps);
    // Type 0 is only an id here: no type has been made, and as the emitter gave no type struct the
    // asset owns none.
    EXPECT_TRUE(asset->ownedTypes.empty());
}

// Numbers are cut towards zero, 1.9 to 1 and -1.9 to -1, and booleans and 64-bit integers are
// refused as numbers. The other way round a number does pass as a boolean: 0 is false and 2 is
// true. drawOrder is the reverse of oldtonew, so oldtonew 0 gives 1.
TEST_F(ParticleStructs, SystemKeysAreReadByTheirKinds) {
    const struct {
        const char* key;
        RValue value;
        int xorigin;
        int drawOrder;
        const char* error;
    } cases[] = {
        {"xorigin", Num(1.9), 1, 0, ""},
        {"xorigin", Num(-1.9), -1, 0, ""},
        {"xorigin", builtincall::Bool(true), 0, 0, "particle_add xorigin invalid type (bool) needs to be a number"},
        {"xorigin", Kind(KIND_INT64, int64_t(3)), 0, 0,
         "particle_add xorigin invalid type (int64) needs to be a number"},
        {"oldtonew", Num(0), 0, 1, ""},
        {"oldtonew", Num(2), 0, 0, ""},
        {"oldtonew", Str("yes"), 0, 0, "particle_add oldtonew invalid type (string) needs to be a bool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.error);
        Description d;
        d.top->Add(c.key, c.value, 0);
        std::string error;
        const int32_t index = Add(d, &error);
        EXPECT_EQ(error, c.error);
        // After an error there is no asset to look at, only the -1.
        if (*c.error) {
            EXPECT_EQ(index, -1);
            continue;
        }
        EXPECT_EQ(CParticleSystem::Get(index)->xorigin, c.xorigin);
        EXPECT_EQ(CParticleSystem::Get(index)->drawOrder, c.drawOrder);
    }
}

// The messages give the path to the value, list index included. A mode of -1 passes while 2 does
// not. For parttype the text depends on what was given: for a number it asks for a reference or a
// struct, for a reference of another kind only for a particle type reference.
TEST_F(ParticleStructs, BadEmitterValuesAreNamedWithTheirPlace) {
    const struct {
        const char* key;
        RValue value;
        const char* error;
    } cases[] = {
        {"mode", Num(2),
         "particle_add emitters[0].mode invalid value (2) needs to be a valid particle emitter mode constant"},
        {"mode", Num(-1), ""},
        {"delay_unit", Num(3),
         "particle_add emitters[0].delay_unit invalid value (3) needs to be a valid time source unit constant"},
        {"shape", Num(4),
         "particle_add emitters[0].shape invalid value (4) needs to be a valid particle emitter shape constant"},
        {"distribution", Num(-1),
         "particle_add emitters[0].distribution invalid value (-1) needs to be a valid particle emitter distribution "
         "constant"},
        {"name", Num(1), "particle_add emitters[0].name invalid type (number) needs to be a string"},
        {"parttype", Num(3),
         "particle_add emitters[0].parttype invalid type (number) needs to be a particle type ref or a struct"},
        {"parttype", assetcall::Ref(kParticleSystemTag, 0),
         "particle_add emitters[0].parttype invalid type (ref) needs to be a particle type ref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Description d;
        d.AddEmitter()->Add(c.key, c.value, 0);
        EXPECT_EQ(AddError(d), c.error);
    }
    Description notAStruct;
    notAStruct.AddEmitter();
    // Replaces the list AddEmitter set, so the sole element is the number 5.
    RValue list = builtincall::Array({Num(5)});
    notAStruct.top->Add("emitters", list, 0);
    FREE_RValue(&list);
    EXPECT_EQ(AddError(notAStruct), "particle_add emitters[0] invalid type (number) needs to be a struct");
    EXPECT_EQ(ErrorOf("particle_add", {Num(1)}), "particle_add argument 0 invalid type (number) needs to be a struct");
    EXPECT_EQ(ErrorOf("particle_add", {}), "particle_add: Illegal argument count expected 1 got 0");
}

// A struct as parttype makes a new type that the asset owns and the emitter points to. Keys left
// out take defaults, here white for the second and third colour.
TEST_F(ParticleStructs, ATypeStructMakesAnOwnedTypeOfThreeColours) {
    Description d;
    ZVObjectBase* type = JS_NewStandardObject();
    type->Add("color_mode", 0, 0);
    // A fractional colour is cut to a whole number: 255.7 is stored as 255.
    type->Add("color1", 255.7, 0);
    type->Add("life_min", 10, 0);
    type->Add("life_max", 30, 0);
    type->Add("shape", 4, 0);
    d.AddEmitter()->Add("parttype", type, 0);
    const CParticleSystem* asset = CParticleSystem::Get(Add(d));
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->ownedTypes.size(), 1u);
    const RParticleType* t = ParticleType_Get(asset->ownedTypes[0]);
    EXPECT_EQ(t->color_mode, kParticleColourThree);
    EXPECT_EQ(t->color1, 255u);
    EXPECT_EQ(t->color2, 0xFFFFFFu);
    EXPECT_EQ(t->color3, 0xFFFFFFu);
    EXPECT_EQ(t->life_min, 10);
    EXPECT_EQ(t->life_max, 30);
    EXPECT_EQ(t->shape, kParticleShapeStar);
    EXPECT_EQ(g_PSEmitters[size_t(asset->emitters[0])]->parttype, asset->ownedTypes[0]);
}

// The first emitter is valid and asks for a type of its own; the second fails inside its type
// struct. Whatever was made before the failure has to be undone, so the live types and the live
// templates must both be back at their earlier counts.
TEST_F(ParticleStructs, AnErrorInALaterEmitterLeavesNothingBehind) {
    const int32_t types = ParticleType_Number();
    int32_t highest = 0, slots = 0;
    const int32_t liveTypes = CountParticleTypes(&highest, &slots);
    const int templates = LiveTemplates();
    Description d;
    d.AddEmitter()->Add("parttype", JS_NewStandardObject(), 0);
    ZVObjectBase* type = JS_NewStandardObject();
    type->Add("size_xmin", Str("big"), 0);
    d.AddEmitter()->Add("parttype", type, 0);
    // The size before the call is the index the failed asset would get when assets are appended.
    const int32_t index = int32_t(CParticleSystem::instances.size());
    EXPECT_EQ(AddError(d), "particle_add emitters[1].parttype.size_xmin invalid type (string) needs to be a number");
    EXPECT_EQ(CountParticleTypes(&highest, &slots), liveTypes);
    // The number of slots may have grown, since an emptied slot can stay in the table; only the
    // count of live types has to match.
    EXPECT_GE(ParticleType_Number(), types);
    EXPECT_EQ(LiveTemplates(), templates);
    RValue exists = Call("particle_exists", {Asset(index)});
    EXPECT_EQ(exists.val, 0);
}

// A system holds its emitters in the reverse of the description's order: first, second and third
// land in slots 2, 1 and 0. The asset's info uses the same order, so an emitter's place and its
// ind agree with a system made from the asset.
TEST_F(ParticleStructs, InfoListsAnAssetsEmittersInTheSlotsASystemGivesThem) {
    ASSERT_EQ(Made("part_type_create", {}, kParticleTypeTag), 0);  // every emitter's type
    Description d;
    for (const char* name : {"first", "second", "third"}) d.AddEmitter()->Add("name", name, 0);
    // Only this emitter gets a number, which decides below whether a running emitter reports its
    // type.
    d.emitters[0]->Add("number", 4.0, 0);
    const int32_t index = Add(d);
    const RValue info = Info(Num(index));  // a plain number is an asset
    ASSERT_EQ(Length(info), 3);
    EXPECT_EQ(RValueStringText(Key(Element(info, 0), "name")), std::string("third"));
    EXPECT_EQ(RValueStringText(Key(Element(info, 2), "name")), std::string("first"));
    EXPECT_EQ(assetcall::IndexOf(*Key(Element(info, 2), "ind")), 2);
    // The asset's emitter has its type; so has a running one with a number.
    EXPECT_EQ(KIND_OF(Key(Element(info, 2), "parttype")), uint32_t(KIND_STRUCT));
    const int32_t ps = Made("part_system_create", {Asset(index)}, kParticleSystemTag);
    EXPECT_STREQ(RParticleSystemManager::Get(ps)->emitters[0]->name, "third");
    const RValue running = Keep(Call("part_system_get_info", {System(ps)}));
    ASSERT_EQ(Length(running), 3);
    // Slot 0 is the third emitter, without a number, and slot 2 is the first, with 4.
    EXPECT_EQ(KIND_OF(Key(Element(running, 0), "parttype")), uint32_t(KIND_UNDEFINED));  // number 0
    EXPECT_EQ(KIND_OF(Key(Element(running, 2), "parttype")), uint32_t(KIND_STRUCT));
    EXPECT_EQ(NumberAt(running, "color"), 0xFFFFFF);
    EXPECT_EQ(RValueStringText(Key(running, "name")), std::string());
    // The same id as a system reference describes the system, as a number the asset.
    const RValue bySystem = Info(System(ps));
    EXPECT_NE(Key(bySystem, "angle"), nullptr);
}

}  // namespace
