// The instance rows of the built-in variable table with their getters and setters.
#include "runtime/builtins/variables/BuiltinInstanceVariables.h"
#include "runtime/builtins/variables/BuiltinGlobalVariables.h"

#include <box2d/box2d.h>

#include <cmath>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/layers/Layer.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

using namespace builtin;

// Answers script reads and writes of the built-in names that belong to one instance. Getters fill
// an RValue from the instance s; setters convert the value first, then store it in a field or call
// an instance method where one exists for the job. Rows that use s dereference it directly, so the
// caller must supply one. On/off state shares the bits of m_InstFlags, path and time line values
// live in an optional block behind i_pathdata, and physics rows need a body and often the running
// room's world. InitInstanceBuiltinVariables registers the functions by name.
int g_EventDataMap = -1;

// The anti-aliasing levels the display supports, answered by the graphics layer.

// ---- position and motion ------------------------------------------------

bool GV_x(CInstance* s, int, RValue* v) {
    // This getter and GV_y stand outside the unnamed namespace, so other source files can link to
    // them. The remaining getters are private to this one.
    SetNumber(v, s->i_x);
    return true;
}
bool GV_y(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_y);
    return true;
}

namespace {

bool SV_x(CInstance* s, int, RValue* v) {
    // The move goes through SetPosition with the other coordinate repeated unchanged, not through
    // a direct store. The value is cut to single precision, so 0.1 reads back as about
    // 0.1000000015.
    s->SetPosition(Single(v), s->i_y);
    return true;
}
bool SV_y(CInstance* s, int, RValue* v) {
    s->SetPosition(s->i_x, Single(v));
    return true;
}

// Rows whose write is a plain store with no further work. Values that the instance changes through
// a method of its own, such as speed, direction and the image scales, use MOTION_FIELD instead;
// moving one of them here would bypass that method.
#define FLOAT_FIELD(name, field)                   \
    bool GV_##name(CInstance* s, int, RValue* v) { \
        SetNumber(v, s->field);                    \
        return true;                               \
    }                                              \
    bool SV_##name(CInstance* s, int, RValue* v) { \
        s->field = Single(v);                      \
        return true;                               \
    }
FLOAT_FIELD(xprevious, i_xprevious)
FLOAT_FIELD(yprevious, i_yprevious)
FLOAT_FIELD(xstart, i_xstart)
FLOAT_FIELD(ystart, i_ystart)
FLOAT_FIELD(friction, i_friction)
FLOAT_FIELD(gravity, i_gravity)
FLOAT_FIELD(gravity_direction, i_gravitydir)
FLOAT_FIELD(image_speed, i_imagespeed)
#undef FLOAT_FIELD

#define MOTION_FIELD(name, field, setter)          \
    bool GV_##name(CInstance* s, int, RValue* v) { \
        SetNumber(v, s->field);                    \
        return true;                               \
    }                                              \
    bool SV_##name(CInstance* s, int, RValue* v) { \
        s->setter(Single(v));                      \
        return true;                               \
    }
MOTION_FIELD(hspeed, i_hspeed, SetHspeed)
MOTION_FIELD(vspeed, i_vspeed, SetVspeed)
MOTION_FIELD(direction, i_direction, SetDirection)
MOTION_FIELD(speed, i_speed, SetSpeed)
MOTION_FIELD(image_xscale, i_imagescalex, SetImageScaleX)
MOTION_FIELD(image_yscale, i_imagescaley, SetImageScaleY)
MOTION_FIELD(image_angle, i_imageangle, SetImageAngle)
#undef MOTION_FIELD

// ---- identity, flags and depth ------------------------------------------

bool Flag(const CInstance* s, uint32_t bit) { return (s->m_InstFlags & bit) != 0; }
// Changes only the given bit and leaves the other flags alone. With flags 0101 and bit 0010, on
// gives 0111 and off leaves 0101.
void SetFlag(CInstance* s, uint32_t bit, bool on) {
    s->m_InstFlags = on ? (s->m_InstFlags | bit) : (s->m_InstFlags & ~bit);
}
// solid, visible and persistent: single precision, rounded, set when not 0 (so -1 sets them).
bool NonZeroSingle(const RValue* v) { return RoundEven(Single(v)) != 0; }

bool GV_in_collision_tree(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_IN_TREE));
    return true;
}
bool GV_object_index(CInstance* s, int, RValue* v) {
    SetRef(v, REFTAG_OBJECT, s->i_objectindex);
    return true;
}

