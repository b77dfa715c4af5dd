// Particle system assets as plain structs: particle_add builds a new asset
// from one, and the info built-ins describe an asset or a running system in
// the same keys. particle_add never leaves a partial asset: on any error the
// asset, its emitter templates and the types made for it go before the
// error is raised.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/particles/ParticleFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"

using assetresults::RefIndex;
using assetresults::RefTag;
using assetresults::SetRef;

namespace {

// Both ends are inclusive: Ranged accepts a "mode" equal to either one. The check is a plain
// numeric range, so the mode values have to stay contiguous between kEmitterScript and
// kEmitterBurst for it to admit known modes alone.
constexpr int kEmitterModeMin = kEmitterScript, kEmitterModeMax = kEmitterBurst;
// A count, not a highest value: the reader passes kRegionShapeCount - 1 as its maximum, so shapes
// 0 to 3 are accepted and 4 is refused.
constexpr int kRegionShapeCount = 4;   // rectangle, ellipse, diamond, line
// Used the same way as the shape count, which makes 0 to 2 the accepted distributions.
constexpr int kDistributionCount = 3;  // linear, gaussian, inverse gaussian

// Packs a typed handle, with the tag in the upper 32 bits and the id in the lower 32. The id goes
// through uint32_t first because a negative one would otherwise sign-extend over the tag: for tag
// 0x04000010 and id -1 the result is 0x04000010FFFFFFFF, from which both halves can still be read
// back.
int64_t Ref(uint32_t tag, int32_t id) { return int64_t((uint64_t(tag) << 32) | uint32_t(id)); }

// ---- particle_add ----

class AssetBuilder {
public:
    // The source struct is borrowed and only read. A builder serves one Build call; it has no
    // destructor, so the asset it made outlives it on success, and on failure Fail has already
    // cleaned up.
    explicit AssetBuilder(ZVObjectBase* source) : m_source(source) {}

    // The asset's index, or -1 when the build failed (the error raised).
    int32_t Build();

private:
    // The error, after everything made so far has gone.
    void Fail(const std::string& message) {
        // A type that is still in m_type has not yet been entered in the asset's ownedTypes, so
        // deleting the asset could not account for it and it is destroyed by its own id here.
        if (m_type >= 0) ParticleType_Destroy(m_type);
        m_type = -1;
        // Likewise an emitter still held here has no slot in g_PSEmitters. Its name was duplicated
        // by EmitterKeys, so the string is released before the struct that points to it.
        if (m_emitter) {
            ZVStrFree(m_emitter->name);
            delete m_emitter;
            m_emitter = nullptr;
        }
        // Emitters completed earlier in the list are recorded on the asset through ownedEmitters
        // and ownedTypes, which is why they need no separate handling here.
        delete m_asset;
        m_asset = nullptr;
        // Raised last, when the members are already reset. The callers then unwind on false
        // without touching m_asset, which is null from here on.
        ZVErrorC(message.c_str());
    }
    // Starts each message with the name of the running built-in and the path of the offending key,
    // such as "emitters[2].shape", so that a script author can find the entry in a nested struct.
    std::string Head(const std::string& path) { return std::string(GetFunctionName()) + " " + path; }
    // Returns false in every case so that a reader can report and leave in one statement. The
    // text, including the kind name taken from v, is complete before Fail starts deleting.
    bool WrongKind(const std::string& path, const RValue* v, const char* expected) {
        Fail(Head(path) + " invalid type (" + KindName(v) + ") needs to be " + expected);
        return false;
    }
    // For a number of the right kind but outside its range. A shape of 4 in the second emitter
    // gives "emitters[1].shape invalid value (4) needs to be a valid particle emitter shape
    // constant" after the function name.
    bool WrongValue(const std::string& path, int value, const char* constant) {
        Fail(Head(path) + " invalid value (" + std::to_string(value) + ") needs to be a valid " + constant);
        return false;
    }

