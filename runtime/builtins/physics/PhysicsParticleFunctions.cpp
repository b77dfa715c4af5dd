// The physics particle built-ins: particles and groups of the running
// room's world, their data written into buffers, drawing with a sprite, and
// the particle settings. Each raises "<name>() The current room does not
// have a physics world representation" without a world; results that are
// numbers start at -1.
#include <vector>

#include "runtime/builtins/physics/PhysicsFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

// Multiplying by this turns degrees into radians, so 90 becomes about 1.5708. Of the built-ins
// here only the extended draw needs it; the group angle getter passes on the world's number
// unconverted.
constexpr float kDegreesToRadians = PHYSICS_PI / 180.0f;

using resultset::SetNumber;

// Starts a result at -1 and gives the world, or raises the built-in's text.
CPhysicsWorld* Start(RValue& result, const char* name) {
    // The -1 goes in before the world is looked up, so each early return further down a built-in
    // leaves a defined result. Built-ins that never call SetNumber again, such as the deletes by
    // id, the setters and the draws, therefore answer -1 even when they succeed.
    SetNumber(result, -1);
    // Null means there is no world and the error has been raised under the given name; callers
    // must test the pointer and leave without touching anything.
    return PhysicsWorldFor(name);
}

// The signed value is reinterpreted modulo 2^32, so a script's -1 arrives as 0xFFFFFFFF with all
// 32 bits set. Flag and mask arguments go through here, while ids, indices and counts stay signed.
uint32_t U32(RValue* args, int i) { return uint32_t(ZVGetInt32(args, i)); }

// The "(id, flags)" setters: the world's setter for argument 0 with argument 1
// as 32 flag bits.
template <void (CPhysicsWorld::*Set)(int, uint32_t)>
void SetFlags(RValue& r, RValue* args, const char* name) {
    // The setter is a template argument, so the particle, category and group variants share this
    // one body and differ just in the member function and the error name. The arguments are read
    // only once a world is known to exist.
    if (CPhysicsWorld* w = Start(r, name)) (w->*Set)(ZVGetInt32(args, 0), U32(args, 1));
}

// Turns argument i into a buffer in two steps: the reference is resolved to a slot number, then
// the slot is looked up. For an empty slot the error is raised and null still comes back, so each
// caller has to test the pointer before handing it to the world.
IBuffer* BufferOf(RValue* args, int i) {
    const int slot = ZVGetRef(args, i, REFTAG_BUFFER, nullptr, true, true);
    IBuffer* b = GetIBuffer(slot);
    if (!b) ZVError("Illegal Buffer Index %d", slot);
    return b;
}

// A sprite argument that names a sprite, or -1 (nothing is drawn then).
int SpriteOf(RValue* args, int i) {
    // The reference conversion yields a number that need not belong to a live sprite, hence the
    // separate existence test. Folding every failure into -1 lets the draw built-ins decide with a
    // single sign check.
    const int id = ZVGetRef(args, i, reftag::kSprite, nullptr, true, true);
    return Sprite_Exists(id) ? id : -1;
}

// ---- particles ----