bool GV_id(CInstance* s, int, RValue* v) {
    // A plain struct reached through self answers -1.
    if (s->m_kind != OBJECT_KIND_INSTANCE)
        SetNumber(v, -1);
    else
        SetRef(v, REFTAG_INSTANCE, s->i_id);
    return true;
}

// The rows read and write alarm 0 for an index outside the twelve.
int AlarmSlot(int index) { return index >= 0 && index < 12 ? index : 0; }
bool GV_alarm(CInstance* s, int i, RValue* v) {
    // An index outside 0 to 11 is redirected, not refused: alarm[12] reads alarm 0, and the setter
    // redirects in the same way.
    SetNumber(v, s->GetTimer(AlarmSlot(i)));
    return true;
}
bool SV_alarm(CInstance* s, int i, RValue* v) {
    // The time is cut toward zero instead of rounded: 2.9 sets 2 and -0.5 sets 0.
    s->SetTimer(AlarmSlot(i), DoubleToInt32Trunc(Number(v)));
    return true;
}

bool GV_solid(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_SOLID));
    return true;
}
bool SV_solid(CInstance* s, int, RValue* v) {
    // Becoming solid marks the bounding box as stale, so the next read through BBox recomputes it,
    // and reports the instance to the collision code. This is done on every such write, even if
    // the instance was already solid.
    if (NonZeroSingle(v)) {
        s->m_InstFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(s);
        return true;
    }
    // Losing solidity does not by itself end collision handling. The instance stays if its object
    // or a parent takes part in collisions, or if the global switch keeps all objects in;
    // otherwise it is removed. An instance without an object counts as not colliding.
    s->m_InstFlags &= ~INSTANCE_SOLID;
    const bool objectCollides =
        s->m_pObject && (s->m_pObject->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) != 0;
    if (!g_fast_collision_add_all_objects && !objectCollides) CollisionRemove(s);
    return true;
}

bool GV_visible(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_VISIBLE));
    return true;
}
bool SV_visible(CInstance* s, int, RValue* v) {
    SetFlag(s, INSTANCE_VISIBLE, NonZeroSingle(v));
    return true;
}
bool GV_managed(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_MANAGED));
    return true;
}

bool GV_collision_space(CInstance* s, int, RValue* v) {
    // The GUI flag is tested first, so it wins if both flags are set. The answers are 2 for GUI, 1
    // for view and 0 for neither.
    SetNumber(v, Flag(s, INSTANCE_UI_GUI) ? 2 : Flag(s, INSTANCE_UI_VIEW) ? 1 : 0);
    return true;
}

bool GV_persistent(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_PERSISTENT));
    return true;
}
bool SV_persistent(CInstance* s, int, RValue* v) {
    SetFlag(s, INSTANCE_PERSISTENT, NonZeroSingle(v));
    return true;
}

bool GV_depth(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_depth);
    return true;
}
bool SV_depth(CInstance* s, int, RValue* v) {
    const float depth = Single(v);
    if (Flag(s, INSTANCE_UI_VIEW)) ZVError("Can't set depth on instance on ui layers");
    // An unchanged depth ends here, so a script that assigns the same depth every step adds
    // nothing to the change list.
    if (depth == s->i_depth) return true;
    s->i_depth = depth;
    // The field holds the new depth at once, while the instance is also queued on the shared
    // depth-change list. Writing i_depth without queueing would leave that list unaware of the
    // change.
    InstanceList_Add(g_InstanceChangeDepth, g_InstanceChangeDepthCount, s);
    return true;
}

// ---- bounding box -------------------------------------------------------

const SBBox& BBox(CInstance* s) {
    // The box is computed lazily: changes only set the dirty flag, and the cost is paid when one
    // of the four bbox rows is read. That is why a read needs a non-const instance. Code that uses
    // i_bbox directly skips this refresh.
    if (Flag(s, INSTANCE_BBOX_DIRTY)) s->Compute_BoundingBox(true);
    return s->i_bbox;
}
bool GV_bbox_left(CInstance* s, int, RValue* v) {
    SetNumber(v, BBox(s).left);
    return true;
}
bool GV_bbox_right(CInstance* s, int, RValue* v) {
    SetNumber(v, BBox(s).right);
    return true;
}
bool GV_bbox_top(CInstance* s, int, RValue* v) {
    SetNumber(v, BBox(s).top);
    return true;
}
bool GV_bbox_bottom(CInstance* s, int, RValue* v) {
    SetNumber(v, BBox(s).bottom);
    return true;
}

// ---- sprite and image ---------------------------------------------------

