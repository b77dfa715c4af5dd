/*
 * Writes the state of one instance to the debugger link as a long run of fields in a fixed order,
 * followed by its variables. DebuggerLink_WriteInstanceRecord does the writing, and the two
 * functions after it find the instance by id or by object pointer and return false, with nothing
 * written, when there is none. Fields whose source is absent, such as a path, sprite or physics
 * body, are still written with default values, so the fields after them keep their places. Adding,
 * removing or reordering a write changes the layout for the reader at the other end.
 */
#include "runtime/run/startup/DebuggerInstanceRecord.h"

#include <box2d/box2d.h>

#include <cmath>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/RValue.h"
#include "runtime/debug/link/DbgQueries.h"
#include "runtime/debug/link/DbgRuntimeState.h"
#include "runtime/debug/link/DbgWire.h"
#include "runtime/layers/Layer.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

constexpr uint32_t kInstanceSeparateCollision = 0x2000000;
constexpr uint32_t kInstanceOwnCollisionSpace = 0x4000000;

// Reduces a masked bit to 0 or 1, so the record does not depend on where the bit sits in
// m_InstFlags.
uint32_t Flag(const CInstance* inst, uint32_t bit) { return (inst->m_InstFlags & bit) ? 1 : 0; }
float Degrees(float radians) { return radians * 180.0f / PHYSICS_PI; }

void WritePhysics(DbgWriter& out, const CInstance* inst) {
    const auto* po = static_cast<const CPhysicsObject*>(inst->i_physicsobject);
    const b2Body* b = po ? po->m_pBody : nullptr;
    if (!b) {
        // An instance without a body still fills the block with zeros. kDebuggerPhysicsWords has
        // to equal the 18 fields written below, or the rest of the record would shift.
        for (int i = 0; i < kDebuggerPhysicsWords; ++i) out.U32(0);
        return;
    }
    const CPhysicsWorld* world = Run_Room ? Run_Room->m_pPhysicsWorld : nullptr;
    // Metres per pixel, so dividing by it turns Box2D's metres into pixels: at 0.1, a position of
    // 2 m becomes 20 pixels. Without a world or with a zero scale, 1 avoids a division by zero.
    const float scale = world && world->m_pixelToMetreScale != 0 ? world->m_pixelToMetreScale : 1.0f;
    const double fps = g_GameTimer.GetFPS() > 0 ? g_GameTimer.GetFPS() : 1.0;
    const b2Vec2 v = b->GetLinearVelocity();
    const b2Vec2 p = b->GetPosition();
    const b2Vec2 c = b->GetWorldCenter();
    out.U32(b->IsEnabled() ? 1 : 0);
    out.U32(b->IsFixedRotation() ? 1 : 0);
    out.F32(Degrees(b->GetAngularVelocity()));
    out.F32(v.x / scale);
    out.F32(v.y / scale);
    // The same velocity per game step rather than per second: 120 pixels per second at 60 steps
    // gives 2. A frame rate of zero or less was replaced by 1 above.
    out.F32(static_cast<float>(v.x / scale / fps));
    out.F32(static_cast<float>(v.y / scale / fps));
    out.F32(p.x / scale);
    out.F32(p.y / scale);
    out.F32(Degrees(b->GetAngle()));
    out.U32(b->IsBullet() ? 1 : 0);
    out.F32(c.x / scale);
    out.F32(c.y / scale);
    out.U32(b->GetType() == b2_dynamicBody ? 1 : 0);
    out.U32(b->GetType() == b2_kinematicBody ? 1 : 0);
    out.F32(b->GetInertia());  // about the body origin: mass x |centre|^2 + the inertia about the centre
    out.F32(b->GetMass());
    // Inverted on purpose of the field: 1 means the body is asleep.
    out.U32(b->IsAwake() ? 0 : 1);
}

}  // namespace

