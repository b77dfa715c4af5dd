// Particle systems on room layers: creation, placement, depth and room
// changes, emitters and their timers, and the module's links.
#include "runtime/effects/ParticleSystems.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/String.h"
#include "runtime/effects/particles/BuiltinEffects.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/world/Room.h"

// Ties running particle systems to particle elements on room layers and manages their emitters. A
// record stores its element's id and the element stores the system's id, so a move to another
// layer or depth removes the old element and places a new one. Depth changes are queued by
// ParticleSystem_Depth and carried out later by ParticleSystem_ApplyDepthChanges. At room end
// ParticleSystem_RemoveAllFromLayers notes layer names, which ParticleSystem_AddAllToLayers uses
// up at the next room start. Emitters are slots owned by their system, and an emitter id is the
// slot's index.
std::vector<int32_t> g_ParticleDepthChange;
// Counts the slots with created set, across systems. Code that sets or clears that flag, or
// deletes such a slot, must adjust the count in the same step.
int32_t activeParticleEmitters = 0;

namespace {

// The names of the layers persistent systems left at room end, by system id,
// until the next room start.
std::vector<std::pair<int32_t, std::string>> persistentsystemlayernames;

// Looks the stored element id up in the running room. The type check is what permits the cast at
// the end, and the layer output is null whenever the result is null, so callers may test either.
CLayerParticleElement* ElementOf(const RParticleSystem* s, CLayer** layer = nullptr) {
    if (layer) *layer = nullptr;
    if (!s || s->element_id < 0 || !Run_Room) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(Run_Room, s->element_id, layer);
    // The removal mark is masked off, so an element already marked for removal still passes as a
    // particle element.
    if (!e || (e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) != LAYER_ELEMENT_PARTICLE) {
        if (layer) *layer = nullptr;
        return nullptr;
    }
    return static_cast<CLayerParticleElement*>(e);
}

// Leaves s->element_id as it was. Callers must store a new id or -1 afterwards, or drop the
// record, since the old id no longer names an element of the system.
void RemoveElementOf(RParticleSystem* s) {
    if (Run_Room && s->element_id >= 0) CLayerManager::RemoveElement(Run_Room, s->element_id, true, false, true);
}

CLayerParticleElement* NewElementFor(int32_t id) {
    CLayerParticleElement* e = CLayerManager::GetNewParticleElement();
    e->m_systemID = id;
    return e;
}

// Puts a new element of the system at a depth of the running room; its id
// (-1 without a running room).
int32_t PlaceAtDepth(RParticleSystem* s, int depth) {
    if (!Run_Room) return -1;
    CLayerParticleElement* e = NewElementFor(s->id);
    const int32_t id = CLayerManager::AddNewElementAtDepth(Run_Room, depth, e, true, true);
    // An element that found no place is still owned here and has to be freed.
    if (id < 0) CLayerManager::FreeElement(e);
    return id;
}

// Puts a new element of the system on a layer of the running room; its id, or -1.
int32_t PlaceOnLayer(RParticleSystem* s, CLayer* layer) {
    // Run_Room is not tested here, unlike in PlaceAtDepth: both callers have checked it and hold a
    // layer found in that room.
    CLayerParticleElement* e = NewElementFor(s->id);
    const int32_t id = CLayerManager::AddNewElement(Run_Room, layer, e, true);
    if (id < 0) CLayerManager::FreeElement(e);
    return id;
}

SEmitter* EmitterOf(RParticleSystem* s, int32_t em) {
    // The negative test comes before the cast, because -1 as size_t would be a huge index. The
    // slot is returned whether its emitter is live or not.
    if (!s || em < 0 || size_t(em) >= s->emitters.size()) return nullptr;
    return s->emitters[size_t(em)];
}

// A live emitter of a live system.
SEmitter* LiveEmitter(int32_t ps, int32_t em, RParticleSystem** system = nullptr) {
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    // The system is handed out before the emitter is judged, so the caller receives it even when
    // the result is null.
    if (system) *system = s;
    SEmitter* e = EmitterOf(s, em);
    return e && e->created ? e : nullptr;
}

void FreeEmitters(RParticleSystem* s) {
    for (SEmitter* e : s->emitters) {
        if (!e) continue;
        // Slots that went through ParticleSystem_Emitter_Destroy have created cleared and were
        // counted off there, so they are not counted off twice.
        if (e->created) --activeParticleEmitters;
        Particles_Free(e->particles);
        ZVStrFree(e->name);
        delete e;
    }
    s->emitters.clear();
}

// The settings a system gets when it is made or cleared.
void ResetSettings(RParticleSystem* s) {
    // The id, the element id and destroy_at_room_end are left alone, so clearing a system in use
    // keeps its place and its persistence.
    s->asset = -1;
    s->oldtonew = true;
    s->depth = 0;
    s->xorigin = s->yorigin = 0;
    s->xdraw = s->ydraw = 0;
    s->automatic_update = s->automatic_draw = true;
    s->color = 0xFFFFFF;
    s->alpha = 1;
    s->angle = 0;
    s->global_space = false;
    s->matrix.SetIdentity();
}

// The record of a new system: a chosen direct id, or the room data's.
RParticleSystem* NewRecord(int32_t id) {
    if (id == -1) return RParticleSystemManager::GetNext();
    // Asking for id 5, for example, prints the message and yields an engine id, so callers must
    // use the id returned and not the one they passed.
    if (id >= 0 && id < PARTICLE_ID_ROOM_MIN) {
        dbg_csol.Output("Particle system id %d is below the room range: an engine id is given instead\n", id);
        return RParticleSystemManager::GetNext();
    }
    // Null tells Bind that no new record was made. Handing back the existing record would let Bind
    // clear a running system and tie it to another element.
    if (RParticleSystemManager::Find(id)) {
        RParticleSystemManager::Insert(id);  // warns
        return nullptr;
    }
    return RParticleSystemManager::Insert(id);
}

// Binds a new record to the element (not yet placed: id -1) and sets it up.
int32_t Bind(CLayerParticleElement* element, int32_t elementID, bool persistent, int32_t id) {
    RParticleSystem* s = NewRecord(id);
    if (!s) return -1;
    s->element_id = -1;
    // Brings the new record to its default settings without touching layers, since resetLayer is
    // false. The links and the persistence flag are set after it.
    ParticleSystem_Clear(s->id, false);
    element->m_systemID = s->id;
    s->element_id = elementID;
    s->destroy_at_room_end = !persistent;
    return s->id;
}

}  // namespace