// -1 (no sprite) is always accepted; other ids must name a loaded sprite.
bool SpriteIdExists(int32_t id) { return id == -1 || (g_pSpriteExists && g_pSpriteExists(id)); }

bool GV_sprite_index(CInstance* s, int, RValue* v) {
    SetRef(v, REFTAG_SPRITE, s->i_spriteindex);
    return true;
}
bool SV_sprite_index(CInstance* s, int, RValue* v) {
    // The id is checked through SpriteIdExists before it reaches the instance. While the
    // g_pSpriteExists hook is null, that check accepts only -1.
    s->SetSpriteIndex(ZVGetRef(v, 0, REFTAG_SPRITE, SpriteIdExists, false, false));
    return true;
}

bool GV_image_index(CInstance* s, int, RValue* v) {
    SetNumber(v, s->GetImageIndex());
    return true;
}
bool SV_image_index(CInstance* s, int, RValue* v) {
    // The index keeps its fraction. The carry is cleared with it, so nothing accumulated for the
    // old index is applied to the new one.
    s->i_imageindex = Single(v);
    s->i_framecarry = 0;
    return true;
}

bool GV_image_single(CInstance* s, int, RValue* v) {
    // While the animation runs, that is with a speed other than 0, the row reads -1. When it is
    // stopped, the row gives the current frame.
    SetNumber(v, s->i_imagespeed != 0 ? -1.0 : s->GetImageIndex());
    return true;
}
bool SV_image_single(CInstance* s, int, RValue* v) {
    // A negative value restarts the animation at speed 1 from the present index. Zero or more
    // freezes it on that frame: writing 3 sets the index to 3, the speed to 0 and clears the
    // carry.
    const double n = Number(v);
    if (n < 0) {
        s->i_imagespeed = 1;
        return true;
    }
    s->i_imageindex = static_cast<float>(n);
    s->i_imagespeed = 0;
    s->i_framecarry = 0;
    return true;
}

bool GV_image_number(CInstance* s, int, RValue* v) {
    SetNumber(v, s->GetImageNumber());
    return true;
}

// Width, height or origin of the instance's sprite times a scale; 0 without sprite.
double SpriteMeasure(const CInstance* s, int which) {
    // The selector which is also the slot in g: 0 width, 1 height, 2 x origin, 3 y origin. The
    // fifth slot is there because the hook fills five values; it is not used here.
    int g[5] = {};
    // A negative sprite index, an unset hook or a hook that reports failure all give 0. The index
    // is tested first, so the hook is not asked about a negative id.
    if (s->i_spriteindex < 0 || !g_pSpriteGeometry ||
        !g_pSpriteGeometry(s->i_spriteindex, &g[0], &g[1], &g[2], &g[3], &g[4]))
        return 0;
    // Even selectors are horizontal and take the x scale, odd ones the y scale. The sign is kept:
    // a width of 32 at a scale of -1.5 reads -48.
    const float scale = (which == 0 || which == 2) ? s->i_imagescalex : s->i_imagescaley;
    return static_cast<float>(g[which] * scale);
}
bool GV_sprite_width(CInstance* s, int, RValue* v) {
    SetNumber(v, SpriteMeasure(s, 0));
    return true;
}
bool GV_sprite_height(CInstance* s, int, RValue* v) {
    SetNumber(v, SpriteMeasure(s, 1));
    return true;
}
bool GV_sprite_xoffset(CInstance* s, int, RValue* v) {
    SetNumber(v, SpriteMeasure(s, 2));
    return true;
}
bool GV_sprite_yoffset(CInstance* s, int, RValue* v) {
    SetNumber(v, SpriteMeasure(s, 3));
    return true;
}

bool GV_image_alpha(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_imagealpha);
    return true;
}
bool SV_image_alpha(CInstance* s, int, RValue* v) {
    s->i_imagealpha = Single(v);
    // Must follow the store, so that the flag is worked out with the new alpha. The blend setter
    // does the same, and any other code that writes these two fields has to as well.
    s->UpdatePlainDrawFlag();
    return true;
}
bool GV_image_blend(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_imageblend);
    return true;
}
bool SV_image_blend(CInstance* s, int, RValue* v) {
    s->i_imageblend = ZVGetUint32(v, 0);
    s->UpdatePlainDrawFlag();
    return true;
}

