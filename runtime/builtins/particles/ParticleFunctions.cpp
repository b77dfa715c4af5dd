// The particle family's handlers and their registration.
#include "runtime/builtins/particles/ParticleFunctions.h"

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/world/DebugEventFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/BuiltinEffects.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleDraw.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/Simulation.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/sprites/SpriteTable.h"

using assetresults::SetBool;
using assetresults::SetNumber;
using assetresults::SetRef;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// `i` counts from zero while the message counts from one, so i = 0 is reported as argument 1. The
// figure printed as the maximum is whatever count the caller passes, not the highest valid id.
void MaxIsError(int i, uint32_t tag, int32_t id, int32_t count) {
    ZVError("%s argument %d invalid reference to (%s) - requested %d max is %d", GetFunctionName(), i + 1, RefName(tag),
            id, count);
}

// Gives the lookup the yes-or-no form that ZVGetRef takes as its existence test; F_ParticleExists
// uses it too.
bool AssetExists(int32_t id) { return CParticleSystem::Get(id) != nullptr; }

// An id read without an existence test; the kind errors stay.
int32_t AnyId(RValue* args, int i, uint32_t tag) { return ZVGetRef(args, i, tag, nullptr, true, false); }
// An id read without any error of kind or existence: -1 for a value that
// holds no id of this kind.
int32_t LenientId(RValue* args, int i, uint32_t tag) {
    // These kinds are sorted out before ZVGetRef sees them. Undefined is also what Padded fills in
    // for a missing argument, so an existence question asked without its argument is put to the
    // test as -1.
    const uint32_t kind = KIND_OF(&args[i]);
    if (kind == KIND_UNDEFINED || kind == KIND_STRUCT) return -1;
    // A reference must carry the expected tag: an emitter reference given where a type is expected
    // becomes -1, even if a type with the same index exists.
    if (kind == KIND_REF) return assetresults::RefTag(args[i]) == tag ? assetresults::RefIndex(args[i]) : -1;
    return ZVGetRef(args, i, tag, nullptr, true, true);
}

// Read as a signed integer and reinterpreted, so the bit pattern survives: -1 becomes 0xFFFFFFFF.
// No channel is masked or clamped here.
uint32_t Colour(RValue* args, int i) { return uint32_t(ZVGetInt32(args, i)); }

// A layer of the target room by name or by id, or the error.
CLayer* LayerArg(RValue* args, int i) {
    // Without a target room both branches below end with a null layer, so that case is reported as
    // a layer that does not exist.
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // The kind of the value alone decides the lookup: the string "12" is searched for as a name
    // and never turned into the id 12.
    if (KIND_OF(&args[i]) == KIND_STRING) {
        const char* name = ZVGetString(args, i);
        CLayer* layer = room ? CLayerManager::GetLayerFromName(room, name) : nullptr;
        if (!layer) ZVError("%s invalid argument %d layer name (%s) does not exist", GetFunctionName(), i + 1, name);
        return layer;
    }
    const int32_t id = AnyId(args, i, reftag::kLayer);
    CLayer* layer = room ? CLayerManager::GetLayerFromID(room, id) : nullptr;
    // Null is returned along with the error, so callers test the layer before they use it.
    if (!layer) ZVError("%s invalid argument %d layer ID (%d) does not exist", GetFunctionName(), i + 1, id);
    return layer;
}

// The unit of a delay or an interval: 0 seconds or 1 steps.
int32_t TimeUnitArg(RValue* args, int i) {
    // Only the two known units pass without an error. The value is handed back as read and is not
    // replaced by a default.
    const int32_t unit = ZVGetInt32(args, i);
    if (unit != kUnitSeconds && unit != kUnitSteps)
        ZVError("%s invalid argument %d expecting a time source unit", GetFunctionName(), i + 1);
    return unit;
}

// ---- particle types ----