// Makes and places the element first, then binds a record to it. A system can exist without an
// element, for instance when no room is running; its id is still returned and its element_id is
// -1.
int32_t ParticleSystem_Create(int32_t layerID, bool persistent, int32_t id) {
    // Tested before an element is made, so nothing has to be undone when the id is taken.
    if (id >= PARTICLE_ID_ROOM_MIN && RParticleSystemManager::Find(id)) {
        RParticleSystemManager::Insert(id);  // warns; the system already there stays as it is
        return id;
    }
    CLayerParticleElement* element = CLayerManager::GetNewParticleElement();
    int32_t elementID = -1;
    CLayer* layer = nullptr;
    if (layerID == -1) {
        if (Run_Room) elementID = CLayerManager::AddNewElementAtDepth(Run_Room, 0, element, true, true);
    } else {
        CRoom* target = CLayerManager::GetTargetRoomObj();
        layer = target ? CLayerManager::GetLayerFromID(target, layerID) : nullptr;
        if (!layer) {
            CLayerManager::FreeElement(element);
            return -1;
        }
        // In the running room a refused element ends the call before a record is made, so no
        // system is left without its layer.
        if (target == Run_Room) {
            elementID = CLayerManager::AddNewElement(Run_Room, layer, element, true);
            if (elementID < 0) {
                CLayerManager::FreeElement(element);
                return -1;
            }
        } else if (Run_Room) {
            // A layer of another room: the system is drawn in the running room meanwhile.
            elementID = CLayerManager::AddNewElementAtDepth(Run_Room, 0, element, true, true);
        }
    }
    // Four outcomes follow: with record and place the system is ready; with a place but no record
    // the element is taken out of the room again; without a place the element is freed, and a
    // record, if made, stays.
    const bool placed = elementID >= 0;
    const int32_t made = Bind(element, elementID, persistent, id);
    if (made < 0 || !placed) {
        if (placed)
            CLayerManager::RemoveElement(Run_Room, elementID, true, false, true);
        else
            CLayerManager::FreeElement(element);
        // Exactly -1 is the value ParticleSystem_AddAllToLayers looks for, so such a system gets
        // an element at the next room start.
        if (made >= 0) RParticleSystemManager::Get(made)->element_id = -1;
        return made;
    }
    if (layer) {
        CLayer* holder = nullptr;
        ElementOf(RParticleSystemManager::Get(made), &holder);
        if (holder) RParticleSystemManager::Get(made)->depth = float(holder->m_depth);
    }
    return made;
}