bool GV_mask_index(CInstance* s, int, RValue* v) {
    SetRef(v, REFTAG_SPRITE, s->i_maskindex);
    return true;
}
bool SV_mask_index(CInstance* s, int, RValue* v) {
    // Follows the same id rule as sprite_index: -1 or a sprite that the hook confirms.
    s->Set_MaskIndex(ZVGetRef(v, 0, REFTAG_SPRITE, SpriteIdExists, false, false));
    return true;
}

// ---- path ---------------------------------------------------------------

bool GV_path_index(CInstance* s, int, RValue* v) {
    // Many instances need no path data, so i_pathdata may be null. Reads answer with a default in
    // that case and do not create the block.
    SetRef(v, REFTAG_PATH, s->i_pathdata ? s->i_pathdata->path_index : -1);
    return true;
}
bool GV_path_position(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_pathdata ? s->i_pathdata->path_position : 0);
    return true;
}
bool SV_path_position(CInstance* s, int, RValue* v) {
    // Position and previous position go through motion functions, not straight into the block as
    // the other path values do.
    Instance_SetPathPosition(s, Single(v));
    return true;
}
bool GV_path_positionprevious(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_pathdata ? s->i_pathdata->path_positionprevious : 0);
    return true;
}
bool SV_path_positionprevious(CInstance* s, int, RValue* v) {
    Instance_SetPathPositionPrevious(s, Single(v));
    return true;
}

// Generates a row for a float in the path block. A read without the block gives absent and leaves
// i_pathdata null. A write takes the block from GetPathData and uses the result unchecked, so that
// call has to return one. The value is converted before the block is requested.
#define PATH_FLOAT(name, field, absent)                              \
    bool GV_##name(CInstance* s, int, RValue* v) {                   \
        SetNumber(v, s->i_pathdata ? s->i_pathdata->field : absent); \
        return true;                                                 \
    }                                                                \
    bool SV_##name(CInstance* s, int, RValue* v) {                   \
        const float f = Single(v);                                   \
        s->GetPathData()->field = f;                                 \
        return true;                                                 \
    }
// The last argument is what a script reads before any path data exists. The scale gives 1, so
// multiplying by it changes nothing, and the two time line values give -1.
PATH_FLOAT(path_speed, path_speed, 0)
PATH_FLOAT(path_scale, path_scale, 1)
PATH_FLOAT(path_orientation, path_orientation, 0)
PATH_FLOAT(timeline_position, timeline_position, -1)
PATH_FLOAT(timeline_speed, timeline_speed, -1)
#undef PATH_FLOAT

bool GV_path_endaction(CInstance* s, int, RValue* v) {
    SetNumber(v, s->i_pathdata ? s->i_pathdata->path_endaction : 0);
    return true;
}
bool SV_path_endaction(CInstance* s, int, RValue* v) {
    // The value is narrowed to single precision and then rounded, so 2.4 stores 2.
    const int32_t n = RoundEven(Single(v));
    s->GetPathData()->path_endaction = n;
    return true;
}

// ---- time line ----------------------------------------------------------

bool GV_timeline_index(CInstance* s, int, RValue* v) {
    SetRef(v, REFTAG_TIMELINE, s->i_pathdata ? s->i_pathdata->timeline_index : -1);
    return true;
}
bool SV_timeline_index(CInstance* s, int, RValue* v) {
    const int32_t n = RoundEven(Single(v));
    s->GetPathData()->timeline_index = n;
    return true;
}
bool GV_timeline_running(CInstance* s, int, RValue* v) {
    // Running and looping are bits in the instance flags, not part of the path block, so these
    // rows work without creating that block.
    SetNumber(v, Flag(s, INSTANCE_TIMELINE_RUNNING));
    return true;
}
bool SV_timeline_running(CInstance* s, int, RValue* v) {
    // On means rounding above zero, so -1 stops the time line, although the same -1 would switch
    // visible or solid on.
    SetFlag(s, INSTANCE_TIMELINE_RUNNING, RoundedNumber(v) > 0);
    return true;
}
bool GV_timeline_loop(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_TIMELINE_LOOP));
    return true;
}
bool SV_timeline_loop(CInstance* s, int, RValue* v) {
    SetFlag(s, INSTANCE_TIMELINE_LOOP, RoundedNumber(v) > 0);
    return true;
}

// ---- event data ---------------------------------------------------------

bool GV_async_load(CInstance*, int, RValue* v) {
    // This row and event_data ignore the instance: they hand out the id of a map shared by the
    // whole game, whichever instance asks.
    SetRef(v, REFTAG_DS_MAP, g_HTTP_AsyncLoad);
    return true;
}
bool GV_event_data(CInstance*, int, RValue* v) {
    SetRef(v, REFTAG_DS_MAP, g_EventDataMap);
    return true;
}