void F_PartTypeCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetRef(result, kParticleTypeTag, ParticleType_Create());
}
void F_PartTypeDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Goes through the checking reader, so a type that does not exist raises an error.
    // F_PartSystemDestroy is more lenient and accepts any id of the right kind.
    ParticleType_Destroy(ParticleArg_Type(args, 0));
}
void F_PartTypeExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Answers with the number 1 or 0, whereas F_ParticleExists answers with a boolean. Scripts can
    // tell the two kinds apart, so keep them as they are.
    SetNumber(result, ParticleType_Exists(LenientId(args, 0, kParticleTypeTag)) ? 1 : 0);
}
void F_PartTypeClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Clear(ParticleArg_Type(args, 0));
}
void F_PartTypeShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The type is read before anything else, as in the other setters, so when several arguments
    // are bad the error for the type comes first.
    const int32_t t = ParticleArg_Type(args, 0);
    ParticleType_Shape(t, ZVGetInt32(args, 1));
}
void F_PartTypeSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const int32_t sprite = ParticleArg_Sprite(args, 1);
    // The arguments are read into locals because C++ leaves the evaluation order of call arguments
    // unspecified. Declarators in one declaration run left to right, so the errors come in script
    // order. Reading all three inside the call below would lose that.
    const bool animate = ZVGetBool(args, 2), stretch = ZVGetBool(args, 3), random = ZVGetBool(args, 4);
    ParticleType_Sprite(t, sprite, animate, stretch, random);
}
void F_PartTypeSubimage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    ParticleType_Subimage(t, ZVGetInt32(args, 1));
}

// The size, speed and direction setters: minimum, maximum, increment, wiggle.
using FourFloats = void (*)(int32_t, float, float, float, float);
// Shared body for setters that take a type and four floats. Arguments 1 to 4 are all read before
// `set` runs, so the setter is called once with a complete set of values. They are passed on in
// script order, and neither the range nor the order of minimum and maximum is checked here.
void FourFloatsOfType(RValue* args, FourFloats set) {
    const int32_t t = ParticleArg_Type(args, 0);
    const float a = ZVGetFloat(args, 1), b = ZVGetFloat(args, 2), c = ZVGetFloat(args, 3), d = ZVGetFloat(args, 4);
    set(t, a, b, c, d);
}
void F_PartTypeSize(RValue&, CInstance*, CInstance*, int, RValue* args) { FourFloatsOfType(args, ParticleType_Size); }
void F_PartTypeSizeX(RValue&, CInstance*, CInstance*, int, RValue* args) {
    FourFloatsOfType(args, ParticleType_Size_X);
}
void F_PartTypeSizeY(RValue&, CInstance*, CInstance*, int, RValue* args) {
    FourFloatsOfType(args, ParticleType_Size_Y);
}
void F_PartTypeSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) { FourFloatsOfType(args, ParticleType_Speed); }
void F_PartTypeDirection(RValue&, CInstance*, CInstance*, int, RValue* args) {
    FourFloatsOfType(args, ParticleType_Direction);
}
void F_PartTypeScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    ParticleType_Scale(t, x, y);
}
void F_PartTypeLife(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    // Minimum and maximum go on as given; a reversed pair is not swapped here.
    const int32_t min = ZVGetInt32(args, 1), max = ZVGetInt32(args, 2);
    ParticleType_Life(t, min, max);
}
void F_PartTypeStep(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const int32_t n = ZVGetInt32(args, 1);
    // The type to be spawned is read without an existence test, unlike the type being changed.
    // Script code can therefore pass an id such as -1 without an error from this reader, and
    // ParticleType_Step has to cope with it. F_PartTypeDeath works the same way.
    ParticleType_Step(t, n, AnyId(args, 2, kParticleTypeTag));
}
void F_PartTypeDeath(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const int32_t n = ZVGetInt32(args, 1);
    ParticleType_Death(t, n, AnyId(args, 2, kParticleTypeTag));
}
void F_PartTypeOrientation(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const float a = ZVGetFloat(args, 1), b = ZVGetFloat(args, 2), c = ZVGetFloat(args, 3), d = ZVGetFloat(args, 4);
    // The flag may be read inside the call because it is the only read left there; the other
    // arguments are plain locals, so the order stays fixed.
    ParticleType_Orientation(t, a, b, c, d, ZVGetBool(args, 5));
}
void F_PartTypeGravity(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const float amount = ZVGetFloat(args, 1), direction = ZVGetFloat(args, 2);
    ParticleType_Gravity(t, amount, direction);
}
void F_PartTypeColorMix(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const uint32_t a = Colour(args, 1), b = Colour(args, 2);
    ParticleType_Color_Mix(t, a, b);
}
// Six integer ranges: red, green and blue, or hue, saturation and value.
using SixInts = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
// Shared body for the two colour range setters. Argument 0 is the type, so script argument i + 1
// lands in v[i]: argument 1 goes to v[0] and argument 6 to v[5]. The loop also fixes the order in
// which bad arguments are reported.
void SixIntsOfType(RValue* args, SixInts set) {
    const int32_t t = ParticleArg_Type(args, 0);
    int32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = ZVGetInt32(args, i + 1);
    set(t, v[0], v[1], v[2], v[3], v[4], v[5]);
}
void F_PartTypeColorRGB(RValue&, CInstance*, CInstance*, int, RValue* args) {
    SixIntsOfType(args, ParticleType_Color_RGB);
}
void F_PartTypeColorHSV(RValue&, CInstance*, CInstance*, int, RValue* args) {
    SixIntsOfType(args, ParticleType_Color_HSV);
}
void F_PartTypeColor1(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    ParticleType_Color1(t, Colour(args, 1));
}
void F_PartTypeColor2(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const uint32_t a = Colour(args, 1), b = Colour(args, 2);
    ParticleType_Color2(t, a, b);
}
void F_PartTypeColor3(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const uint32_t a = Colour(args, 1), b = Colour(args, 2), c = Colour(args, 3);
    ParticleType_Color3(t, a, b, c);
}
void F_PartTypeAlpha1(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    ParticleType_Alpha1(t, ZVGetFloat(args, 1));
}
void F_PartTypeAlpha2(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const float a = ZVGetFloat(args, 1), b = ZVGetFloat(args, 2);
    ParticleType_Alpha2(t, a, b);
}
void F_PartTypeAlpha3(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    const float a = ZVGetFloat(args, 1), b = ZVGetFloat(args, 2), c = ZVGetFloat(args, 3);
    ParticleType_Alpha3(t, a, b, c);
}
void F_PartTypeBlend(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t t = ParticleArg_Type(args, 0);
    ParticleType_Blend(t, ZVGetBool(args, 1));
}