// The element keeps its place and its own m_id. On failure it is left as it was, since Bind
// changes the element after the record exists.
int32_t ParticleSystem_PlaceOnElement(CLayerParticleElement* element, bool persistent, int32_t id) {
    return element ? Bind(element, element->m_id, persistent, id) : -1;
}

// The record must go last: clearing looks it up by id, and removing the element reads its
// element_id.
void ParticleSystem_Destroy(int32_t id) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    ParticleSystem_Clear(id, false);
    FreeEmitters(s);
    RemoveElementOf(s);
    RParticleSystemManager::Remove(id);
}

void ParticleSystem_DestroyAll() {
    // Running from the last position down keeps the positions still to visit in place while Remove
    // closes gaps behind them. Empty direct slots give null and are passed over.
    for (int32_t i = RParticleSystemManager::Count() - 1; i >= 0; --i)
        if (RParticleSystem* s = RParticleSystemManager::At(i)) ParticleSystem_Destroy(s->id);
    RParticleSystemManager::RemoveAll();
}

void ParticleSystem_Clear(int32_t id, bool resetLayer) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    ParticleSystem_Particles_Clear(id);
    FreeEmitters(s);
    ResetSettings(s);
    if (!resetLayer || !Run_Room) return;
    CLayer* layer = nullptr;
    // A system without an element leaves layer null, so it passes the next test and gains an
    // element at depth 0.
    ElementOf(s, &layer);
    if (layer && layer->m_depth == 0) return;
    RemoveElementOf(s);
    s->element_id = PlaceAtDepth(s, 0);
}

int32_t ParticleSystem_GetLayer(int32_t id) {
    CLayer* layer = nullptr;
    ElementOf(RParticleSystemManager::Get(id), &layer);
    return layer ? layer->m_id : -1;
}

// The layer is looked up before the old element is removed, so a wrong layer id changes nothing.
void ParticleSystem_Layer(int32_t id, int32_t layerID) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s || !Run_Room || CLayerManager::GetTargetRoomObj() != Run_Room) return;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerID);
    if (!layer) return;
    RemoveElementOf(s);
    s->element_id = PlaceOnLayer(s, layer);
    // The old element is gone by now. If the layer refused the new one, the system falls back to
    // its stored depth, which changes only when the move succeeds.
    if (s->element_id >= 0)
        s->depth = float(layer->m_depth);
    else
        s->element_id = PlaceAtDepth(s, int(s->depth));
}

void ParticleSystem_GlobalSpace(int32_t id, bool on) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) s->global_space = on;
}

void ParticleSystem_DrawOrder(int32_t id, bool oldToNew) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) s->oldtonew = oldToNew;
}

// The value is stored at once and the move reads it later, so the last call wins: depths 100 and
// then 50 before the queue is applied cause one move, to 50.
void ParticleSystem_Depth(int32_t id, float depth) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    s->depth = depth;
    if (std::find(g_ParticleDepthChange.begin(), g_ParticleDepthChange.end(), id) == g_ParticleDepthChange.end())
        g_ParticleDepthChange.push_back(id);
}

// The depth is cut toward zero for placement, so 99.7 places the element at 99 and -0.5 at 0. A
// queued id whose system is gone is skipped.
void ParticleSystem_ChangeDepth(int32_t id) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    RemoveElementOf(s);
    s->element_id = PlaceAtDepth(s, int(s->depth));
}

void ParticleSystem_ApplyDepthChanges() {
    // Asked after every phase of every step; almost always nothing waits.
    if (g_ParticleDepthChange.empty()) return;
    std::vector<int32_t> queued;
    // The swap empties the shared queue before the moves start. An id queued during a move then
    // waits for the next call and cannot disturb this loop.
    queued.swap(g_ParticleDepthChange);
    for (int32_t id : queued) ParticleSystem_ChangeDepth(id);
}