// ---- physics ------------------------------------------------------------

b2Body* Body(const CInstance* s) {
    // Null covers two cases, no physics object and an object without a body, so callers need a
    // single test.
    const auto* po = static_cast<const CPhysicsObject*>(s->i_physicsobject);
    return po ? po->m_pBody : nullptr;
}
CPhysicsWorld* World() { return Run_Room ? Run_Room->m_pPhysicsWorld : nullptr; }
// Used to turn velocities per second into distances per step and back. It is the rate the timer is
// set to, not a measured one.
double Fps() { return g_GameTimer.GetFPS(); }
float ToDegrees(float radians) { return radians * 180.0f / PHYSICS_PI; }

// The object check every physics setter makes first.
CPhysicsObject* PhysicsFor(CInstance* s) {
    // Setters treat missing physics as an error and return false, while the getters for the same
    // names quietly give undefined. The object's name is looked up only on the failing path, and a
    // null name is replaced so that the format string gets valid text.
    auto* po = static_cast<CPhysicsObject*>(s->i_physicsobject);
    if (po && po->m_pBody) return po;
    const char* name = Object_Name(s->i_objectindex);
    ZVError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
            name ? name : "<undefined>");
    return nullptr;
}
// The room check of the setters that need the world: 1 go on, 0 nothing to do
// (no room), -1 failed (the room has no physics world).
int RoomWorldCheck() {
    // Without a room the setter ends quietly with success; a room without a world is an error. The
    // two results are kept apart so that the caller can return true for one and false for the
    // other.
    if (!Run_Room) return 0;
    if (!Run_Room->m_pPhysicsWorld) {
        ZVError("Can not set any physics properties as physics has not been in this room.");
        return -1;
    }
    return 1;
}

// For values measured in pixels, which need the world's scale. The body is checked before the
// room, so an instance without physics gets that error first. World() can be used unchecked
// because the room check has passed. The body argument may use the locals n, po, scale and b, so
// renaming these breaks the rows below.
#define PHYSICS_ROOM_SETTER(name, body)                   \
    bool SV_##name(CInstance* s, int, RValue* v) {        \
        const float n = Single(v);                        \
        CPhysicsObject* po = PhysicsFor(s);               \
        if (!po) return false;                            \
        const int room = RoomWorldCheck();                \
        if (room <= 0) return room == 0;                  \
        const float scale = World()->m_pixelToMetreScale; \
        b2Body* b = po->m_pBody;                          \
        body;                                             \
        return true;                                      \
    }
// For values without a length, such as angles, damping and switches, so no room or world is
// needed. The cast of b to void prevents an unused-variable warning in rows that work through po
// alone.
#define PHYSICS_SETTER(name, body)                 \
    bool SV_##name(CInstance* s, int, RValue* v) { \
        const float n = Single(v);                 \
        CPhysicsObject* po = PhysicsFor(s);        \
        if (!po) return false;                     \
        b2Body* b = po->m_pBody;                   \
        (void)b;                                   \
        body;                                      \
        return true;                               \
    }
// Getters: undefined when the body (or, with the world, the room's world) is missing.
#define PHYSICS_GETTER(name, expr)                 \
    bool GV_##name(CInstance* s, int, RValue* v) { \
        b2Body* b = Body(s);                       \
        if (!b) {                                  \
            SetUndefined(v);                       \
            return true;                           \
        }                                          \
        SetNumber(v, expr);                        \
        return true;                               \
    }
// Needs both the body and the world and reads undefined if either is missing. Dividing by the
// scale turns metres into pixels: at 0.1 metres per pixel, 3.2 metres reads as 32. The room
// setters multiply by the same scale.
#define PHYSICS_WORLD_GETTER(name, expr)            \
    bool GV_##name(CInstance* s, int, RValue* v) {  \
        b2Body* b = Body(s);                        \
        CPhysicsWorld* w = World();                 \
        if (!b || !w) {                             \
            SetUndefined(v);                        \
            return true;                            \
        }                                           \
        const float scale = w->m_pixelToMetreScale; \
        SetNumber(v, expr);                         \
        return true;                                \
    }