    // Readers: false after an error; an absent key leaves the target alone.
    bool Number(ZVObjectBase* o, const std::string& prefix, const char* key, double* out) {
        // A null result means the key is absent, which counts as success: the target keeps the
        // default it held before the call. This is what makes the keys optional.
        const RValue* v = o->FindValue(key);
        if (!v) return true;
        if (KIND_OF(v) != KIND_NUMBER) return WrongKind(prefix + key, v, "a number");
        *out = v->val;
        return true;
    }
    // Reads through a double seeded with the current value. When the key is absent the float goes
    // to double and back, which is exact, so the default survives unchanged.
    bool Float(ZVObjectBase* o, const std::string& prefix, const char* key, float* out) {
        double d = *out;
        if (!Number(o, prefix, key, &d)) return false;
        *out = float(d);
        return true;
    }
    // Fractions are cut towards zero: 2.9 becomes 2 and -2.9 becomes -2. An absent key gives back
    // the seeded value, since a double holds each int32_t exactly.
    bool Int(ZVObjectBase* o, const std::string& prefix, const char* key, int32_t* out) {
        double d = *out;
        if (!Number(o, prefix, key, &d)) return false;
        *out = int32_t(std::trunc(d));
        return true;
    }
    // An integer of [min, max]; else the value message naming the constant.
    bool Ranged(ZVObjectBase* o, const std::string& prefix, const char* key, int32_t* out, int32_t min, int32_t max,
                const char* constant) {
        // Works on a copy so that a refused value is not stored. The range is tested after
        // truncation, so with a maximum of 3 an input of 3.9 reads as 3 and passes, while 4 fails.
        int32_t value = *out;
        if (!Int(o, prefix, key, &value)) return false;
        if (value < min || value > max) return WrongValue(prefix + key, value, constant);
        *out = value;
        return true;
    }
    bool Bool(ZVObjectBase* o, const std::string& prefix, const char* key, bool* out) {
        // Numbers are accepted as well as real bools, and a nonzero number counts as true, so 0.5
        // is true. Strings and other kinds are refused, not converted.
        const RValue* v = o->FindValue(key);
        if (!v) return true;
        if (KIND_OF(v) != KIND_NUMBER && KIND_OF(v) != KIND_BOOL) return WrongKind(prefix + key, v, "a bool");
        *out = v->val != 0;
        return true;
    }
    bool Reference(ZVObjectBase* o, const std::string& prefix, const char* key, uint32_t tag, const char* expected,
                   int32_t* out) {
        const RValue* v = o->FindValue(key);
        if (!v) return true;
        // Both the kind and the tag must match, so a sprite reference given as a death type is
        // refused, and so is a plain number. Whether the id still names something is not checked
        // here.
        if (KIND_OF(v) != KIND_REF || RefTag(*v) != tag) return WrongKind(prefix + key, v, expected);
        *out = RefIndex(*v);
        return true;
    }

    bool System();
    bool Emitter(int index, const RValue* element);
    bool EmitterKeys(ZVObjectBase* o, const std::string& prefix);
    bool TypeFromStruct(ZVObjectBase* o, const std::string& prefix);
    void Finish();

