// The events of the six reward effects, one shared set run from each
// effect's table: Create makes the systems, types and emitters and places
// them; Alarm 1 stops the streams; Alarm 0 ends the effect; Draw End draws the
// systems again over every layer (and effect 1's fading picture); Destroy and
// Clean Up free the systems with their types.
#include "app/dashboardpanels/RewardEffects.h"

#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace tovarin::rewards {

namespace {

// The slot numbers must match the Alarm_0 and Alarm_1 event names in the macros below, because an
// alarm set here runs the script of that number.
constexpr int kAlarmEnd = 0;
constexpr int kAlarmStop = 1;
constexpr double kRectangle = 0, kUniform = 0;
constexpr double kUnitSeconds = 0;
constexpr double kHueRange = 255, kFull = 255;
constexpr double kFreed = -1;

// Counts from 0 while the variables count from 1, so n = 0 gives `_ptype1`. Create and Free both
// build names through this, which keeps the handles findable.
std::string Numbered(const char* stem, size_t n) { return stem + std::to_string(n + 1); }

ZVRValue Flag(bool b) { return ZVRValue::Bool(b); }

// A handle variable that still holds what the effect made.
bool Held(const ZVRValue& handle) {
    // A variable that yields no number counts as not held, just like one that reads -1.
    double v = 0;
    return NumberOf(handle, &v) && v != kFreed;
}

// Draw order true draws older particles first, so newer ones lie on top.
ZVRValue MakeSystem() {
    const ZVRValue ps = Call(g_Func_part_system_create, {});
    Call(g_Func_part_system_draw_order, {ps, Flag(true)});
    return ps;
}

// The three colours of a type: fixed, or one random hue per effect.
void Colour(const ZVRValue& type, const TypeRecipe& t) {
    // The hue is drawn once, when the type is made, so all its particles share it. A hue of 0, for
    // example, gives pure red at birth, a pink halfway to white at half life and white at the end.
    if (t.colours == Colours::kRandomHue) {
        const ZVRValue hue = Call(g_Func_random, {Num(kHueRange)});
        const ZVRValue c = Call(g_Func_make_color_hsv, {hue, Num(kFull), Num(kFull)});
        const ZVRValue half = Call(g_Func_merge_colour, {c, Num(kWhite), Num(0.5)});
        Call(g_Func_part_type_colour3, {type, c, half, Num(kWhite)});
        return;
    }
    Call(g_Func_part_type_colour3, {type, Num(t.colour[0]), Num(t.colour[1]), Num(t.colour[2])});
}

// A new type with its eleven settings, in their fixed order.
ZVRValue MakeType(const TypeRecipe& t) {
    const ZVRValue type = Call(g_Func_part_type_create, {});
    // A shape of -1 selects the sprite, and only then do the animate, stretch and random flags
    // matter. Effect 6 is the one table entry that leaves the shape unset.
    if (t.shape >= 0)
        Call(g_Func_part_type_shape, {type, Num(t.shape)});
    else
        Call(g_Func_part_type_sprite, {type, Num(t.sprite), Flag(t.animate), Flag(t.stretch), Flag(t.random)});
    Call(g_Func_part_type_size, {type, Num(t.size[0]), Num(t.size[1]), Num(t.size[2]), Num(t.size[3])});
    Call(g_Func_part_type_scale, {type, Num(t.scale[0]), Num(t.scale[1])});
    Call(g_Func_part_type_speed, {type, Num(t.speed[0]), Num(t.speed[1]), Num(t.speed[2]), Num(t.speed[3])});
    Call(g_Func_part_type_direction,
         {type, Num(t.direction[0]), Num(t.direction[1]), Num(t.direction[2]), Num(t.direction[3])});
    Call(g_Func_part_type_gravity, {type, Num(t.gravity[0]), Num(t.gravity[1])});
    Call(g_Func_part_type_orientation, {type, Num(t.orientation[0]), Num(t.orientation[1]), Num(t.orientation[2]),
                                        Num(t.orientation[3]), Flag(t.relative)});
    Colour(type, t);
    Call(g_Func_part_type_alpha3, {type, Num(t.alpha[0]), Num(t.alpha[1]), Num(t.alpha[2])});
    Call(g_Func_part_type_blend, {type, Flag(t.additive)});
    Call(g_Func_part_type_life, {type, Num(t.life[0]), Num(t.life[1])});
    return type;
}

// The room line is worked out in coordinates whose origin is the room centre, so it needs a system
// placed at shares 0.5, 0.5. In a 1000 by 600 room with `aboveTop` 32 it runs from x -500 to 500
// at y -332, which is 32 pixels above the top edge.
ZVRValue MakeEmitter(const EmitterRecipe& e, const ZVRValue& ps, const ZVRValue& type, double roomW, double roomH) {
    const ZVRValue emitter = Call(g_Func_part_emitter_create, {ps});
    Region r = e.region;
    if (e.roomLine) {
        r.xmin = -roomW / 2, r.xmax = roomW / 2;
        r.ymin = r.ymax = -roomH / 2 - e.aboveTop;
    }
    // The region has to be set before the next call, since a burst emits at once from whatever
    // region the emitter has then.
    Call(g_Func_part_emitter_region,
         {ps, emitter, Num(r.xmin), Num(r.xmax), Num(r.ymin), Num(r.ymax), Num(kRectangle), Num(kUniform)});
    Call(e.burst ? g_Func_part_emitter_burst : g_Func_part_emitter_stream, {ps, emitter, type, Num(e.count)});
    // A burst has no interval, and a stream with `intervalMax` below 0 keeps the runtime's default
    // timing.
    if (!e.burst && e.intervalMax >= 0)
        Call(g_Func_part_emitter_interval, {ps, emitter, Num(0), Num(e.intervalMax), Num(kUnitSeconds)});
    return emitter;
}

double RoomWidth(CInstance* self) { return Number(BuiltinVariable("room_width"_held, self)); }
double RoomHeight(CInstance* self) { return Number(BuiltinVariable("room_height"_held, self)); }

void Create(CInstance* self, const EffectRecipe& recipe) {
    // Both alarms count from creation. Effect 2 stops its streams at step 120 and ends at 450, so
    // its last squares, which live 250 steps, are gone by about step 370.
    SetAlarm(self, kAlarmEnd, recipe.endSteps);
    if (recipe.stopSteps >= 0) SetAlarm(self, kAlarmStop, recipe.stopSteps);
    std::vector<ZVRValue> systems, types;
    // Systems and types come before emitters because each emitter recipe refers to them by index
    // into these two vectors.
    for (const char* name : recipe.systems) {
        systems.push_back(MakeSystem());
        SetField(self, name, systems.back());
    }
    for (size_t n = 0; n < recipe.types.size(); ++n) {
        types.push_back(MakeType(recipe.types[n]));
        SetField(self, Numbered("_ptype", n).c_str(), types.back());
    }
    const double roomW = RoomWidth(self), roomH = RoomHeight(self);
    for (size_t n = 0; n < recipe.emitters.size(); ++n) {
        const EmitterRecipe& e = recipe.emitters[n];
        // For effects 1 and 5 this already releases the burst, before the system is placed.
        // Particles are held in the system's own coordinates, so the positioning below moves them
        // along.
        SetField(self, Numbered("_pemit", n).c_str(), MakeEmitter(e, systems[e.system], types[e.type], roomW, roomH));
    }
    const double header = Number(Global("event_height_max"_held));
    for (size_t n = 0; n < systems.size(); ++n) {
        // Needs at least as many positions as systems; the index is not checked.
        const PositionRecipe& p = recipe.positions[n];
        // For effect 3 the two top corners stand at y = `event_height_max` and the two bottom ones
        // at y = room height.
        const double y = roomH * p.yShare + (p.belowHeader ? header : 0);
        Call(g_Func_part_system_position, {systems[n], Num(roomW * p.xShare), Num(y)});
    }
    if (recipe.picture) SetField(self, "alpha", Num(1));
}

// Every system handle the effect still holds, in its order.
template <typename F>
void ForEachSystem(CInstance* self, const EffectRecipe& recipe, F body) {
    // The variable's name is passed along with the handle so that Free can overwrite the variable.
    for (const char* name : recipe.systems) {
        const ZVRValue ps = FieldOf(self, name);
        if (Held(ps)) body(name, ps);
    }
}

// Removes only the emitters. Particles already in the air live out their time, and the system
// stays held for drawing and for Free.
void StopStreams(CInstance* self, const EffectRecipe& recipe) {
    ForEachSystem(self, recipe, [](const char*, const ZVRValue& ps) { Call(g_Func_part_emitter_destroy_all, {ps}); });
}

void DrawEnd(CInstance* self, const EffectRecipe& recipe) {
    ForEachSystem(self, recipe, [](const char*, const ZVRValue& ps) { Call(g_Func_part_system_drawit, {ps}); });
    // `alpha` is created only for effects with a picture, so the others must leave before it is
    // read.
    if (!recipe.picture) return;
    Call(g_Func_draw_set_alpha, {FieldOf(self, "alpha"_held)});
    Call(g_Func_draw_sprite, {Num(kSpriteReward), Num(0), Num(RoomWidth(self) / 2), Num(RoomHeight(self) / 2)}, self);
    // Draw alpha is shared drawing state; left at the faded value, it would carry over to whatever
    // is drawn next.
    Call(g_Func_draw_set_alpha, {Num(1)});
}

// The systems with their particles and emitters, then the types; each handle
// is marked freed so that a later Clean Up leaves ids alone that other
// effects may have been given since.
void Free(CInstance* self, const EffectRecipe& recipe) {
    ForEachSystem(self, recipe, [self](const char* name, const ZVRValue& ps) {
        Call(g_Func_part_system_destroy, {ps});
        SetField(self, name, Num(kFreed));
    });
    // Types do not belong to a system, so destroying the systems leaves them alive and they need
    // their own pass.
    for (size_t n = 0; n < recipe.types.size(); ++n) {
        const std::string name = Numbered("_ptype", n);
        const ZVRValue type = FieldOf(self, name.c_str());
        if (!Held(type)) continue;
        Call(g_Func_part_type_destroy, {type});
        SetField(self, name.c_str(), Num(kFreed));
    }
}

}  // namespace

}  // namespace tovarin::rewards