// ---- assets ----

void F_ParticleDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Deleting the object is all this handler does, so any bookkeeping for the id has to happen in
    // the destructor. Deleting a null pointer does nothing.
    delete CParticleSystem::Get(ParticleArg_Asset(args, 0));
}
void F_ParticleExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, AssetExists(LenientId(args, 0, kParticleAssetTag)));
}

// ---- systems ----

void F_PartSystemCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int32_t id = -1;
    // This handler is registered with -1 arguments and without Padded, so argc is the count the
    // script really gave. With none it makes a system that comes from no asset; otherwise argument
    // 0 must be an asset, and the system is an instance of it.
    if (argc < 1) {
        id = ParticleSystem_Create(-1, true, -1);
    } else if (CParticleSystem* asset = CParticleSystem::Get(ParticleArg_Asset(args, 0))) {
        // When no asset is found, `id` keeps its initial -1 and the script receives a system
        // reference with that index.
        id = asset->MakeInstance(-1, true, nullptr, -1);
    }
    SetRef(result, kParticleSystemTag, id);
}
void F_PartSystemCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Must come before LayerArg, which reads args[0] at once. This handler is not wrapped in
    // Padded, so with argc = 0 there is no such element to read.
    if (argc < 1) {
        // No layer at all reads as an undefined layer argument.
        ZVError("%s argument %d incorrect type (%s) expecting a %s", GetFunctionName(), 1, "undefined",
                RefName(reftag::kLayer));
        return;
    }
    const CLayer* layer = LayerArg(args, 0);
    if (!layer) return;
    // The count is tested first so that args[1] is not touched when it is absent. A system made on
    // a layer is not persistent by default, while F_PartSystemCreate passes true.
    const bool persistent = argc >= 2 && ZVGetBool(args, 1);
    int32_t id = -1;
    // One or two arguments make a system without an asset on the layer, and a third names the
    // asset to instantiate. A call with (layer, true) therefore gives a persistent system that has
    // no asset behind it.
    if (argc < 3) {
        id = ParticleSystem_Create(layer->m_id, persistent, -1);
    } else if (CParticleSystem* asset = CParticleSystem::Get(ParticleArg_Asset(args, 2))) {
        id = asset->MakeInstance(layer->m_id, persistent, nullptr, -1);
    }
    SetRef(result, kParticleSystemTag, id);
}
void F_PartSystemDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The id is not tested for existence here, so a script may destroy a system twice without an
    // error from the argument reader. The kind is still checked.
    ParticleSystem_Destroy(AnyId(args, 0, kParticleSystemTag));
}
void F_PartSystemExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ParticleSystem_Exists(LenientId(args, 0, kParticleSystemTag)) ? 1 : 0);
}
void F_PartSystemClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_Clear(ParticleArg_System(args, 0), true);
}
void F_PartSystemDrawOrder(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_DrawOrder(s, ZVGetBool(args, 1));
}
void F_PartSystemDepth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_Depth(s, ZVGetFloat(args, 1));
}
void F_PartSystemColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const uint32_t colour = Colour(args, 1);
    // The alpha is the only read left inside the call, so the system, the colour and the alpha are
    // read in that order.
    ParticleSystem_Color(s, colour, ZVGetFloat(args, 2));
}
void F_PartSystemPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    ParticleSystem_Position(s, x, y);
}
void F_PartSystemAngle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_Angle(s, ZVGetFloat(args, 1));
}
void F_PartSystemAutomaticUpdate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_AutomaticUpdate(s, ZVGetBool(args, 1));
}
void F_PartSystemAutomaticDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_AutomaticDraw(s, ZVGetBool(args, 1));
}
void F_PartSystemUpdate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_Update(ParticleArg_System(args, 0));
}
void F_PartSystemDrawIt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    // Tests the id again right before drawing, so ParticleSystem_DrawIt is not called for a system
    // that does not exist, whatever the reader above returned.
    if (ParticleSystem_Exists(s)) ParticleSystem_DrawIt(s);
}
void F_PartSystemGetLayer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Gives the layer id as a plain number and not as a layer reference, although the creating
    // handlers return references.
    SetNumber(result, ParticleSystem_GetLayer(ParticleArg_System(args, 0)));
}
void F_PartSystemLayer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    // The layer may be given by name or id, and the system is handed the id in both cases. If no
    // layer is found, LayerArg has raised the error and the system stays where it was.
    if (const CLayer* layer = LayerArg(args, 1)) ParticleSystem_Layer(s, layer->m_id);
}
void F_PartSystemGlobalSpace(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_GlobalSpace(s, ZVGetBool(args, 1));
}