void F_ParticleCreate(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_create");
    if (!w) return;
    // Arguments 0 and 5 are taken as 32 unsigned bits, 1 to 4 and 6 as floats, and the last as a
    // signed integer. What the world returns replaces the -1, so a script sees -1 from here if the
    // call never got as far as the world or the world itself answered so.
    SetNumber(r, w->CreateParticle(U32(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3),
                                   ZVGetFloat(args, 4), U32(args, 5), ZVGetFloat(args, 6), ZVGetInt32(args, 7)));
}
void F_ParticleDelete(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    // The id goes to the world unchecked by this function, and the world's call gives nothing back
    // to the script: the result stays -1.
    if (CPhysicsWorld* w = Start(r, "physics_particle_delete")) w->DeleteParticle(ZVGetInt32(args, 0));
}
void F_ParticleDeleteRegionCircle(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_delete_region_circle");
    if (!w) return;
    // Unlike deletion by id, the region deletions report the world's answer as their result.
    SetNumber(r, w->DeleteParticleCircleRegion(ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2)));
}
void F_ParticleDeleteRegionBox(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_delete_region_box");
    if (!w) return;
    SetNumber(r, w->DeleteParticleBoxRegion(ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                            ZVGetFloat(args, 3)));
}
void F_ParticleDeleteRegionPoly(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_delete_region_poly");
    if (!w) return;
    // The one argument is a list index, not coordinates: the polygon's points are read from the
    // list as x, y, x, y and so on. A list that doesn't exist is a script error, whereas one too
    // short to hold a point is quietly ignored.
    CDS_List* list = GetDsList(ZVGetInt32(args, 0));
    if (!list) return ZVError("Data structure with index does not exist.");
    // Values pair up as points; an unpaired last value is no point.
    const int points = list->Size() / 2;
    // An empty list or one with a single value ends here with the result still -1, so the world is
    // never asked about a polygon without points.
    if (points == 0) return;
    // Flat array of coordinate pairs that lives only for this call. A list of 7 values gives 3
    // points and 6 floats: the loop copies indices 0 to 5 and the seventh value is never read.
    std::vector<float> xy(size_t(points) * 2);
    for (int i = 0; i < points * 2; ++i) xy[size_t(i)] = float(REAL_RValue(list->GetValue(i)));
    // The second argument is the number of points, not of floats; passing xy.size() would make the
    // world read twice as far as the array goes.
    SetNumber(r, w->DeleteParticlePolyRegion(xy.data(), points));
}
void F_ParticleSetFlags(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    // The shared helper does all the work, including the world check, and leaves the result at -1.
    SetFlags<&CPhysicsWorld::SetParticleFlags>(r, args, "physics_particle_set_flags");
}
void F_ParticleSetCategoryFlags(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    SetFlags<&CPhysicsWorld::SetParticleCategoryFlags>(r, args, "physics_particle_set_category_flags");
}
void F_ParticleDraw(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particles_draw");
    if (!w) return;
    const uint32_t mask = U32(args, 0);
    // Kept signed, unlike the mask beside it, so a negative category reaches the world as a
    // negative number.
    const int32_t category = ZVGetInt32(args, 1);
    const int sprite = SpriteOf(args, 2);
    // A missing sprite is no script error: the call just draws nothing, and argument 3 is not even
    // converted.
    if (sprite < 0) return;
    w->DrawParticles(mask, category, sprite, ZVGetInt32(args, 3));
}
void F_ParticleDrawExt(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particles_draw");
    if (!w) return;
    const uint32_t mask = U32(args, 0);
    const int32_t category = ZVGetInt32(args, 1);
    const int sprite = SpriteOf(args, 2);
    if (sprite < 0) return;
    // Arguments 0 to 3 match the plain draw. Of the rest, argument 6 is an angle that scripts give
    // in degrees and the world takes in radians, so 180 is passed as about 3.1416, and argument 7
    // is passed as 32 unsigned bits.
    w->DrawParticlesExt(mask, category, sprite, ZVGetInt32(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5),
                        ZVGetFloat(args, 6) * kDegreesToRadians, U32(args, 7), ZVGetFloat(args, 8));
}
void F_ParticleCount(RValue& r, CInstance*, CInstance*, int, RValue*) {
    // Particles() gives access to the world's particle state, which the settings below read and
    // write directly as well.
    if (CPhysicsWorld* w = Start(r, "physics_particle_count")) SetNumber(r, w->Particles().Count());
}
void F_ParticleGetData(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_data");
    if (!w) return;
    // The buffer is checked before the world is asked for data, so a bad index raises its error
    // and nothing is written. The data goes into the buffer; the script's result stays -1.
    IBuffer* b = BufferOf(args, 0);
    if (!b) return;
    w->GetParticleData(b, U32(args, 1));
}
void F_ParticleGetDataParticle(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_get_data_particle");
    if (!w) return;
    // Registered for two arguments but reading three: a call of two names no flags.
    if (argc < 3) return;
    const int index = ZVGetInt32(args, 0);
    IBuffer* b = BufferOf(args, 1);
    if (!b) return;
    // The flags sit at argument 2 here because the particle index comes first; in the variant for
    // all particles they are argument 1.
    w->GetParticleDataParticle(index, b, U32(args, 2));
}