    ZVObjectBase* m_source;
    // Created at the start of Build and reset to null by Fail. Until Build returns its index, the
    // builder is responsible for removing it.
    CParticleSystem* m_asset = nullptr;
    // Non-null only between its creation in Emitter and its handover in Finish, or its deletion in
    // Fail.
    SEmitter* m_emitter = nullptr;  // under construction
    // Stays at -1 for an emitter that refers to an existing type, so that such a type is neither
    // destroyed by Fail nor recorded as owned by the asset.
    int32_t m_type = -1;            // made for the emitter under construction
};

int32_t AssetBuilder::Build() {
    // The asset is created before the struct is read because its initial fields serve as the
    // defaults for absent keys. From here a failure has to go through Fail, or the asset would be
    // left behind.
    m_asset = CParticleSystem::Create();
    if (!System()) return -1;
    // Without an "emitters" key the result is a valid asset that has no emitters.
    const RValue* list = m_source->FindValue("emitters");
    if (list) {
        if (KIND_OF(list) != KIND_ARRAY) {
            WrongKind("emitters", list, "an array");
            return -1;
        }
        const RefDynamicArrayOfRValue* a = list->pRefArray;
        // An array value without storage is treated as empty. Each element is completed by Finish
        // before the next begins, so m_emitter is null and m_type is -1 at the start of every
        // pass.
        for (int32_t i = 0; a && i < a->m_length; ++i)
            if (!Emitter(i, &a->m_items[i])) return -1;
    }
    return m_asset->index;
}

bool AssetBuilder::System() {
    // The four settings go through locals because the asset stores them in other forms: the
    // origins as integers and the drawing order as 0 or 1. They are written back once all four
    // have passed.
    double x = m_asset->xorigin, y = m_asset->yorigin;
    bool oldToNew = m_asset->drawOrder == 0, global = m_asset->global_space;
    if (!Number(m_source, "", "xorigin", &x) || !Number(m_source, "", "yorigin", &y)) return false;
    if (!Bool(m_source, "", "oldtonew", &oldToNew) || !Bool(m_source, "", "global_space", &global)) return false;
    // Truncates towards zero, so an origin of 12.9 is stored as 12 and one of -12.9 as -12.
    m_asset->xorigin = int32_t(std::trunc(x));
    m_asset->yorigin = int32_t(std::trunc(y));
    // The stored order is the reverse of the flag: 0 stands for old to new, so "oldtonew" true
    // gives 0 and false gives 1.
    m_asset->drawOrder = oldToNew ? 0 : 1;
    m_asset->global_space = global;
    return true;
}

// Builds one template from an array element. The index goes into the path used by the messages,
// and the trailing dot added for EmitterKeys turns "emitters[0]" into "emitters[0].mode" and the
// like.
bool AssetBuilder::Emitter(int index, const RValue* element) {
    const std::string at = "emitters[" + std::to_string(index) + "]";
    if (KIND_OF(element) != KIND_STRUCT || !element->pObj) return WrongKind(at, element, "a struct");
    // Stored in the member before any key is read, so that an error inside EmitterKeys lets Fail
    // find and free it.
    m_emitter = new SEmitter{};
    ClearSEmitter(m_emitter);
    if (!EmitterKeys(element->pObj, at + ".")) return false;
    Finish();
    return true;
}

// Fills the emitter under construction. The particle type comes last, so a new type is made only
// after the other keys have been accepted.
bool AssetBuilder::EmitterKeys(ZVObjectBase* o, const std::string& prefix) {
    SEmitter* e = m_emitter;
    if (const RValue* v = o->FindValue("name")) {
        if (KIND_OF(v) != KIND_STRING) return WrongKind(prefix + "name", v, "a string");
        // The emitter gets its own copy of the text, because the script's string may go away while
        // the template lives on.
        e->name = ZVStrDup(RValueStringText(v));
    }
    const char* unit = "time source unit constant";
    // The chain stops at the first reader that returns false, so one error is raised per call and
    // the keys after it are not looked at. That also matters for memory: the failing reader has
    // deleted the emitter e points to, so nothing may follow through e.
    if (!Ranged(o, prefix, "mode", &e->mode, kEmitterModeMin, kEmitterModeMax, "particle emitter mode constant") ||
        !Float(o, prefix, "number", &e->number) || !Bool(o, prefix, "relative", &e->relative) ||
        !Number(o, prefix, "delay_min", &e->delay_min) || !Number(o, prefix, "delay_max", &e->delay_max) ||
        !Ranged(o, prefix, "delay_unit", &e->delay_unit, kUnitSeconds, kUnitSteps, unit) ||
        !Number(o, prefix, "interval_min", &e->interval_min) || !Number(o, prefix, "interval_max", &e->interval_max) ||
        !Ranged(o, prefix, "interval_unit", &e->interval_unit, kUnitSeconds, kUnitSteps, unit) ||
        !Float(o, prefix, "xmin", &e->xmin) || !Float(o, prefix, "xmax", &e->xmax) ||
        !Float(o, prefix, "ymin", &e->ymin) || !Float(o, prefix, "ymax", &e->ymax) ||
        !Ranged(o, prefix, "distribution", &e->distribution, 0, kDistributionCount - 1,
                "particle emitter distribution constant") ||
        !Ranged(o, prefix, "shape", &e->shape, 0, kRegionShapeCount - 1, "particle emitter shape constant") ||
        !Bool(o, prefix, "enabled", &e->enabled))
        return false;
    const RValue* type = o->FindValue("parttype");
    if (!type) return true;
    // A nested struct creates a type belonging to this asset, whereas a reference further down
    // shares a type that exists elsewhere. The prefix grows with the nesting, as in
    // "emitters[0].parttype.life_min".
    if (KIND_OF(type) == KIND_STRUCT && type->pObj) return TypeFromStruct(type->pObj, prefix + "parttype.");
    if (KIND_OF(type) != KIND_REF) return WrongKind(prefix + "parttype", type, "a particle type ref or a struct");
    if (RefTag(*type) != kParticleTypeTag) return WrongKind(prefix + "parttype", type, "a particle type ref");
    e->parttype = RefIndex(*type);
    return true;
}

// Creates a particle type and reads the struct straight into it, so keys that are absent keep what
// ParticleType_Create set. The id is put in m_type at once: on an error the half-filled type is
// destroyed by Fail, and t must not be used afterwards.
bool AssetBuilder::TypeFromStruct(ZVObjectBase* o, const std::string& p) {
    m_type = ParticleType_Create();
    RParticleType* t = ParticleType_Get(m_type);
    const char* typeRef = "a particle type ref";
    // The type stores its colours unsigned while Int works on int32_t, so they are read into
    // signed copies and converted back below.
    int32_t c1 = int32_t(t->color1), c2 = int32_t(t->color2), c3 = int32_t(t->color3);
    if (!Reference(o, p, "sprite", kSpriteRefTag, "a sprite ref", &t->sprite) || !Int(o, p, "frame", &t->frame) ||
        !Bool(o, p, "animate", &t->animate) || !Bool(o, p, "stretch", &t->stretch) ||
        !Bool(o, p, "random", &t->random) ||
        !Ranged(o, p, "shape", &t->shape, 0, g_ParticleImages_Count - 1, "particle shape constant") ||
        !Float(o, p, "size_xmin", &t->size_xmin) || !Float(o, p, "size_xmax", &t->size_xmax) ||
        !Float(o, p, "size_ymin", &t->size_ymin) || !Float(o, p, "size_ymax", &t->size_ymax) ||
        !Float(o, p, "size_xincr", &t->size_xincr) || !Float(o, p, "size_yincr", &t->size_yincr) ||
        !Float(o, p, "size_xwiggle", &t->size_xwiggle) || !Float(o, p, "size_ywiggle", &t->size_ywiggle) ||
        !Float(o, p, "xscale", &t->xscale) || !Float(o, p, "yscale", &t->yscale) ||
        !Int(o, p, "life_min", &t->life_min) || !Int(o, p, "life_max", &t->life_max) ||
        !Reference(o, p, "death_type", kParticleTypeTag, typeRef, &t->death_type) ||
        !Int(o, p, "death_number", &t->death_number) ||
        !Reference(o, p, "step_type", kParticleTypeTag, typeRef, &t->step_type) ||
        !Int(o, p, "step_number", &t->step_number) || !Float(o, p, "speed_min", &t->speed_min) ||
        !Float(o, p, "speed_max", &t->speed_max) || !Float(o, p, "speed_incr", &t->speed_incr) ||
        !Float(o, p, "speed_wiggle", &t->speed_wiggle) || !Float(o, p, "dir_min", &t->dir_min) ||
        !Float(o, p, "dir_max", &t->dir_max) || !Float(o, p, "dir_incr", &t->dir_incr) ||
        !Float(o, p, "dir_wiggle", &t->dir_wiggle) || !Float(o, p, "grav_amount", &t->grav_amount) ||
        !Float(o, p, "grav_dir", &t->grav_dir) || !Float(o, p, "ang_min", &t->ang_min) ||
        !Float(o, p, "ang_max", &t->ang_max) || !Float(o, p, "ang_incr", &t->ang_incr) ||
        !Float(o, p, "ang_wiggle", &t->ang_wiggle) || !Bool(o, p, "ang_relative", &t->ang_relative))
        return false;
    // Three colours over the life, whatever the struct says.
    t->color_mode = kParticleColourThree;
    // Read after color_mode has been set, since these three colours and alphas are the ones that
    // mode uses.
    if (!Int(o, p, "color1", &c1) || !Int(o, p, "color2", &c2) || !Int(o, p, "color3", &c3) ||
        !Float(o, p, "alpha1", &t->alpha1) || !Float(o, p, "alpha2", &t->alpha2) ||
        !Float(o, p, "alpha3", &t->alpha3) || !Bool(o, p, "additive", &t->additive))
        return false;
    t->color1 = uint32_t(c1);
    t->color2 = uint32_t(c2);
    t->color3 = uint32_t(c3);
    // Links the new type to the emitter. Ownership stays in m_type until Finish records it on the
    // asset.
    m_emitter->parttype = m_type;
    return true;
}

// The finished template into the first empty slot of the template table.
void AssetBuilder::Finish() {
    // Empty slots are reused before the table grows. With slots 0 and 1 taken and 2 empty the
    // template goes to 2; with no gap, one entry is appended and used.
    size_t slot = 0;
    while (slot < g_PSEmitters.size() && g_PSEmitters[slot]) ++slot;
    if (slot == g_PSEmitters.size()) g_PSEmitters.push_back(nullptr);
    g_PSEmitters[slot] = m_emitter;
    // The table now holds the template, so the builder lets go of it. Otherwise an error in a
    // later emitter would delete it while the table still pointed to it.
    m_emitter = nullptr;
    m_asset->AddEmitter(int32_t(slot));
    // AddEmitter makes the template part of the asset, while this list marks it as made for the
    // asset.
    m_asset->ownedEmitters.push_back(int32_t(slot));
    if (m_type >= 0) m_asset->ownedTypes.push_back(m_type);
    m_type = -1;
}

// ---- the info built-ins ----

void AddFloat(ZVObjectBase* o, const char* key, float value) { o->Add(key, double(value), 0); }

// Describes one particle type. The id must exist, since the pointer is used without a test;
// EmitterInfo checks that before calling.
ZVObjectBase* TypeInfo(int32_t id) {
    const RParticleType* t = ParticleType_Get(id);
    ZVObjectBase* o = JS_NewStandardObject();
    o->AddRef("ind", Ref(kParticleTypeTag, id), 0);
    // The type's references are packed even when they name nothing: an id of -1 keeps its tag and
    // gives -1 in the lower half.
    o->AddRef("sprite", Ref(kSpriteRefTag, t->sprite), 0);
    o->Add("frame", t->frame, 0);
    o->Add("animate", t->animate, 0);
    o->Add("stretch", t->stretch, 0);
    o->Add("random", t->random, 0);
    o->Add("shape", t->shape, 0);
    const std::pair<const char*, float> sizes[] = {{"size_xmin", t->size_xmin},
                                                   {"size_xmax", t->size_xmax},
                                                   {"size_ymin", t->size_ymin},
                                                   {"size_ymax", t->size_ymax},
                                                   {"size_xincr", t->size_xincr},
                                                   {"size_yincr", t->size_yincr},
                                                   {"size_xwiggle", t->size_xwiggle},
                                                   {"size_ywiggle", t->size_ywiggle},
                                                   {"xscale", t->xscale},
                                                   {"yscale", t->yscale}};
    for (const auto& [key, value] : sizes) AddFloat(o, key, value);
    o->Add("life_min", t->life_min, 0);
    o->Add("life_max", t->life_max, 0);
    o->AddRef("death_type", Ref(kParticleTypeTag, t->death_type), 0);
    o->Add("death_number", t->death_number, 0);
    o->AddRef("step_type", Ref(kParticleTypeTag, t->step_type), 0);
    o->Add("step_number", t->step_number, 0);
    const std::pair<const char*, float> motion[] = {
        {"speed_min", t->speed_min},       {"speed_max", t->speed_max},   {"speed_incr", t->speed_incr},
        {"speed_wiggle", t->speed_wiggle}, {"dir_min", t->dir_min},       {"dir_max", t->dir_max},
        {"dir_incr", t->dir_incr},         {"dir_wiggle", t->dir_wiggle}, {"grav_amount", t->grav_amount},
        {"grav_dir", t->grav_dir},         {"ang_min", t->ang_min},       {"ang_max", t->ang_max},
        {"ang_incr", t->ang_incr},         {"ang_wiggle", t->ang_wiggle}};
    for (const auto& [key, value] : motion) AddFloat(o, key, value);
    o->Add("ang_relative", t->ang_relative, 0);
    o->Add("color_mode", t->color_mode, 0);
    // Colours are unsigned 32-bit values and are widened to double, which represents each of them
    // exactly.
    const std::pair<const char*, uint32_t> colours[] = {{"color1", t->color1}, {"color2", t->color2},
                                                        {"color3", t->color3}, {"color4", t->color4},
                                                        {"color5", t->color5}, {"color6", t->color6}};
    for (const auto& [key, value] : colours) o->Add(key, double(value), 0);
    AddFloat(o, "alpha1", t->alpha1);
    AddFloat(o, "alpha2", t->alpha2);
    AddFloat(o, "alpha3", t->alpha3);
    o->Add("additive", t->additive, 0);
    return o;
}

// Describes one emitter, either a template or one of a running system. The slot becomes the
// emitter reference under "ind" and is chosen by the caller, since it is not stored in the
// emitter.
ZVObjectBase* EmitterInfo(int32_t slot, const SEmitter& e, bool running) {
    ZVObjectBase* o = JS_NewStandardObject();
    o->AddRef("ind", Ref(kParticleEmitterTag, slot), 0);
    o->Add("name", e.name ? e.name : "", 0);
    o->Add("mode", e.mode, 0);
    AddFloat(o, "number", e.number);
    o->Add("relative", e.relative, 0);
    o->Add("delay_min", e.delay_min, 0);
    o->Add("delay_max", e.delay_max, 0);
    o->Add("delay_unit", e.delay_unit, 0);
    o->Add("interval_min", e.interval_min, 0);
    o->Add("interval_max", e.interval_max, 0);
    o->Add("interval_unit", e.interval_unit, 0);
    AddFloat(o, "xmin", e.xmin);
    AddFloat(o, "xmax", e.xmax);
    AddFloat(o, "ymin", e.ymin);
    AddFloat(o, "ymax", e.ymax);
    o->Add("distribution", e.distribution, 0);
    o->Add("shape", e.shape, 0);
    o->Add("enabled", e.enabled, 0);
    // A running emitter with nothing to emit describes no type.
    if ((running && e.number == 0) || !ParticleType_Exists(e.parttype)) {
        RValue undefined;
        SET_UNDEFINED(&undefined);
        o->Add("parttype", undefined, 0);
    } else {
        o->Add("parttype", TypeInfo(e.parttype), 0);
    }
    return o;
}

// Takes pairs of slot and emitter so that the reference number can differ from the position in the
// output array: running slots 0 and 3 fill array entries 0 and 1 but keep 0 and 3 as their "ind".
void AddEmitters(ZVObjectBase* o, const std::vector<std::pair<int32_t, const SEmitter*>>& emitters, bool running) {
    RValue list;
    SET_UNDEFINED(&list);
    assetresults::SetNewArray(list, 0);
    for (size_t i = 0; i < emitters.size(); ++i) {
        RValue element;
        element.flags = 0;
        // The value is assembled by hand around the new struct, so flags, kind and pointer all
        // have to be set before it is stored.
        element.kind = KIND_STRUCT;
        element.pObj = EmitterInfo(emitters[i].first, *emitters[i].second, running);
        SET_RValue(&list, &element, nullptr, int(i));
    }
    o->Add("emitters", list, 0);
    FREE_RValue(&list);
}

// Shared by both info built-ins. Each branch fills the system's own keys and gathers its emitters
// as pairs, and the common tail turns those into the array and puts the struct in the result.
void BuildParticleSystemInfo(RValue& result, CInstance*, CInstance*, RValue* args, bool running) {
    ZVObjectBase* o = nullptr;
    std::vector<std::pair<int32_t, const SEmitter*>> emitters;
    if (running) {
        const int32_t id = ParticleArg_System(args, 0);
        const RParticleSystem* s = RParticleSystemManager::Get(id);
        // Leaves before any struct has been made, so the result keeps what it held.
        if (!s) return;
        const CParticleSystem* asset = CParticleSystem::Get(s->asset);
        o = JS_NewStandardObject();
        // A running system has no name of its own here; it shows that of the asset it came from,
        // or an empty text if there is no such asset or the asset is unnamed.
        o->Add("name", asset && asset->hasName ? asset->name.c_str() : "", 0);
        AddFloat(o, "xorigin", s->xorigin);
        AddFloat(o, "yorigin", s->yorigin);
        AddFloat(o, "xdraw", s->xdraw);
        AddFloat(o, "ydraw", s->ydraw);
        o->Add("oldtonew", s->oldtonew, 0);
        o->Add("global_space", s->global_space, 0);
        AddFloat(o, "angle", s->angle);
        o->Add("color", double(s->color), 0);
        // Empty slots are passed over, but the slot number is kept, so the references given out
        // match the emitters of the running system.
        for (size_t em = 0; em < s->emitters.size(); ++em)
            if (s->emitters[em]) emitters.emplace_back(int32_t(em), s->emitters[em]);
    } else {
        const CParticleSystem* asset = CParticleSystem::Get(ParticleArg_Asset(args, 0));
        if (!asset) return;
        o = JS_NewStandardObject();
        o->Add("name", asset->hasName ? asset->name.c_str() : "", 0);
        o->Add("xorigin", asset->xorigin, 0);
        o->Add("yorigin", asset->yorigin, 0);
        // An asset has no drawing position, so zeros are given to keep the keys the same as for a
        // running system.
        o->Add("xdraw", 0, 0);
        o->Add("ydraw", 0, 0);
        o->Add("oldtonew", asset->drawOrder == 0, 0);
        o->Add("global_space", asset->global_space, 0);
        // The slot order of a system made from the asset: last template first.
        for (auto t = asset->emitters.rbegin(); t != asset->emitters.rend(); ++t)
            if (*t >= 0 && size_t(*t) < g_PSEmitters.size() && g_PSEmitters[size_t(*t)])
                emitters.emplace_back(int32_t(emitters.size()), g_PSEmitters[size_t(*t)]);
    }
    AddEmitters(o, emitters, running);
    // Whatever the result held is released before its fields are overwritten, which happens only
    // once the description is complete.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_STRUCT;
    result.pObj = o;
}

}  // namespace