// ---- particles made directly ----

void F_PartParticlesCreate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    // The type comes fourth, after the position, and is read in that place to keep errors in
    // script order.
    const int32_t t = ParticleArg_Type(args, 3);
    ParticleSystem_Particles_Create(s, x, y, t, ZVGetInt32(args, 4));
}
void F_PartParticlesCreateColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    const int32_t t = ParticleArg_Type(args, 3);
    const uint32_t colour = Colour(args, 4);
    // The colour sits before the count, so the count moves from argument 4 in
    // F_PartParticlesCreate to argument 5 here.
    ParticleSystem_Particles_Create_Color(s, x, y, t, colour, ZVGetInt32(args, 5));
}
void F_PartParticlesBurst(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    // The last argument is a particle asset, not a particle type as in the two handlers above, and
    // there is no count.
    ParticleSystem_Particles_Burst(s, x, y, ParticleArg_Asset(args, 3));
}
void F_PartParticlesClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_Particles_Clear(ParticleArg_System(args, 0));
}
void F_PartParticlesCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ParticleSystem_Particles_Count(ParticleArg_System(args, 0)));
}

// ---- emitters ----

void F_PartEmitterCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The emitter reference holds an index within its own system and says nothing about which
    // system that is. Index 0 can be valid in several systems at once, which is why the emitter
    // handlers take the system as well.
    SetRef(result, kParticleEmitterTag, ParticleSystem_Emitter_Create(ParticleArg_System(args, 0)));
}
void F_PartEmitterDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Neither id is tested for existence, so repeating the call raises nothing here. The other
    // emitter handlers, apart from the existence question, use the checking readers.
    const int32_t s = AnyId(args, 0, kParticleSystemTag);
    ParticleSystem_Emitter_Destroy(s, AnyId(args, 1, kParticleEmitterTag));
}
void F_PartEmitterDestroyAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_Emitter_DestroyAll(ParticleArg_System(args, 0));
}
void F_PartEmitterEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    // The system has to be read first, because ParticleArg_Emitter checks the index against the
    // emitter list of `s`.
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    ParticleSystem_Emitter_Enable(s, e, ZVGetBool(args, 2));
}
void F_PartEmitterExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Both ids are read leniently, so a value of another kind becomes -1 and goes to the test
    // instead of raising a kind error for a mere question.
    const int32_t s = LenientId(args, 0, kParticleSystemTag);
    SetNumber(result, ParticleSystem_Emitter_Exists(s, LenientId(args, 1, kParticleEmitterTag)) ? 1 : 0);
}
void F_PartEmitterClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    ParticleSystem_Emitter_Clear(s, ParticleArg_Emitter(args, 1, s));
}
void F_PartEmitterRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    // The script order is both x bounds and then both y bounds, not two corner points. A region
    // from (10, 20) to (30, 40) is passed as 10, 30, 20, 40.
    const float xmin = ZVGetFloat(args, 2), xmax = ZVGetFloat(args, 3);
    const float ymin = ZVGetFloat(args, 4), ymax = ZVGetFloat(args, 5);
    // Shape and distribution go on as plain integers; no range is checked here.
    const int32_t shape = ZVGetInt32(args, 6), distribution = ZVGetInt32(args, 7);
    ParticleSystem_Emitter_Region(s, e, xmin, xmax, ymin, ymax, shape, distribution);
}
void F_PartEmitterBurst(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    const int32_t t = ParticleArg_Type(args, 2);
    // The amount is read as a float, so a fraction reaches the emitter. The count in
    // F_PartParticlesCreate is an integer.
    ParticleSystem_Emitter_Burst(s, e, t, ZVGetFloat(args, 3));
}
void F_PartEmitterStream(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    const int32_t t = ParticleArg_Type(args, 2);
    ParticleSystem_Emitter_Stream(s, e, t, ZVGetFloat(args, 3));
}
void F_PartEmitterDelay(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    const float min = ZVGetFloat(args, 2), max = ZVGetFloat(args, 3);
    // The unit is checked before the call is made, since arguments are evaluated first. It applies
    // to both bounds: 0.5 and 2 with unit 0 mean half a second to two seconds.
    ParticleSystem_Emitter_Delay(s, e, min, max, TimeUnitArg(args, 4));
}
void F_PartEmitterInterval(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    const float min = ZVGetFloat(args, 2), max = ZVGetFloat(args, 3);
    ParticleSystem_Emitter_Interval(s, e, min, max, TimeUnitArg(args, 4));
}
void F_PartEmitterRelative(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t s = ParticleArg_System(args, 0);
    const int32_t e = ParticleArg_Emitter(args, 1, s);
    ParticleSystem_Emitter_Relative(s, e, ZVGetBool(args, 2));
}

