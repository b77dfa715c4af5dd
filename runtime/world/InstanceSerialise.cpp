// The saved form of views and instances: the records a saved game keeps of
// each view of a room and of each instance.
#include <cmath>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/SavedFields.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/Room.h"
#include "runtime/world/WorldHooks.h"

using namespace saved;

// ---- views ------------------------------------------------------------------------

void CViewKT::Serialise(IBuffer* b) {
    PutS32(b, visible ? 1 : 0);
    PutS32f(b, xview);
    PutS32f(b, yview);
    PutS32f(b, wview);
    PutS32f(b, hview);
    PutS32(b, xport);
    PutS32(b, yport);
    PutS32(b, wport);
    PutS32(b, hport);
    PutF32(b, angle);
    PutS32(b, hborder);
    PutS32(b, vborder);
    PutS32(b, hspeed);
    PutS32(b, vspeed);
    PutS32(b, index);
    PutS32(b, reserved);
    PutS32(b, cameraID);
}

bool CViewKT::DeSerialise(IBuffer* b) {
    // Read into a copy so that a damaged record leaves the view as it was.
    CViewKT v = *this;
    int32_t vis = 0, xv = 0, yv = 0, wv = 0, hv = 0;
    const bool ok = GetS32(b, vis) && GetS32(b, xv) && GetS32(b, yv) && GetS32(b, wv) && GetS32(b, hv) &&
                    GetS32(b, v.xport) && GetS32(b, v.yport) && GetS32(b, v.wport) && GetS32(b, v.hport) &&
                    GetF32(b, v.angle) && GetS32(b, v.hborder) && GetS32(b, v.vborder) && GetS32(b, v.hspeed) &&
                    GetS32(b, v.vspeed) && GetS32(b, v.index) && GetS32(b, v.reserved) && GetS32(b, v.cameraID);
    if (!ok) return false;
    v.visible = vis != 0;
    v.xview = float(xv);
    v.yview = float(yv);
    v.wview = float(wv);
    v.hview = float(hv);
    *this = v;
    return true;
}

// ---- instances ----------------------------------------------------------------------

namespace {

// Bits that describe the instance's place in the running lists rather than its
// own state: a record never brings them in (the lists it joins set them).
constexpr uint32_t kListBits =
    INSTANCE_ON_LAYER | INSTANCE_IN_TREE | INSTANCE_OBJECT_CHANGED | INSTANCE_IN_DEACTIVATED_LIST;

float Clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;  // negative or not a number
    return v > 1.0f ? 1.0f : v;
}

void SetBit(CInstanceFlags& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// The occupied entries of a variable map, in slot order.
template <typename Fn>
void ForEachVariable(const StructVarsMap* map, Fn fn) {
    if (!map) return;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash != 0 && e.v) fn(e.k, e.v);
    }
}

}  // namespace