// The argument count is tested before args[0] is read. A struct kind with a null object is refused
// too, because the builder reads through that pointer without a test of its own.
void F_ParticleAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        ZVError("%s: Illegal argument count expected 1 got %d", GetFunctionName(), argc);
        return;
    }
    if (KIND_OF(&args[0]) != KIND_STRUCT || !args[0].pObj) {
        ZVError("%s argument 0 invalid type (%s) needs to be a struct", GetFunctionName(), KindName(&args[0]));
        return;
    }
    AssetBuilder builder(args[0].pObj);
    const int32_t index = builder.Build();
    // On failure Build gives -1 and the result is left as it was; the error has been raised by
    // then.
    if (index >= 0) SetRef(result, kParticleAssetTag, index);
}

// Chooses the branch by the tag: a reference to a running system is described as one, and anything
// else, a plain number included, is looked up as an asset.
void F_ParticleGetInfo(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const bool running = KIND_OF(&args[0]) == KIND_REF && RefTag(args[0]) == kParticleSystemTag;
    BuildParticleSystemInfo(result, self, other, args, running);
}

// Reads the argument as a running system whatever its kind, so here a plain number is a system id,
// where the other info built-in takes it for an asset.
void F_PartSystemGetInfo(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    BuildParticleSystemInfo(result, self, other, args, true);
}