// ---- ready-made effects ----

// Kind, x, y, size and colour from argument `at` on, into the system.
void CreateEffect(int32_t ps, RValue* args, int at) {
    // `at` skips the arguments that name the target. It is 0 for the handlers with a fixed system,
    // where the kind is argument 0 and the colour argument 4, and 1 where a layer or depth comes
    // first, so that the colour is argument 5.
    const int32_t kind = ZVGetInt32(args, at);
    const float x = ZVGetFloat(args, at + 1), y = ZVGetFloat(args, at + 2);
    const int32_t size = ZVGetInt32(args, at + 3);
    const uint32_t colour = Colour(args, at + 4);
    Effect_Create(ps, kind, x, y, size, colour);
}
// A destroyed effect system is made again before the effect, so that the
// call that notices it is not lost.
int32_t EffectSystem(const int32_t& ps) {
    // `ps` is a reference to the global id, not a copy. If Eff_Check_Systems puts a new id in that
    // global, the return below reads the new one; with a parameter passed by value it would return
    // the id of the destroyed system.
    if (!ParticleSystem_Exists(ps)) Eff_Check_Systems();
    return ps;
}
void F_EffectCreateBelow(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CreateEffect(EffectSystem(ps_below), args, 0);
}
void F_EffectCreateAbove(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CreateEffect(EffectSystem(ps_above), args, 0);
}
// The layer's own effect system, made on first use.
int32_t LayerEffectSystem(CLayer* layer) {
    // The id is kept in the layer, so later effects on it reuse the same system. The existence
    // test also covers a stored id whose system has since been destroyed: a new one is made and
    // replaces it. The system is created as not persistent.
    if (!ParticleSystem_Exists(layer->m_effectPS)) layer->m_effectPS = ParticleSystem_Create(layer->m_id, false, -1);
    return layer->m_effectPS;
}
void F_EffectCreateLayer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The layer is resolved before its effect system is asked for, so a bad layer argument creates
    // nothing. The effect's own arguments are read only after that.
    if (CLayer* layer = LayerArg(args, 0)) CreateEffect(LayerEffectSystem(layer), args, 1);
}
void F_EffectCreateDepth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t depth = ZVGetInt32(args, 0);
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // Without a room the call ends silently, where LayerArg would raise an error. The remaining
    // arguments are not read either, so mistakes in them go unreported in this case.
    if (!room) return;
    CLayer* layer = CLayerManager::GetLayerWithDepth(room, depth, true);
    // A layer already found at this depth is shared, along with its effect system. A dynamic layer
    // is added only when there is none, so repeated effects at one depth need not pile up layers.
    if (!layer) layer = CLayerManager::AddDynamicLayer(room, depth);
    if (!layer) return;
    CreateEffect(LayerEffectSystem(layer), args, 1);
}
void F_EffectClear(RValue&, CInstance*, CInstance*, int, RValue*) { Effect_Clear(); }