// Setters for one axis pass the body's present value for the other. Linear velocity is in pixels
// per second and phy_speed in pixels per step: at scale 0.1 and 60 steps a second, 6 metres per
// second reads as 60 and as 1, and writing phy_speed_x = 1 gives 1 * 0.1 * 60 = 6 again. Angles
// are read in degrees; their setters hand n unchanged to the physics object. Switches turn on
// above 0.5.
PHYSICS_GETTER(phy_rotation, ToDegrees(b->GetAngle()))
PHYSICS_SETTER(phy_rotation, po->SetRotation(n))
PHYSICS_WORLD_GETTER(phy_position_x, b->GetPosition().x / scale)
PHYSICS_ROOM_SETTER(phy_position_x, po->SetPosition(n* scale, b->GetPosition().y))
PHYSICS_WORLD_GETTER(phy_position_y, b->GetPosition().y / scale)
PHYSICS_ROOM_SETTER(phy_position_y, po->SetPosition(b->GetPosition().x, n* scale))
PHYSICS_GETTER(phy_angular_velocity, ToDegrees(b->GetAngularVelocity()))
PHYSICS_SETTER(phy_angular_velocity, po->SetAngularVelocity(n))
PHYSICS_WORLD_GETTER(phy_linear_velocity_x, b->GetLinearVelocity().x / scale)
PHYSICS_ROOM_SETTER(phy_linear_velocity_x, po->SetLinearVelocity(n* scale, b->GetLinearVelocity().y))
PHYSICS_WORLD_GETTER(phy_linear_velocity_y, b->GetLinearVelocity().y / scale)
PHYSICS_ROOM_SETTER(phy_linear_velocity_y, po->SetLinearVelocity(b->GetLinearVelocity().x, n* scale))
PHYSICS_WORLD_GETTER(phy_speed_x, b->GetLinearVelocity().x / scale / Fps())
PHYSICS_ROOM_SETTER(phy_speed_x, po->SetLinearVelocity(static_cast<float>(n* scale* Fps()), b->GetLinearVelocity().y))
PHYSICS_WORLD_GETTER(phy_speed_y, b->GetLinearVelocity().y / scale / Fps())
PHYSICS_ROOM_SETTER(phy_speed_y, po->SetLinearVelocity(b->GetLinearVelocity().x, static_cast<float>(n* scale* Fps())))
PHYSICS_GETTER(phy_angular_damping, b->GetAngularDamping())
PHYSICS_SETTER(phy_angular_damping, b->SetAngularDamping(n))
PHYSICS_GETTER(phy_linear_damping, b->GetLinearDamping())
PHYSICS_SETTER(phy_linear_damping, b->SetLinearDamping(n))
PHYSICS_GETTER(phy_bullet, b->IsBullet() ? 1 : 0)
PHYSICS_SETTER(phy_bullet, b->SetBullet(n > 0.5f))
PHYSICS_GETTER(phy_fixed_rotation, b->IsFixedRotation() ? 1 : 0)
PHYSICS_SETTER(phy_fixed_rotation, b->SetFixedRotation(n > 0.5f))
PHYSICS_GETTER(phy_active, b->IsEnabled() ? 1 : 0)
PHYSICS_SETTER(phy_active, b->SetEnabled(n > 0.5f))
PHYSICS_GETTER(phy_mass, b->GetMass())
// The library's inertia is already about the body origin (it includes m|c|^2).
PHYSICS_GETTER(phy_inertia, b->GetInertia())
PHYSICS_WORLD_GETTER(phy_com_x, b->GetWorldCenter().x / scale)
PHYSICS_WORLD_GETTER(phy_com_y, b->GetWorldCenter().y / scale)
PHYSICS_WORLD_GETTER(phy_speed, std::sqrt(static_cast<float>(b->GetLinearVelocity().x / scale / Fps()) *
                                              static_cast<float>(b->GetLinearVelocity().x / scale / Fps()) +
                                          static_cast<float>(b->GetLinearVelocity().y / scale / Fps()) *
                                              static_cast<float>(b->GetLinearVelocity().y / scale / Fps())))
PHYSICS_GETTER(phy_dynamic, b->GetType() == b2_dynamicBody ? 1 : 0)
PHYSICS_GETTER(phy_kinematic, b->GetType() == b2_kinematicBody ? 1 : 0)
PHYSICS_GETTER(phy_sleeping, b->IsAwake() ? 0 : 1)
PHYSICS_WORLD_GETTER(phy_position_xprevious,
                     static_cast<const CPhysicsObject*>(s->i_physicsobject)->m_xPrevious / scale)
PHYSICS_WORLD_GETTER(phy_position_yprevious,
                     static_cast<const CPhysicsObject*>(s->i_physicsobject)->m_yPrevious / scale)