// ---- groups ----

void F_GroupBegin(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_group_begin");
    if (!w) return;
    // A group is built over several script calls: begin, a shape or a run of points, then end. No
    // state is held in this file between them, so whatever has been gathered so far belongs to the
    // world. Arguments 0, 1 and 8 are taken as unsigned bits, the last as a signed integer.
    w->BeginParticleGroup(U32(args, 0), U32(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                          ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7), U32(args, 8),
                          ZVGetFloat(args, 9), ZVGetFloat(args, 10), ZVGetInt32(args, 11));
}
void F_GroupCircle(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_circle")) w->ParticleGroupCircle(ZVGetFloat(args, 0));
}
void F_GroupBox(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_box"))
        w->ParticleGroupBox(ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}
void F_GroupPolygon(RValue& r, CInstance*, CInstance*, int, RValue*) {
    // Takes no coordinates from the script: the points come from earlier add-point calls, which
    // hand them to the world one at a time.
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_polygon")) w->ParticleGroupPoly();
}
void F_GroupAddPoint(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_add_point"))
        w->ParticleGroupAddPoint(ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}
void F_GroupEnd(RValue& r, CInstance*, CInstance*, int, RValue*) {
    // The only step of building a group whose result comes from the world; begin, the shapes and
    // the added points all leave -1. A script must take its answer from this call.
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_end")) SetNumber(r, w->EndParticleGroup());
}
void F_GroupJoin(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    // The two group ids are passed on in the order the script gave them, so swapping them here
    // would change which group the world receives first.
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_join"))
        w->JoinParticleGroups(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}
void F_GroupDelete(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_group_delete")) w->DeleteParticleGroup(ZVGetInt32(args, 0));
}
void F_GroupCount(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_group_count");
    if (!w) return;
    SetNumber(r, w->GetParticleGroupCount(ZVGetInt32(args, 0)));
}
void F_GroupGetData(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_group_get_data");
    if (!w) return;
    const int group = ZVGetInt32(args, 0);
    IBuffer* b = BufferOf(args, 1);
    // BufferOf has already raised the error by now, so leaving is enough; going on would hand the
    // world a null buffer.
    if (!b) return;
    w->GetParticleDataGroup(group, b, U32(args, 2));
}

// The group getters that answer one number of a group.
using GroupGetter = float (CPhysicsWorld::*)(int) const;
// Taking the getter as a template argument lets one body serve all ten number getters below. The
// GroupGetter type admits only const members that take an int and return a float, so a getter that
// changes the world can't be plugged in by accident.
template <GroupGetter Get>
void GroupNumber(RValue& r, const char* name, RValue* args) {
    CPhysicsWorld* w = Start(r, name);
    if (w) SetNumber(r, (w->*Get)(ZVGetInt32(args, 0)));
}
// Wraps the template in a plain function with the signature that the registration table needs. For
// example, the first use defines F_GroupMass, which calls GroupNumber with GetParticleGroupMass
// and its script name for the error text. The macro is undefined after the last use so that it
// doesn't leak further.
#define KT_GROUP_GETTER(fn, getter, text)                           \
    void fn(RValue& r, CInstance*, CInstance*, int, RValue* args) { \
        GroupNumber<&CPhysicsWorld::getter>(r, text, args);         \
    }
// These answer with the world's float as it stands, with no scaling or angle conversion on this
// side. A new getter needs a line here and a row in the table at the end.
KT_GROUP_GETTER(F_GroupMass, GetParticleGroupMass, "physics_particle_group_get_mass")
KT_GROUP_GETTER(F_GroupInertia, GetParticleGroupInertia, "physics_particle_group_get_inertia")
KT_GROUP_GETTER(F_GroupCentreX, GetParticleGroupCentreX, "physics_particle_group_get_centre_x")
KT_GROUP_GETTER(F_GroupCentreY, GetParticleGroupCentreY, "physics_particle_group_get_centre_y")
KT_GROUP_GETTER(F_GroupVelX, GetParticleGroupVelocityX, "physics_particle_group_get_vel_x")
KT_GROUP_GETTER(F_GroupVelY, GetParticleGroupVelocityY, "physics_particle_group_get_vel_y")
KT_GROUP_GETTER(F_GroupAngVel, GetParticleGroupOmega, "physics_particle_group_get_ang_vel")
KT_GROUP_GETTER(F_GroupX, GetParticleGroupX, "physics_particle_group_get_x")
KT_GROUP_GETTER(F_GroupY, GetParticleGroupY, "physics_particle_group_get_y")
KT_GROUP_GETTER(F_GroupAngle, GetParticleGroupAngle, "physics_particle_group_get_angle")
#undef KT_GROUP_GETTER

void F_SetGroupFlags(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    SetFlags<&CPhysicsWorld::SetParticleGroupFlags>(r, args, "physics_particle_set_group_flags");
}
void F_GetGroupFlags(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_get_group_flags");
    if (!w) return;
    SetNumber(r, w->GetParticleGroupFlags(ZVGetInt32(args, 0)));
}

// ---- settings ----

void F_GetMaxCount(RValue& r, CInstance*, CInstance*, int, RValue*) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_max_count")) SetNumber(r, w->Particles().m_maxCount);
}
void F_GetRadius(RValue& r, CInstance*, CInstance*, int, RValue*) {
    CPhysicsWorld* w = Start(r, "physics_particle_radius");
    if (!w) return;
    // The radius is stored in the world's scale, so it is divided back into the script's units.
    // With a scale of 0.1, setting 20 stores 2 and this returns 20 again, up to float rounding.
    // Density, damping and gravity scale are stored unscaled and need no such step.
    SetNumber(r, w->Particles().m_radius / w->m_pixelToMetreScale);
}
void F_GetDensity(RValue& r, CInstance*, CInstance*, int, RValue*) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_density")) SetNumber(r, w->Particles().m_density);
}
void F_GetDamping(RValue& r, CInstance*, CInstance*, int, RValue*) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_damping")) SetNumber(r, w->Particles().m_damping);
}
void F_GetGravityScale(RValue& r, CInstance*, CInstance*, int, RValue*) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_gravity_scale")) SetNumber(r, w->Particles().m_gravityScale);
}
void F_SetMaxCount(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_set_max_count");
    if (!w) return;
    // A negative count is clamped rather than refused: -5 stores 0 and raises no error.
    w->Particles().m_maxCount = std::max(0, ZVGetInt32(args, 0));
}
void F_SetRadius(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsWorld* w = Start(r, "physics_particle_set_radius");
    if (!w) return;
    // Scaled before the check, so it is the value actually stored that must be above 0. The test
    // is written as a negation so that NaN, for which every ordering comparison is false, is
    // refused too.
    const float radius = ZVGetFloat(args, 0) * w->m_pixelToMetreScale;
    // A lattice of no spacing would never end.
    if (!(radius > 0)) return ZVError("physics_particle_set_radius() The radius must be greater than 0");
    // Reached only with a radius that passed the check, so a refused call keeps the previous one.
    w->Particles().m_radius = radius;
}
void F_SetDensity(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    // Stored as the script gave it, narrowed to float, so the matching getter reads the same
    // number back.
    if (CPhysicsWorld* w = Start(r, "physics_particle_set_density")) w->Particles().m_density = ZVGetFloat(args, 0);
}
void F_SetDamping(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_set_damping")) w->Particles().m_damping = ZVGetFloat(args, 0);
}
void F_SetGravityScale(RValue& r, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsWorld* w = Start(r, "physics_particle_set_gravity_scale"))
        w->Particles().m_gravityScale = ZVGetFloat(args, 0);
}

}  // namespace

