// The built-ins on particle-system elements of layers: the transform, colour
// and alpha their systems are stepped and drawn with, finding one by name,
// and references to the runtime system and its asset. Missing elements are
// silent: setters do nothing and getters give their defaults.
#include <strings.h>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/LayerElementFamilies.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;
using namespace elementrefs;

using elementargs::ElementArg;
using elementargs::WrongCount;

// Resolves the element argument for the setters and getters here, and asks only for particle
// elements. Callers must test the pointer, since null stands for a missing element.
CLayerParticleElement* ParticleArg(RValue* args) {
    return ElementArg<CLayerParticleElement>(args, LAYER_ELEMENT_PARTICLE);
}

// Shared body of the setters: the element comes first in args and the new value is at index 1,
// which the store callback converts and writes. The conversion sits inside the callback, so it
// runs only once the element has been found; with a missing element the value is not even read.
template <typename Fn>
void Set(RValue& result, int argc, RValue* args, const char* name, Fn store) {
    // Set before the count check so that each way out leaves a defined result. Setters return -1
    // on success too, so a script can't tell from it whether the write happened.
    SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    if (CLayerParticleElement* e = ParticleArg(args)) store(e, args);
}

// Shared body of the getters. A wrong argument count leaves -1, while a missing element gives the
// fallback: the x scale getter returns -1 in the first case and 1 in the second. The element is
// const here, so a read callback can't change it.
template <typename Fn>
void Get(RValue& result, int argc, RValue* args, const char* name, double fallback, Fn read) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    const CLayerParticleElement* e = ParticleArg(args);
    SetNumber(result, e ? read(e) : fallback);
}

}  // namespace

void F_LayerParticleXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_particle_xscale", [](auto* e, RValue* a) { e->m_xscale = ZVGetFloat(a, 1); });
}
void F_LayerParticleYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_particle_yscale", [](auto* e, RValue* a) { e->m_yscale = ZVGetFloat(a, 1); });
}
// The angle is stored as converted, without wrapping: 450 is kept as 450, not 90.
void F_LayerParticleAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_particle_angle", [](auto* e, RValue* a) { e->m_angle = ZVGetFloat(a, 1); });
}
void F_LayerParticleBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The value goes through a signed 32-bit integer and is then reinterpreted as unsigned, so -1
    // is stored as 4294967295.
    Set(result, argc, args, "layer_particle_blend",
        [](auto* e, RValue* a) { e->m_blend = uint32_t(ZVGetInt32(a, 1)); });
}
// No clamping is done here, so 1.5 is stored as 1.5.
void F_LayerParticleAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_particle_alpha", [](auto* e, RValue* a) { e->m_alpha = ZVGetFloat(a, 1); });
}
void F_LayerParticleX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_particle_x", [](auto* e, RValue* a) { e->m_x = ZVGetFloat(a, 1); });
}
void F_LayerParticleY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_particle_y", [](auto* e, RValue* a) { e->m_y = ZVGetFloat(a, 1); });
}

void F_LayerParticleGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    elementargs::ElementIdByName(result, argc, args, "layer_particle_get_id", LAYER_ELEMENT_PARTICLE);
}

// Gives the runtime system's id as the element holds it, without looking it up in the manager. A
// missing element and an element whose id is -1 therefore give the same -1 reference.
void F_LayerParticleGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, kParticleInstanceRefTag, -1);
    if (WrongCount(argc, 1, "layer_particle_get_instance")) return;
    if (const CLayerParticleElement* e = ParticleArg(args)) SetRef(result, kParticleInstanceRefTag, e->m_systemID);
}

// Goes one step further than layer_particle_get_instance: from the element to its runtime system,
// then to the asset recorded in that system.
void F_LayerParticleGetSystem(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The -1 result is already a typed reference, so failures keep the same kind of value as a
    // success.
    SetRef(result, kParticleResourceRefTag, -1);
    if (WrongCount(argc, 1, "layer_particle_get_system")) return;
    const CLayerParticleElement* e = ParticleArg(args);
    // An id of -1 means the element has no runtime system, so there is nothing to look up.
    if (!e || e->m_systemID == -1) return;
    // The manager may have no system for the id; the -1 reference then stands.
    if (const RParticleSystem* s = RParticleSystemManager::Get(e->m_systemID))
        SetRef(result, kParticleResourceRefTag, s->asset);
}

// Both scale getters fall back to 1, the neutral scale, where the other numeric getters fall back
// to 0.
void F_LayerParticleGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_xscale", 1, [](auto* e) { return double(e->m_xscale); });
}
void F_LayerParticleGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_yscale", 1, [](auto* e) { return double(e->m_yscale); });
}
void F_LayerParticleGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_angle", 0, [](auto* e) { return double(e->m_angle); });
}
// A double holds each 32-bit integer exactly, so the colour comes back without rounding.
void F_LayerParticleGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_blend", 0, [](auto* e) { return double(e->m_blend); });
}
void F_LayerParticleGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_alpha", 0, [](auto* e) { return double(e->m_alpha); });
}
void F_LayerParticleGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_x", 0, [](auto* e) { return double(e->m_x); });
}
void F_LayerParticleGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_particle_get_y", 0, [](auto* e) { return double(e->m_y); });
}