PHYSICS_WORLD_GETTER(phy_collision_points, (static_cast<void>(scale), w->GetCurrentContactPointCount(s)))
#undef PHYSICS_ROOM_SETTER
#undef PHYSICS_SETTER
#undef PHYSICS_GETTER
#undef PHYSICS_WORLD_GETTER

// phy_collision_x/y and phy_col_normal_x/y: contact point i of the instance.
bool ContactGetter(CInstance* s, int i, RValue* v, const char* name, bool normal, bool wantY) {
    // The order of the checks decides the answer. Without a room even a negative index reads
    // undefined; with one, a negative index is an error; only then does a missing world or body
    // give undefined.
    if (!Run_Room) {
        SetUndefined(v);
        return true;
    }
    if (i < 0) {
        ZVError("Invalid index passed to %s %d", name, i);
        return false;
    }
    CPhysicsWorld* w = World();
    if (!w || !Body(s)) {
        SetUndefined(v);
        return true;
    }
    float x = 0, y = 0;
    // Both components are fetched and wantY picks one. If there is no contact number i, v is left
    // as the caller passed it and the read still counts as handled.
    const bool found = normal ? w->GetCurrentContactNormal(s, i, x, y) : w->GetCurrentContactPosition(s, i, x, y);
    if (found) SetNumber(v, wantY ? y : x);
    return true;
}
bool GV_phy_collision_x(CInstance* s, int i, RValue* v) {
    // The name is passed only for the error text; the two switches choose position or normal, and
    // x or y.
    return ContactGetter(s, i, v, "phy_collision_x", false, false);
}
bool GV_phy_collision_y(CInstance* s, int i, RValue* v) {
    return ContactGetter(s, i, v, "phy_collision_y", false, true);
}
bool GV_phy_col_normal_x(CInstance* s, int i, RValue* v) {
    return ContactGetter(s, i, v, "phy_col_normal_x", true, false);
}
bool GV_phy_col_normal_y(CInstance* s, int i, RValue* v) {
    return ContactGetter(s, i, v, "phy_col_normal_y", true, true);
}

// ---- display and timing -------------------------------------------------

bool GV_display_aa(CInstance*, int, RValue* v) {
    // The hook belongs to the struct shared with the global rows. Until it is filled, the row
    // reads 0.
    SetNumber(v, g_PendingVariableSources.antialiasLevels ? g_PendingVariableSources.antialiasLevels() : 0);
    return true;
}
bool GV_delta_time(CInstance*, int, RValue* v) {
    SetNumber(v, static_cast<double>(g_KTL_DeltaTime));
    return true;
}
bool GV_webgl_enabled(CInstance*, int, RValue* v) {
    SetNumber(v, 1);
    return true;
}

// ---- layers and sequences -----------------------------------------------

bool GV_layer(CInstance* s, int, RValue* v) {
    // Stays -1 unless the instance is flagged as on a layer, a room is running, the layer is found
    // in it and the layer is not dynamic. A dynamic layer is thus hidden from scripts, although
    // i_layerid still names it.
    int id = -1;
    if (Flag(s, INSTANCE_ON_LAYER) && Run_Room) {
        const CLayer* l = CLayerManager::GetLayerFromID(Run_Room, s->i_layerid);
        if (l && !l->m_dynamic) id = s->i_layerid;
    }
    SetRef(v, REFTAG_LAYER, id);
    return true;
}
bool SV_layer(CInstance* s, int, RValue* v) {
    const int32_t id = ZVGetRef(v, 0, REFTAG_LAYER, nullptr, true, false);
    // The steps depend on their order: the instance leaves its layer while i_layerid still holds
    // the old id, then the id changes, then the instance joins the new layer. Changing the id
    // first would make the removal see the wrong layer.
    if (Run_Room) CLayerManager::RemoveInstance(Run_Room, s);
    s->i_layerid = id;
    if (Run_Room) {
        CLayer* l = CLayerManager::GetLayerFromID(Run_Room, id);
        // If the id names no layer in the room, the instance is on none, yet i_layerid keeps the
        // id. Reading layer then gives -1 because the lookup fails.
        if (l) CLayerManager::AddInstanceToLayer(Run_Room, l, s);
    }
    return true;
}