// One registration: the script name, the routine to call and the argument count given to
// Function_Add. For wrapped handlers the count equals the N of Padded and the two must change
// together; -1 marks the handlers that look at argc themselves.
struct Row {
    const char* name;
    BuiltinFn routine;
    int argc;
};

// The call path passes what the script gave; arguments missing from a call
// read as undefined, so each handler raises its own error for them instead
// of reading past the arguments.
template <BuiltinFn F, int N>
void Padded(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // With enough arguments the original array is passed straight through, surplus ones included,
    // and nothing is copied.
    if (argc >= N) {
        F(result, self, other, argc, args);
        return;
    }
    // N has to be at least 1, as an array of length zero is not valid C++. Handlers that read no
    // arguments are therefore registered without this wrapper.
    RValue padded[N];
    for (int i = 0; i < N; ++i) {
        // Given values keep their places and the rest become undefined. For part_type_life called
        // with one argument, N is 3: padded[0] holds the type, and padded[1] and padded[2] are
        // undefined.
        if (i < argc) {
            padded[i] = args[i];
        } else {
            // All three fields are set by hand, so a filled-in value has a definite kind and a
            // zero payload.
            padded[i].flags = 0;
            padded[i].kind = KIND_UNDEFINED;
            padded[i].v64 = 0;
        }
    }
    // The handler gets the script's own count, not N. Inside a wrapped handler argc can therefore
    // be smaller than the number of values that may be read.
    F(result, self, other, argc, padded);
}