using tovarin::rewards::RewardEffect;

// `n` is pasted into the script names, so it must be a literal digit, and RewardEffect throws
// outside 1 to 6. Alarm 0 only destroys the instance; the freeing happens in the Destroy event
// that this triggers.
#define TOVARIN_REWARD_EVENTS(n)                                          \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Create_0) {  \
        (void)other, (void)argc, (void)args;                              \
        tovarin::rewards::Create(self, RewardEffect(n));                  \
        return result;                                                    \
    }                                                                     \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Alarm_0) {   \
        (void)other, (void)argc, (void)args;                              \
        Call(g_Func_instance_destroy, {}, self);                          \
        return result;                                                    \
    }                                                                     \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Draw_73) {   \
        (void)other, (void)argc, (void)args;                              \
        tovarin::rewards::DrawEnd(self, RewardEffect(n));                 \
        return result;                                                    \
    }                                                                     \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Destroy_0) { \
        (void)other, (void)argc, (void)args;                              \
        tovarin::rewards::Free(self, RewardEffect(n));                    \
        return result;                                                    \
    }                                                                     \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_CleanUp_0) { \
        (void)other, (void)argc, (void)args;                              \
        tovarin::rewards::Free(self, RewardEffect(n));                    \
        return result;                                                    \
    }