bool GV_on_ui_layer(CInstance* s, int, RValue* v) {
    // Uses the same lookup as layer but does not exclude dynamic ones. True only for layers of
    // type 2 or 4.
    bool on = false;
    if (Flag(s, INSTANCE_ON_LAYER) && Run_Room) {
        const CLayer* l = CLayerManager::GetLayerFromID(Run_Room, s->i_layerid);
        on = l && (l->m_type == 2 || l->m_type == 4);
    }
    SetNumber(v, on);
    return true;
}
bool GV_in_sequence(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_IN_SEQUENCE));
    return true;
}
bool GV_sequence_instance(CInstance* s, int, RValue* v) {
    if (!s->i_sequenceinst) {
        SetUndefined(v);
        return true;
    }
    // The fields are written by hand below, so whatever v held must be released first or it would
    // leak. The result refers to the sequence instance itself and is not a copy, so changes made
    // through it reach the original.
    FREE_RValue(v);
    v->kind = KIND_STRUCT;
    v->flags = 0;
    v->pObj = s->i_sequenceinst;
    return true;
}
bool GV_drawn_by_sequence(CInstance* s, int, RValue* v) {
    SetNumber(v, Flag(s, INSTANCE_DRAWN_BY_SEQUENCE));
    return true;
}
bool SV_drawn_by_sequence(CInstance* s, int, RValue* v) {
    // The value is read as a boolean from an argument list of one, not by the rounding rule of the
    // time line flags.
    SetFlag(s, INSTANCE_DRAWN_BY_SEQUENCE, ZVGetBool(v, 0));
    return true;
}

}  // namespace

// RW(x) registers "x" with GV_x and SV_x. Many of those functions come from the field macros
// above, so searching for GV_hspeed finds no definition; look for the bare name in a macro call
// instead. A name missing there stops the build here.
void InitInstanceBuiltinVariables() {
#define RW(name) Variable_BuiltIn_Add(#name, GV_##name, SV_##name)
#define RO(name) Variable_BuiltIn_Add(#name, GV_##name, nullptr)
    RW(x);
    RW(y);
    RW(xprevious);
    RW(yprevious);
    RW(xstart);
    RW(ystart);
    RW(hspeed);
    RW(vspeed);
    RW(direction);
    RW(speed);
    RW(friction);
    RW(gravity);
    RW(gravity_direction);
    RO(in_collision_tree);
    RO(object_index);
    RO(id);
    RW(alarm);
    RW(solid);
    RW(visible);
    RO(managed);
    RO(collision_space);
    RW(persistent);
    RW(depth);
    RO(bbox_left);
    RO(bbox_right);
    RO(bbox_top);
    RO(bbox_bottom);
    RW(sprite_index);
    RW(image_index);
    RW(image_single);
    RO(image_number);
    RO(sprite_width);
    RO(sprite_height);
    RO(sprite_xoffset);
    RO(sprite_yoffset);
    RW(image_xscale);
    RW(image_yscale);
    RW(image_angle);
    RW(image_alpha);
    RW(image_blend);
    RW(image_speed);
    RW(mask_index);
    // The path itself cannot be chosen by assignment, while the position, speed and scale along it
    // can.
    RO(path_index);
    RW(path_position);
    RW(path_positionprevious);
    RW(path_speed);
    RW(path_scale);
    RW(path_orientation);
    RW(path_endaction);
    RW(timeline_index);
    RW(timeline_position);
    RW(timeline_speed);
    RW(timeline_running);
    RW(timeline_loop);
    RO(async_load);
    RO(event_data);
    RW(phy_rotation);
    RW(phy_position_x);
    RW(phy_position_y);
    RW(phy_angular_velocity);
    RW(phy_linear_velocity_x);
    RW(phy_linear_velocity_y);
    RW(phy_speed_x);
    RW(phy_speed_y);
    RW(phy_angular_damping);
    RW(phy_linear_damping);
    RW(phy_bullet);
    RW(phy_fixed_rotation);
    RW(phy_active);
    // From here to phy_col_normal_y the rows are read-only, because they report what the body or
    // its contacts currently yield.
    RO(phy_mass);
    RO(phy_inertia);
    RO(phy_com_x);
    RO(phy_com_y);
    RO(phy_speed);
    RO(phy_dynamic);
    RO(phy_kinematic);
    RO(phy_sleeping);
    RO(phy_position_xprevious);
    RO(phy_position_yprevious);
    RO(phy_collision_points);
    RO(phy_collision_x);
    RO(phy_collision_y);
    RO(phy_col_normal_x);
    RO(phy_col_normal_y);
    RO(display_aa);
    RO(delta_time);
    RO(webgl_enabled);
    RW(layer);
    RO(on_ui_layer);
    RO(in_sequence);
    RO(sequence_instance);
    RW(drawn_by_sequence);
#undef RW
#undef RO
}