// Every name in its fixed order; a few names share a handler.
constexpr Row kRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", Padded<F_PartTypeDestroy, 1>, 1},
    {"part_type_exists", Padded<F_PartTypeExists, 1>, 1},
    {"part_type_clear", Padded<F_PartTypeClear, 1>, 1},
    {"part_type_shape", Padded<F_PartTypeShape, 2>, 2},
    {"part_type_sprite", Padded<F_PartTypeSprite, 5>, 5},
    {"part_type_subimage", Padded<F_PartTypeSubimage, 2>, 2},
    {"part_type_size", Padded<F_PartTypeSize, 5>, 5},
    {"part_type_size_x", Padded<F_PartTypeSizeX, 5>, 5},
    {"part_type_size_y", Padded<F_PartTypeSizeY, 5>, 5},
    {"part_type_scale", Padded<F_PartTypeScale, 3>, 3},
    {"part_type_life", Padded<F_PartTypeLife, 3>, 3},
    {"part_type_step", Padded<F_PartTypeStep, 3>, 3},
    {"part_type_death", Padded<F_PartTypeDeath, 3>, 3},
    {"part_type_speed", Padded<F_PartTypeSpeed, 5>, 5},
    {"part_type_direction", Padded<F_PartTypeDirection, 5>, 5},
    {"part_type_orientation", Padded<F_PartTypeOrientation, 6>, 6},
    {"part_type_gravity", Padded<F_PartTypeGravity, 3>, 3},
    {"part_type_color_mix", Padded<F_PartTypeColorMix, 3>, 3},
    {"part_type_color_rgb", Padded<F_PartTypeColorRGB, 7>, 7},
    {"part_type_color_hsv", Padded<F_PartTypeColorHSV, 7>, 7},
    {"part_type_color1", Padded<F_PartTypeColor1, 2>, 2},
    {"part_type_color2", Padded<F_PartTypeColor2, 3>, 3},
    {"part_type_color3", Padded<F_PartTypeColor3, 4>, 4},
    {"part_type_colour_mix", Padded<F_PartTypeColorMix, 3>, 3},
    {"part_type_colour_rgb", Padded<F_PartTypeColorRGB, 7>, 7},
    {"part_type_colour_hsv", Padded<F_PartTypeColorHSV, 7>, 7},
    {"part_type_colour1", Padded<F_PartTypeColor1, 2>, 2},
    {"part_type_colour2", Padded<F_PartTypeColor2, 3>, 3},
    {"part_type_colour3", Padded<F_PartTypeColor3, 4>, 4},
    {"part_type_alpha1", Padded<F_PartTypeAlpha1, 2>, 2},
    {"part_type_alpha2", Padded<F_PartTypeAlpha2, 3>, 3},
    {"part_type_alpha3", Padded<F_PartTypeAlpha3, 4>, 4},
    {"part_type_blend", Padded<F_PartTypeBlend, 2>, 2},
    {"particle_add", Padded<F_ParticleAdd, 1>, 1},
    {"particle_delete", Padded<F_ParticleDelete, 1>, 1},
    {"particle_exists", Padded<F_ParticleExists, 1>, 1},
    {"particle_get_info", Padded<F_ParticleGetInfo, 1>, 1},
    {"part_system_create", F_PartSystemCreate, -1},
    {"part_system_destroy", Padded<F_PartSystemDestroy, 1>, 1},
    {"part_system_exists", Padded<F_PartSystemExists, 1>, 1},
    {"part_system_clear", Padded<F_PartSystemClear, 1>, 1},
    {"part_system_draw_order", Padded<F_PartSystemDrawOrder, 2>, 2},
    {"part_system_depth", Padded<F_PartSystemDepth, 2>, 2},
    {"part_system_color", Padded<F_PartSystemColor, 3>, 3},
    {"part_system_colour", Padded<F_PartSystemColor, 3>, 3},
    {"part_system_position", Padded<F_PartSystemPosition, 3>, 3},
    {"part_system_angle", Padded<F_PartSystemAngle, 2>, 2},
    {"part_system_automatic_update", Padded<F_PartSystemAutomaticUpdate, 2>, 2},
    {"part_system_automatic_draw", Padded<F_PartSystemAutomaticDraw, 2>, 2},
    {"part_system_update", Padded<F_PartSystemUpdate, 1>, 1},
    {"part_system_drawit", Padded<F_PartSystemDrawIt, 1>, 1},
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", Padded<F_PartSystemGetLayer, 1>, 1},
    {"part_system_layer", Padded<F_PartSystemLayer, 2>, 2},
    {"part_system_global_space", Padded<F_PartSystemGlobalSpace, 2>, 2},
    {"part_system_get_info", Padded<F_PartSystemGetInfo, 1>, 1},
    {"part_particles_create", Padded<F_PartParticlesCreate, 5>, 5},
    {"part_particles_create_color", Padded<F_PartParticlesCreateColor, 6>, 6},
    {"part_particles_create_colour", Padded<F_PartParticlesCreateColor, 6>, 6},
    {"part_particles_burst", Padded<F_PartParticlesBurst, 4>, 4},
    {"part_particles_clear", Padded<F_PartParticlesClear, 1>, 1},
    {"part_particles_count", Padded<F_PartParticlesCount, 1>, 1},
    {"part_emitter_create", Padded<F_PartEmitterCreate, 1>, 1},
    {"part_emitter_destroy", Padded<F_PartEmitterDestroy, 2>, 2},
    {"part_emitter_destroy_all", Padded<F_PartEmitterDestroyAll, 1>, 1},
    {"part_emitter_enable", Padded<F_PartEmitterEnable, 3>, 3},
    {"part_emitter_exists", Padded<F_PartEmitterExists, 2>, 2},
    {"part_emitter_clear", Padded<F_PartEmitterClear, 2>, 2},
    {"part_emitter_region", Padded<F_PartEmitterRegion, 8>, 8},
    {"part_emitter_burst", Padded<F_PartEmitterBurst, 4>, 4},
    {"part_emitter_stream", Padded<F_PartEmitterStream, 4>, 4},
    {"part_emitter_delay", Padded<F_PartEmitterDelay, 5>, 5},
    {"part_emitter_interval", Padded<F_PartEmitterInterval, 5>, 5},
    {"part_emitter_relative", Padded<F_PartEmitterRelative, 3>, 3},
    {"effect_create_below", Padded<F_EffectCreateBelow, 5>, 5},
    {"effect_create_above", Padded<F_EffectCreateAbove, 5>, 5},
    {"effect_create_layer", Padded<F_EffectCreateLayer, 6>, 6},
    {"effect_create_depth", Padded<F_EffectCreateDepth, 6>, 6},
    {"effect_clear", F_EffectClear, 0},
};
// Adding or removing a row stops the build until this number is changed too. Both spellings of
// colour count as names of their own: part_type_color1 and part_type_colour1 are two rows with one
// handler.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 80, "the family registers 80 names");