void ParticleSystem_Color(int32_t id, uint32_t colour, float alpha) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) {
        s->color = colour;
        s->alpha = alpha;
    }
}

void ParticleSystem_Position(int32_t id, float x, float y) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) {
        s->xdraw = x;
        s->ydraw = y;
    }
}

void ParticleSystem_Angle(int32_t id, float angle) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) s->angle = angle;
}

void ParticleSystem_AutomaticUpdate(int32_t id, bool on) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) s->automatic_update = on;
}

void ParticleSystem_AutomaticDraw(int32_t id, bool on) {
    if (RParticleSystem* s = RParticleSystemManager::Get(id)) s->automatic_draw = on;
}

// Expects 16 floats. The matrix holds until ParticleSystem_UpdateMatrix next runs for the system
// and writes over it.
void ParticleSystem_SetMatrix(int32_t id, const float* matrix) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (s && matrix) std::copy(matrix, matrix + 16, s->matrix.m);
}

// Every system is visited once whatever its fellows' fate: destroying one
// reorders the sorted table, so the ids are taken first.
void ParticleSystem_RemoveAllFromLayers() {
    persistentsystemlayernames.clear();
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i)
        if (const RParticleSystem* s = RParticleSystemManager::At(i)) ids.push_back(s->id);
    for (int32_t id : ids) {
        RParticleSystem* s = RParticleSystemManager::Get(id);
        if (!s) continue;
        CLayer* layer = nullptr;
        CLayerParticleElement* element = ElementOf(s, &layer);
        if (s->destroy_at_room_end) {
            // Cutting both links first keeps ParticleSystem_Destroy from removing the element,
            // because RemoveElementOf skips negative ids.
            if (element && layer && !layer->m_dynamic) {
                // The room's own element stays with the room.
                element->m_systemID = -1;
                s->element_id = -1;
            }
            ParticleSystem_Destroy(id);
            continue;
        }
        RemoveElementOf(s);
        s->element_id = -1;
        // Systems from dynamic or unnamed layers get no entry here and return by their stored
        // depth instead.
        if (element && layer && layer->m_pName && !layer->m_dynamic)
            persistentsystemlayernames.emplace_back(id, layer->m_pName);
    }
}

void ParticleSystem_AddAllToLayers() {
    if (!Run_Room) return;
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i) {
        RParticleSystem* s = RParticleSystemManager::At(i);
        // Systems that already have an element, such as those bound to the new room's own
        // elements, stay where they are.
        if (!s || s->element_id != -1) continue;
        CLayer* layer = nullptr;
        for (const auto& [id, name] : persistentsystemlayernames) {
            if (id != s->id) continue;
            layer = CLayerManager::GetLayerFromName(Run_Room, name.c_str());
            // A room without a layer of that name gets one at the system's depth, so a second
            // system that left the same layer finds it by name.
            if (!layer) layer = CLayerManager::AddLayer(Run_Room, int(s->depth), false, name.c_str());
            break;
        }
        s->element_id = layer ? PlaceOnLayer(s, layer) : -1;
        if (s->element_id < 0) s->element_id = PlaceAtDepth(s, int(s->depth));
    }
    persistentsystemlayernames.clear();
}

int32_t ParticleSystem_Emitter_Create(int32_t ps) {
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    if (!s) return -1;
    for (size_t em = 0; em < s->emitters.size(); ++em) {
        SEmitter* e = s->emitters[em];
        // A destroyed emitter's slot stays closed while it is dying, so a new emitter does not
        // take it over in that state.
        if (e->created || e->dying) continue;
        e->created = true;
        ClearSEmitter(e);
        ++activeParticleEmitters;
        return int32_t(em);
    }
    // The braces give the fields defined values, which ClearSEmitter needs because it frees the
    // old name. Appending leaves the ids of existing emitters unchanged.
    auto* e = new SEmitter{};
    e->created = true;
    ClearSEmitter(e);
    s->emitters.push_back(e);
    ++activeParticleEmitters;
    return int32_t(s->emitters.size() - 1);
}

void ParticleSystem_Emitter_Clear(int32_t ps, int32_t em) {
    if (SEmitter* e = LiveEmitter(ps, em)) ClearSEmitter(e);
}