// The streams of effects 2, 3 and 4 stop before the effect ends.
#define TOVARIN_REWARD_STOP(n)                                          \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_##n##_Alarm_1) { \
        (void)other, (void)argc, (void)args;                            \
        tovarin::rewards::StopStreams(self, RewardEffect(n));           \
        return result;                                                  \
    }

// An effect needs a STOP line exactly when its table sets `stopSteps` to 0 or more, because Create
// arms alarm 1 only then.
TOVARIN_REWARD_EVENTS(1)
TOVARIN_REWARD_EVENTS(2)
TOVARIN_REWARD_EVENTS(3)
TOVARIN_REWARD_EVENTS(4)
TOVARIN_REWARD_EVENTS(5)
TOVARIN_REWARD_EVENTS(6)
TOVARIN_REWARD_STOP(2)
TOVARIN_REWARD_STOP(3)
TOVARIN_REWARD_STOP(4)

// Effect 1's picture fades a little every step, below 0 too.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_gamify_type_1_Step_0) {
    (void)other, (void)argc, (void)args;
    // Starting from 1 and losing 0.016 a step, the value is 0.008 after 62 steps and negative from
    // step 63, long before the effect ends at step 300.
    SetField(self, "alpha", Num(Number(FieldOf(self, "alpha"_held)) - tovarin::rewards::kPictureFade));
    return result;
}