void CInstance::Serialise(IBuffer* b) {
    if (m_InstFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(true);
    PutS32(b, i_id);
    PutU32(b, m_InstFlags);
    PutS32(b, i_objectindex);
    PutS32(b, i_spriteindex);
    for (float f : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha}) PutF32(b, f);
    PutU32(b, i_imageblend);
    PutS32(b, i_maskindex);
    PutF32(b, i_depth);
    for (float f : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                    i_gravitydir, i_gravity, i_hspeed, i_vspeed})
        PutF32(b, f);
    for (float f : {i_bbox.left, i_bbox.right, i_bbox.top, i_bbox.bottom}) PutF32(b, f);
    PutS32(b, (m_InstFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    PutS32(b, (m_InstFlags & INSTANCE_VISIBLE) ? 1 : 0);
    for (int32_t t : i_timer) PutS32(b, t);
    if (const SPathAndTimeline* p = i_pathdata) {
        PutS32(b, 1);
        PutS32(b, p->path_index);
        for (float f : {p->path_position, p->path_positionprevious, p->path_speed, p->path_scale, p->path_orientation})
            PutF32(b, f);
        PutS32(b, p->path_endaction);
        PutF32(b, p->path_xorigin);
        PutF32(b, p->path_yorigin);
        PutS32(b, p->timeline_index);
        PutF32(b, p->timeline_prevposition);
        PutF32(b, p->timeline_position);
        PutF32(b, p->timeline_speed);
    } else {
        PutS32(b, 0);
    }
    PutS32(b, i_layerid);
    int32_t count = 0;
    ForEachVariable(m_zvvarsMap, [&](int32_t, RValue*) { ++count; });
    PutS32(b, count);
    ForEachVariable(m_zvvarsMap, [&](int32_t slot, RValue* v) {
        PutS32(b, slot);
        v->Serialise(b);
    });
}

bool CInstance::DeSerialise(IBuffer* b, bool link) {
    int32_t id = 0, object = 0;
    uint32_t flags = 0;
    if (!GetS32(b, id) || !GetU32(b, flags) || !GetS32(b, object)) return false;
    i_id = id;
    m_InstFlags = (m_InstFlags & INSTANCE_ON_LAYER) | (flags & ~kListBits);
    const bool deactivated = (flags & (INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVATED_LIST)) != 0;
    SetObjectIndex(object, link && !deactivated);
    // Unlinked, the instance must not reach the collision trees through the
    // dirty list while it belongs to a room that is not running.
    if (!link) WorldCollision_Remove(this);
    i_lastframecount = -1.0f;

    int32_t persistent = 0, visible = 0, marker = 0;
    bool ok = GetS32(b, i_spriteindex) && GetF32(b, i_imageindex) && GetF32(b, i_imagespeed) &&
              GetF32(b, i_imagescalex) && GetF32(b, i_imagescaley) && GetF32(b, i_imageangle) &&
              GetF32(b, i_imagealpha) && GetU32(b, i_imageblend) && GetS32(b, i_maskindex) && GetF32(b, i_depth);
    for (float* f :
         {&i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction, &i_speed, &i_friction,
          &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed, &i_bbox.left, &i_bbox.right, &i_bbox.top, &i_bbox.bottom})
        ok = ok && GetF32(b, *f);
    ok = ok && GetS32(b, persistent) && GetS32(b, visible);
    for (int32_t& t : i_timer) ok = ok && GetS32(b, t);
    ok = ok && GetS32(b, marker);
    if (!ok) return false;
    // The collision box is worked out from these: a running game never has
    // them non-finite (setting one raises), so a save that does is damaged.
    for (float f :
         {i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, i_bbox.left, i_bbox.right, i_bbox.top, i_bbox.bottom})
        if (!std::isfinite(f)) return false;
    SetBit(m_InstFlags, INSTANCE_PERSISTENT, persistent != 0);
    SetBit(m_InstFlags, INSTANCE_VISIBLE, visible != 0);
    if (marker != 0) {
        SPathAndTimeline* p = GetPathData();
        ok = GetS32(b, p->path_index) && GetF32(b, p->path_position) && GetF32(b, p->path_positionprevious) &&
             GetF32(b, p->path_speed) && GetF32(b, p->path_scale) && GetF32(b, p->path_orientation) &&
             GetS32(b, p->path_endaction) && GetF32(b, p->path_xorigin) && GetF32(b, p->path_yorigin) &&
             GetS32(b, p->timeline_index) && GetF32(b, p->timeline_prevposition) && GetF32(b, p->timeline_position) &&
             GetF32(b, p->timeline_speed);
        if (!ok) return false;
        p->path_position = Clamp01(p->path_position);
        p->path_positionprevious = Clamp01(p->path_positionprevious);
    }
    int32_t count = 0;
    // Each variable takes at least its slot and its value's kind word.
    if (!GetS32(b, i_layerid) || !GetCount(b, 8, count)) return false;
    for (int32_t k = 0; k < count; ++k) {
        int32_t slot = 0;
        if (!GetS32(b, slot) || slot < 0) return false;
        RValue value{};
        value.kind = KIND_UNDEFINED;
        if (!value.DeSerialise(b)) {
            FREE_RValue(&value);
            return false;
        }
        SanitiseLoadedValue(&value);
        PushContextStack(this);
        RValue* cell = InternalGetZVVar(slot);
        if (cell) SET_RValue(cell, &value, this, ARRAY_INDEX_NONE);
        PopContextStack(1);
        FREE_RValue(&value);
    }
    UpdatePlainDrawFlag();
    return true;
}