// Resets settings but leaves created and the particles alone, so a live emitter stays live and its
// count stays right.
void ClearSEmitter(SEmitter* e) {
    e->dying = false;
    ZVStrFree(e->name);
    e->name = nullptr;
    e->enabled = true;
    e->relative = false;
    e->delay_min = e->delay_max = e->delay_left = 0;
    e->interval_min = e->interval_max = e->interval_left = 0;
    e->delay_unit = e->interval_unit = kUnitSteps;
    e->xmin = e->xmax = e->ymin = e->ymax = 0;
    e->distribution = 0;
    e->shape = 0;
    e->parttype = 0;
    e->mode = kEmitterScript;
    e->number = 0;
}

// Retires the emitter without freeing its slot or particles. With created cleared, a second call
// finds no live emitter, so the count drops once.
void ParticleSystem_Emitter_Destroy(int32_t ps, int32_t em) {
    SEmitter* e = LiveEmitter(ps, em);
    if (!e) return;
    ZVStrFree(e->name);
    e->name = nullptr;
    e->created = false;
    e->dying = true;
    --activeParticleEmitters;
}

void ParticleSystem_Emitter_DestroyAll(int32_t ps) {
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    if (!s) return;
    for (int32_t em = int32_t(s->emitters.size()) - 1; em >= 0; --em) ParticleSystem_Emitter_Destroy(ps, em);
}

bool ParticleSystem_Emitter_Exists(int32_t ps, int32_t em) {
    const SEmitter* e = EmitterOf(RParticleSystemManager::Get(ps), em);
    return e && e->created;
}

void ParticleSystem_Emitter_Enable(int32_t ps, int32_t em, bool on) {
    if (SEmitter* e = LiveEmitter(ps, em)) e->enabled = on;
}

void ParticleSystem_Emitter_Region(int32_t ps, int32_t em, float xmin, float xmax, float ymin, float ymax,
                                   int32_t shape, int32_t distribution) {
    SEmitter* e = LiveEmitter(ps, em);
    if (!e) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleSystem_Emitter_Relative(int32_t ps, int32_t em, bool on) {
    if (SEmitter* e = LiveEmitter(ps, em)) e->relative = on;
}

void ParticleSystem_Emitter_Burst(int32_t ps, int32_t em, int32_t type, float number) {
    RParticleSystem* s = nullptr;
    SEmitter* e = LiveEmitter(ps, em, &s);
    if (!e || !e->enabled) return;
    // The stored bounds become a corner and a size: xmin 10 and xmax 50 pass x 10 and width 40.
    // Bounds given in reverse make the size negative.
    EmitParticles(s, e, e->shape, e->distribution, type, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin,
                  number);
}

bool ParticleSystem_Emitter_Stream(int32_t ps, int32_t em, int32_t type, float number) {
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    if (!s) {
        dbg_csol.Output("part_emitter_stream :: particle system does not exist!\n");
        return false;
    }
    // Asks for the slot and not for a live emitter. What is stored in a destroyed one is wiped
    // when ParticleSystem_Emitter_Create reuses the slot.
    SEmitter* e = EmitterOf(s, em);
    if (!e) {
        dbg_csol.Output("part_emitter_stream :: specified emitter does not exist\n");
        return false;
    }
    e->parttype = type;
    e->number = number;
    return true;
}

// Bounds may come in either order. In steps, 6 and 2 give low 2 and width 4, so the result is 2
// plus ZVRandom(4); a width under one whole step, such as 0.5, gives the low bound.
double DrawEmitterTime(double min, double max, int32_t unit) {
    const double low = std::min(min, max), range = std::max(min, max) - low;
    if (range == 0) return low;
    if (unit == kUnitSteps) {
        const double whole = std::floor(range);
        // The cap is the largest int32_t, as converting a larger double would be undefined.
        return whole >= 1 ? low + double(ZVRandom(int32_t(std::min(whole, 2147483647.0)))) : low;
    }
    return low + fZVRandom(range);
}

void EmitterRandomizeDelay(SEmitter* e) { e->delay_left = DrawEmitterTime(e->delay_min, e->delay_max, e->delay_unit); }

void EmitterRandomizeInterval(SEmitter* e) {
    e->interval_left = DrawEmitterTime(e->interval_min, e->interval_max, e->interval_unit);
}

// Draws a time at once, so the new range replaces whatever was left of the old delay.
void ParticleSystem_Emitter_Delay(int32_t ps, int32_t em, float min, float max, int32_t unit) {
    SEmitter* e = LiveEmitter(ps, em);
    if (!e) return;
    e->delay_min = min;
    e->delay_max = max;
    e->delay_unit = unit;
    EmitterRandomizeDelay(e);
}

void ParticleSystem_Emitter_Interval(int32_t ps, int32_t em, float min, float max, int32_t unit) {
    SEmitter* e = LiveEmitter(ps, em);
    if (!e) return;
    e->interval_min = min;
    e->interval_max = max;
    e->interval_unit = unit;
    EmitterRandomizeInterval(e);
}

// p maps to R(S(p - origin - pos)) + pos + element position, R turning by the
// element's angle plus the system's, S the element's scale (none without one).
void ParticleSystem_UpdateMatrix(int32_t id) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    // Null without a running room or element; the scale, angle and offset of the element then drop
    // out.
    const CLayerParticleElement* e = ElementOf(s);
    zvMatrix toOrigin;
    // Slots 12 and 13 hold the translation. The other entries are not set, so the code counts on a
    // new zvMatrix being the identity.
    toOrigin.m[12] = -s->xorigin - s->xdraw;
    toOrigin.m[13] = -s->yorigin - s->ydraw;
    zvMatrix scale;
    if (e) {
        scale.m[0] = e->m_xscale;
        scale.m[5] = e->m_yscale;
    }
    zvMatrix rotate;
    zvMatrix::SetZRotation(&rotate, s->angle + (e ? e->m_angle : 0));
    zvMatrix back;
    back.m[12] = s->xdraw + (e ? e->m_x : 0);
    back.m[13] = s->ydraw + (e ? e->m_y : 0);
    zvMatrix m;
    // The left factor applies first. With origin 0, position (100, 50), scale 2, no turn and the
    // element at (10, 0), the point (101, 50) becomes (1, 0), then (2, 0), then (112, 50).
    m.Multiply(toOrigin, scale);
    m.Multiply(m, rotate);
    s->matrix.Multiply(m, back);
}