// An adapter from reference parameters to the pointers CountParticleSystems takes, giving the
// shape that ParticleFunctions_Link hands to the debug counters. CountTypes does the same for
// types.
int CountSystems(int& highest, int& size) { return CountParticleSystems(&highest, &size); }
int CountTypes(int& highest, int& size) { return CountParticleTypes(&highest, &size); }
// Reads the global on each call, so whoever holds this function gets the current count and not the
// one at link time.
int CountEmitters() { return activeParticleEmitters; }
// Wrapped in a function for the same reason: the effects can ask for the frame rate as it is now,
// not as it was when they were linked.
int MeasuredFps() { return Fps; }

}  // namespace

// Reads the id with kind checks only and then tests existence itself, so that the error can name
// the requested id and the size of the type table. The id is returned as read even when the test
// has raised an error.
int32_t ParticleArg_Type(RValue* args, int i) {
    const int32_t id = AnyId(args, i, kParticleTypeTag);
    if (!ParticleType_Exists(id)) MaxIsError(i, kParticleTypeTag, id, ptcount);
    return id;
}

int32_t ParticleArg_Sprite(RValue* args, int i) {
    const int32_t id = AnyId(args, i, kSpriteRefTag);
    // Follows the same pattern as the type reader, with the number of sprites as the figure in the
    // message.
    if (!Sprite_Exists(id)) MaxIsError(i, kSpriteRefTag, id, Sprite_Number());
    return id;
}

int32_t ParticleArg_Emitter(RValue* args, int i, int32_t ps) {
    const int32_t id = AnyId(args, i, kParticleEmitterTag);
    const RParticleSystem* s = RParticleSystemManager::Get(ps);
    // A missing system counts as having no emitters, so every id is then out of range. With two
    // emitters, ids 0 and 1 pass the range test and 2 is reported with a maximum of 2. The test
    // below checks the range before it indexes the list, and that order must stay.
    const int32_t count = s ? int32_t(s->emitters.size()) : 0;
    // Destroyed emitters keep their record and pass; the operations ignore them.
    if (id < 0 || id >= count || !s->emitters[size_t(id)]) MaxIsError(i, kParticleEmitterTag, id, count);
    return id;
}

int32_t ParticleArg_System(RValue* args, int i) {
    // The existence test is handed to ZVGetRef here, so both kind and existence errors come from
    // there and not from MaxIsError. ParticleArg_Asset does the same with AssetExists.
    return ZVGetRef(args, i, kParticleSystemTag, ParticleSystem_Exists, false, false);
}

int32_t ParticleArg_Asset(RValue* args, int i) {
    return ZVGetRef(args, i, kParticleAssetTag, AssetExists, false, false);
}

void InitParticlesFunctions() {
    // Registers the names in table order. They are string literals, so the pointers stay valid for
    // the whole run even if the table on the other side keeps them.
    for (const Row& row : kRows) Function_Add(row.name, row.routine, row.argc, true);
}

void ParticleFunctions_Link() {
    // Only function pointers are handed over in this routine; no particles are updated or counted
    // by it directly. This one ties the update of all systems to the particle phase of the main
    // loop.
    SetUpdatePhase(kPhaseParticles, ParticleSystem_UpdateAll);
    Eff_SetMeasuredFps(MeasuredFps);
    DebugEvent_SetParticleCounters(CountSystems, CountEmitters, CountTypes);
}