// Registers one row per built-in, in table order, so moving a row changes the registration order.
// The name is what scripts call, and the last column is the argument count handed to the function
// table; a new built-in becomes reachable only once it has a row here.
void InitPhysicsParticleFunctions() {
    const struct {
        const char* name;
        BuiltinFn routine;
        int argc;
    } rows[] = {
        {"physics_particle_create", F_ParticleCreate, 8},
        {"physics_particle_delete", F_ParticleDelete, 1},
        {"physics_particle_delete_region_circle", F_ParticleDeleteRegionCircle, 3},
        {"physics_particle_delete_region_box", F_ParticleDeleteRegionBox, 4},
        {"physics_particle_delete_region_poly", F_ParticleDeleteRegionPoly, 1},
        {"physics_particle_set_flags", F_ParticleSetFlags, 2},
        {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2},
        {"physics_particle_draw", F_ParticleDraw, 4},
        {"physics_particle_draw_ext", F_ParticleDrawExt, 9},
        {"physics_particle_count", F_ParticleCount, 0},
        {"physics_particle_get_data", F_ParticleGetData, 2},
        {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 2},
        {"physics_particle_group_begin", F_GroupBegin, 12},
        {"physics_particle_group_circle", F_GroupCircle, 2},
        {"physics_particle_group_box", F_GroupBox, 3},
        {"physics_particle_group_polygon", F_GroupPolygon, 1},
        {"physics_particle_group_add_point", F_GroupAddPoint, 3},
        {"physics_particle_group_end", F_GroupEnd, 0},
        {"physics_particle_group_join", F_GroupJoin, 2},
        {"physics_particle_group_delete", F_GroupDelete, 1},
        {"physics_particle_group_count", F_GroupCount, 1},
        {"physics_particle_group_get_data", F_GroupGetData, 3},
        {"physics_particle_group_get_mass", F_GroupMass, 1},
        {"physics_particle_group_get_inertia", F_GroupInertia, 1},
        {"physics_particle_group_get_centre_x", F_GroupCentreX, 1},
        {"physics_particle_group_get_centre_y", F_GroupCentreY, 1},
        {"physics_particle_group_get_vel_x", F_GroupVelX, 1},
        {"physics_particle_group_get_vel_y", F_GroupVelY, 1},
        {"physics_particle_group_get_ang_vel", F_GroupAngVel, 1},
        {"physics_particle_group_get_x", F_GroupX, 1},
        {"physics_particle_group_get_y", F_GroupY, 1},
        {"physics_particle_group_get_angle", F_GroupAngle, 1},
        {"physics_particle_set_group_flags", F_SetGroupFlags, 2},
        {"physics_particle_get_group_flags", F_GetGroupFlags, 1},
        {"physics_particle_get_max_count", F_GetMaxCount, 0},
        {"physics_particle_get_radius", F_GetRadius, 0},
        {"physics_particle_get_density", F_GetDensity, 0},
        {"physics_particle_get_damping", F_GetDamping, 0},
        {"physics_particle_get_gravity_scale", F_GetGravityScale, 0},
        {"physics_particle_set_max_count", F_SetMaxCount, 1},
        {"physics_particle_set_radius", F_SetRadius, 1},
        {"physics_particle_set_density", F_SetDensity, 1},
        {"physics_particle_set_damping", F_SetDamping, 1},
        {"physics_particle_set_gravity_scale", F_SetGravityScale, 1},
    };
    // The rows are local and vanish when this returns, but the names are string literals and the
    // routines plain functions, so the pointers passed on stay valid for the whole run.
    for (const auto& r : rows) Function_Add(r.name, r.routine, r.argc, false);
}