void ParticleSystem_MakeForElement(int32_t layerID, CLayerParticleElement* element) {
    // An element whose m_systemID was set to -1 at room end passes -1 on as the wanted id.
    if (!element || RParticleSystemManager::Get(element->m_systemID)) return;
    if (CParticleSystem* asset = CParticleSystem::Get(element->m_assetIndex))
        asset->MakeInstance(layerID, false, element, element->m_systemID);
}

// Reads the current hooks, changes one entry and writes them back, so hooks set by other modules
// survive.
void Particles_Link() {
    LayerDrawHooks draw = LayerDraw_Hooks();
    draw.drawParticleSystem = ParticleSystem_DrawOnLayer;
    LayerDraw_SetHooks(draw);
    LayerRuntimeHooks runtime = GetLayerRuntimeHooks();
    runtime.makeParticleSystem = ParticleSystem_MakeForElement;
    SetLayerRuntimeHooks(runtime);
}

void ParticleSystem_RoomStart() {
    ParticleSystem_AddAllToLayers();
    Effect_Clear();
}

void INITIALIZE_Particle_Main() {
    // Forgets the ids of the ready-made effect systems, which are destroyed below;
    // Eff_Check_Systems makes new ones when an effect is next created.
    Effect_Reset();
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    g_ParticleDepthChange.clear();
}

// Frees particles and emitters of every system first, then the types, the systems and the assets.
// The later ParticleSystem_DestroyAll therefore finds the emitter lists empty.
void FINALIZE_Particle_Main() {
    for (int32_t i = 0; i < RParticleSystemManager::Count(); ++i)
        if (RParticleSystem* s = RParticleSystemManager::At(i)) {
            ParticleSystem_Particles_Clear(s->id);
            FreeEmitters(s);
        }
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    CParticleSystem::DeleteAll();
    g_ParticleDepthChange.clear();
    persistentsystemlayernames.clear();
    activeParticleEmitters = 0;
    Effect_Reset();
    Part_ClearEmbeddedImages();
    Part_FreeTextures();
}