// The instance must not be null; both callers below check that first.
void DebuggerLink_WriteInstanceRecord(DbgWriter& out, CInstance* inst) {
    out.U32(static_cast<uint32_t>(inst->i_id));
    out.U32(static_cast<uint32_t>(inst->i_objectindex));
    for (float f : {inst->i_x, inst->i_y, inst->i_direction, inst->i_friction, inst->i_gravity, inst->i_gravitydir,
                    inst->i_hspeed, inst->i_vspeed, inst->i_speed, inst->i_xprevious, inst->i_yprevious})
        out.F32(f);
    out.U32(static_cast<uint32_t>(inst->i_spriteindex));
    out.F32(inst->i_imagealpha);
    out.F32(inst->i_imageangle);
    out.U32(inst->i_imageblend);
    const float frames = inst->GetImageNumber();
    float index = inst->i_imageindex;
    if (frames > 0) {
        // Wraps the running image index into the sprite's range. With 4 frames, 9.5 becomes 1.5;
        // fmod keeps the sign, so -1 stays -1 and the next line lifts it to 3. With no frames the
        // index is written unwrapped.
        index = std::fmod(index, frames);
        if (index < 0) index += frames;
    }
    out.F32(index);
    out.U32(static_cast<uint32_t>(frames));
    out.F32(inst->i_imagespeed);
    out.F32(inst->i_imagescalex);
    out.F32(inst->i_imagescaley);
    for (int32_t alarm : inst->i_timer) out.U32(static_cast<uint32_t>(alarm));
    const SPathAndTimeline* path = inst->i_pathdata;
    // 0xFFFFFFFF is -1 in 32 bits and stands for no path; the path fields after it then get fixed
    // defaults.
    out.U32(path ? static_cast<uint32_t>(path->path_index) : 0xFFFFFFFFu);
    out.F32(path ? path->path_position : 0.0f);
    out.F32(path ? path->path_positionprevious : 0.0f);
    out.U32(path ? static_cast<uint32_t>(path->path_endaction) : 0);
    out.F32(path ? path->path_scale : 1.0f);
    out.F32(path ? path->path_speed : 0.0f);
    out.F32(path ? path->path_orientation : 0.0f);
    out.F32(inst->i_xstart);
    out.F32(inst->i_ystart);
    out.U32(Flag(inst, INSTANCE_PERSISTENT));
    out.F32(inst->i_depth);
    out.U32(Flag(inst, INSTANCE_VISIBLE));
    out.S32(inst->i_maskindex);
    out.U32(Flag(inst, INSTANCE_SOLID));
    // The stored box may be out of date after a change, so it is recomputed before its four sides
    // are read. This means that writing a record can update the instance.
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    out.F32(inst->i_bbox.top);
    out.F32(inst->i_bbox.bottom);
    out.F32(inst->i_bbox.left);
    out.F32(inst->i_bbox.right);
    const CSprite* sprite = Sprite_Data(inst->i_spriteindex);
    // Sizes and origins are scaled with their sign kept: a width of 32 at scale -2 is written as
    // -64.
    out.F32(sprite ? float(sprite->m_width) * inst->i_imagescalex : 0.0f);
    out.F32(sprite ? float(sprite->m_height) * inst->i_imagescaley : 0.0f);
    out.F32(sprite ? float(sprite->m_xOrigin) * inst->i_imagescalex : 0.0f);
    out.F32(sprite ? float(sprite->m_yOrigin) * inst->i_imagescaley : 0.0f);
    WritePhysics(out, inst);
    out.U32(path ? static_cast<uint32_t>(path->timeline_index) : 0xFFFFFFFFu);
    out.U32(Flag(inst, INSTANCE_TIMELINE_RUNNING));
    out.F32(path ? path->timeline_speed : -1.0f);
    out.F32(path ? path->timeline_position : -1.0f);
    out.U32(Flag(inst, INSTANCE_TIMELINE_LOOP));
    // layer and sequence_instance as their built-in variables read them.
    int32_t layer = -1;
    // The layer stays -1 unless the instance is flagged as on a layer, a room is running, and the
    // layer is found there and is not dynamic.
    if ((inst->m_InstFlags & INSTANCE_ON_LAYER) && Run_Room) {
        const CLayer* l = CLayerManager::GetLayerFromID(Run_Room, inst->i_layerid);
        if (l && !l->m_dynamic) layer = inst->i_layerid;
    }
    RValue value;
    SET_UNDEFINED(&value);
    builtin::SetRef(&value, REFTAG_LAYER, layer);
    Debug_WriteValue(out, &value);
    // The same value is reused, so it is cleared of the layer reference first. It stays undefined
    // when the instance has no sequence.
    SET_UNDEFINED(&value);
    if (inst->i_sequenceinst) {
        // Filled in by hand around the existing object; no copy of the sequence instance is made.
        value.pObj = inst->i_sequenceinst;
        value.flags = 0;
        value.kind = KIND_STRUCT;
    }
    Debug_WriteValue(out, &value);
    out.U32(Flag(inst, kInstanceSeparateCollision));
    // The own-space bit is tested first, so an instance with both bits set is written as 2, while
    // the word before it still reports 1 for the separate bit.
    out.U32((inst->m_InstFlags & kInstanceOwnCollisionSpace)   ? 2
            : (inst->m_InstFlags & kInstanceSeparateCollision) ? 1
                                                               : 0);
    Debug_WriteInstanceVariables(out, inst, true);
}

bool DebuggerLink_WriteInstanceById(DbgWriter& out, int32_t id) {
    // A negative id is turned away before the search and counts as not found.
    CInstance* inst = id >= 0 ? CInstance::Find(id) : nullptr;
    if (!inst) return false;
    DebuggerLink_WriteInstanceRecord(out, inst);
    return true;
}

bool DebuggerLink_WriteInstanceObject(DbgWriter& out, ZVObjectBase* instance) {
    // The kind test is what makes the cast below valid, since other kinds of object can arrive
    // through the same base pointer.
    if (!instance || instance->m_kind != OBJECT_KIND_INSTANCE) return false;
    DebuggerLink_WriteInstanceRecord(out, static_cast<CInstance*>(instance));
    return true;
}
