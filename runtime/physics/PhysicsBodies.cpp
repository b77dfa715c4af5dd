// Bodies of a physics world: collision categories from the objects'
// collision events, and binding a fixture to an instance.
#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"

namespace {

// The partners of an object in the collision pair set, in the set's order.
std::vector<int> Partners(int objectIndex) {
    // Walks the whole pair set on each call, so the cost grows with the number of pairs in the
    // game, not with the object's own.
    std::vector<int> partners;
    for (uint64_t key : g_col_pairs) {
        // A key holds two object indices, one in each half: 0x0000000300000007 is the pair 3 and
        // 7. The casts through 32 bits keep the sign of an index.
        const int hi = int(int32_t(uint32_t(key >> 32))), lo = int(int32_t(uint32_t(key)));
        // An object paired with itself matches here and skips the else branch, so it is listed
        // once.
        if (hi == objectIndex)
            partners.push_back(lo);
        else if (lo == objectIndex)
            partners.push_back(hi);
    }
    return partners;
}

int PairCount(int objectIndex) { return static_cast<int>(Partners(objectIndex).size()); }

const char* NameOf(int objectIndex) {
    const char* name = Object_Name(objectIndex);
    return name ? name : "<undefined>";
}

// Moves a shape by an offset (metres): the centre of a circle, the vertices
// of the others.
void MoveShape(b2Shape* shape, const b2Vec2& d) {
    switch (shape->GetType()) {
        case b2Shape::e_circle:
            static_cast<b2CircleShape*>(shape)->m_p += d;
            break;
        case b2Shape::e_edge: {
            auto* e = static_cast<b2EdgeShape*>(shape);
            // Vertices 0 and 3 are the neighbours Box2D uses for smooth collision across joined
            // edges; they must move along with the edge itself.
            e->m_vertex0 += d;
            e->m_vertex1 += d;
            e->m_vertex2 += d;
            e->m_vertex3 += d;
            break;
        }
        case b2Shape::e_polygon: {
            auto* p = static_cast<b2PolygonShape*>(shape);
            // A pure shift leaves the normals valid, so only the vertices and the centroid change.
            for (int i = 0; i < p->m_count; ++i) p->m_vertices[i] += d;
            p->m_centroid += d;
            break;
        }
        case b2Shape::e_chain: {
            auto* c = static_cast<b2ChainShape*>(shape);
            for (int i = 0; i < c->m_count; ++i) c->m_vertices[i] += d;
            c->m_prevVertex += d;
            c->m_nextVertex += d;
            break;
        }
        default:
            break;
    }
}

// Creates the library fixtures of one binding: each piece copied, moved by
// the offset (metres, in the body's frame) and put on the body.
std::vector<b2Fixture*> CreatePieces(b2Body* body, const CPhysicsFixture& f, const b2Vec2& offset) {
    std::vector<b2Fixture*> pieces;
    // A copy, since def.shape is pointed at a local shape for each piece while the fixture passed
    // in stays const.
    b2FixtureDef def = f.m_def;
    for (const b2Shape* shape : f.Pieces()) {
        // The copies live on the stack for one round of the loop. That is long enough, as
        // CreateFixture clones the shape, and it keeps MoveShape away from the caller's own
        // pieces.
        b2CircleShape circle;
        b2EdgeShape edge;
        b2PolygonShape polygon;
        b2ChainShape chain;
        b2Shape* copy = nullptr;
        switch (shape->GetType()) {
            case b2Shape::e_circle:
                circle = *static_cast<const b2CircleShape*>(shape);
                copy = &circle;
                break;
            case b2Shape::e_edge:
                edge = *static_cast<const b2EdgeShape*>(shape);
                copy = &edge;
                break;
            case b2Shape::e_polygon:
                polygon = *static_cast<const b2PolygonShape*>(shape);
                copy = &polygon;
                break;
            case b2Shape::e_chain: {
                // A chain owns a heap array of vertices, so plain assignment would leave two
                // shapes freeing the same memory. It is rebuilt from its vertices instead.
                const auto* c = static_cast<const b2ChainShape*>(shape);
                std::vector<b2Vec2> v(c->m_vertices, c->m_vertices + c->m_count);
                // A loop repeats its first vertex at the end.
                if (f.m_closedLoop) {
                    // CreateLoop adds the closing vertex itself: a square stored as 5 vertices is
                    // cut to 4 here and becomes 5 again.
                    v.pop_back();
                    chain.CreateLoop(v.data(), static_cast<int>(v.size()));
                } else {
                    chain.CreateChain(v.data(), static_cast<int>(v.size()), c->m_prevVertex, c->m_nextVertex);
                }
                copy = &chain;
                break;
            }
            default:
                // A piece of another type is skipped, so the result can be shorter than
                // f.Pieces().
                continue;
        }
        if (offset.x != 0 || offset.y != 0) MoveShape(copy, offset);
        def.shape = copy;
        pieces.push_back(body->CreateFixture(&def));
    }
    return pieces;
}

b2BodyType KindFor(const CPhysicsFixture& f) {
    // Density is tested first: a fixture with density 0.5 is dynamic even when m_kinematic is set.
    // The flag matters only without a positive density.
    if (f.m_def.density > 0) return b2_dynamicBody;
    return f.m_kinematic ? b2_kinematicBody : b2_staticBody;
}

}  // namespace

// ---- collision categories ---------------------------------------------------

int CPhysicsWorld::GetCollisionCategory(int objectIndex) const {
    for (int slot = 0; slot < kCollisionCategories; ++slot)
        if (m_categories[slot].objectIndex == objectIndex) return slot;
    return -1;
}

int CPhysicsWorld::AssignCollisionCategory(int objectIndex) {
    const int existing = GetCollisionCategory(objectIndex);
    if (existing >= 0) return existing;
    for (int slot = 0; slot < kCollisionCategories; ++slot) {
        CollisionCategory& c = m_categories[slot];
        // An objectIndex of -1 marks a free slot.
        if (c.objectIndex != -1) continue;
        c.objectIndex = objectIndex;
        // One bit for each slot, so slot 3 gets the value 8. The mask starts empty and is filled
        // by BuildCollisionBits.
        c.categoryBits = uint64_t(1) << slot;
        c.maskBits = 0;
        return slot;
    }
    ZVError(
        "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision overheads "
        "where possible.",
        NameOf(objectIndex));
    return -1;
}

// Climbs to the highest ancestor reachable through parents that have the same number of pairs, so
// that a family of objects shares one slot. If object 7 and its parent 4 have 3 pairs each and the
// grandparent 2 has 5, the result is 4. pairCount must be the object's own count.
int CPhysicsWorld::FindBaseObjectForCollisions(int objectIndex, int pairCount) {
    int c = objectIndex;
    // Guarded against a parent chain that loops back on itself.
    for (int depth = 0; depth < g_ObjectNumber + 1; ++depth) {
        const CObjectKT* obj = Object_Data(c);
        const int parent = obj ? obj->m_ParentIndex : -1;
        if (parent < 0 || !Object_Exists(parent) || PairCount(parent) != pairCount) break;
        c = parent;
    }
    return c;
}

int CPhysicsWorld::BuildCollisionBits(int objectIndex) {
    const std::vector<int> partners = Partners(objectIndex);
    if (partners.empty()) return -1;
    const int carrier = FindBaseObjectForCollisions(objectIndex, static_cast<int>(partners.size()));
    const int slot = AssignCollisionCategory(carrier);
    if (slot < 0) return -1;
    // Both masks are written, because Box2D's standard rule needs each side to accept the other:
    // slots 0 and 2 give mask 4 to the first and 1 to the second. A partner that holds no slot yet
    // is passed over, and bits are only ever added.
    for (int p : partners)
        for (int k = 0; k < kCollisionCategories; ++k)
            if (m_categories[k].objectIndex == p) {
                m_categories[slot].maskBits |= m_categories[k].categoryBits;
                m_categories[k].maskBits |= m_categories[slot].categoryBits;
            }
    return slot;
}

void CPhysicsWorld::UpdateInstantiatedShapesCollisionBits() {
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        // CreateBody stored the instance in the body's user data, which is the way back from a
        // Box2D body to its bindings.
        const auto* inst = reinterpret_cast<const CInstance*>(body->GetUserData().pointer);
        const auto* object = inst ? static_cast<const CPhysicsObject*>(inst->i_physicsobject) : nullptr;
        // Skips a body that is no longer the one its instance points to, and objects made without
        // a category (-1), which would index outside the table.
        if (!object || object->m_pBody != body || object->m_collisionCategory < 0) continue;
        const CollisionCategory& c = m_categories[object->m_collisionCategory];
        const auto category = uint32_t(c.categoryBits), mask = uint32_t(c.maskBits);
        for (auto& [index, binding] : object->Bindings()) {
            if (binding->category == category && binding->mask == mask) continue;
            binding->category = category;
            binding->mask = mask;
            // Only a changed filter is applied again: refiltering drops the
            // fixture's contacts, which would be reported as new ones.
            for (b2Fixture* f : binding->pieces) f->Refilter();
        }
    }
}

// ---- binding a fixture ------------------------------------------------------

int CPhysicsWorld::CreateBody(CPhysicsFixture* f, CInstance* inst, float offsetX, float offsetY, bool originOffset) {
    if (!f || !inst) return -1;
    // Finalise has to come before the check below and before CreatePieces, which both read the
    // pieces.
    if (!f->Finalise(inst)) return -1;
    if (f->Shape() == kShapeNone || f->Pieces().empty()) {
        ZVError("No fixture shape data present for %s\n", NameOf(inst->i_objectindex));
        return -1;
    }
    // Must run before the masks are read, since it may add bits to this slot. Without a slot,
    // category and mask both stay 0.
    const int slot = BuildCollisionBits(inst->i_objectindex);
    const uint32_t category = slot >= 0 ? uint32_t(m_categories[slot].categoryBits) : 0;
    const uint32_t mask = slot >= 0 ? uint32_t(m_categories[slot].maskBits) : 0;
    const b2BodyType kind = KindFor(*f);
    const float s = m_pixelToMetreScale;
    // The offset along the instance's own axes: in the body's frame, where
    // the body's rotation turns it with the instance.
    const b2Vec2 offset(offsetX * s, offsetY * s);

    auto* existing = static_cast<CPhysicsObject*>(inst->i_physicsobject);
    if (existing && existing->m_pBody && existing->m_pOwner == this) {
        b2Body* body = existing->m_pBody;
        // The kind is chosen again only while the body has no fixtures; a further fixture does not
        // change a body already in use.
        if (!body->GetFixtureList()) body->SetType(kind);
        // On an existing body the offset always goes into the shapes, whatever originOffset says,
        // because the body's position is already settled.
        const int index = existing->BindFixture(CreatePieces(body, *f, offset));
        SPhysicsBinding* b = existing->FindBinding(index);
        b->category = category;
        b->mask = mask;
        for (b2Fixture* piece : b->pieces) piece->Refilter();
        return index;
    }
    if (existing) {
        // An object left without a body (its world went): a new one replaces it.
        inst->i_physicsobject = nullptr;
        delete existing;
    }

    // Degrees become radians with the sign turned: an image angle of 90 gives about -1.571.
    const float theta = inst->i_imageangle * -PHYSICS_PI / 180.0f;
    b2BodyDef def;
    def.type = kind;
    def.angle = theta;
    def.linearDamping = f->m_linearDamping;
    def.angularDamping = f->m_angularDamping;
    def.allowSleep = true;
    def.awake = f->m_awake;
    def.userData.pointer = reinterpret_cast<uintptr_t>(inst);
    b2Vec2 visual(0, 0);
    b2Vec2 shapeOffset(0, 0);
    // With originOffset the body itself is displaced and the offset is kept in pixels as the
    // visual offset. Otherwise the body sits at the instance's position and the shapes move: an
    // offset of 10 pixels at a scale of 0.1 shifts them by 1.
    if (originOffset) {
        b2Vec2 h;
        ApplyVisualOffset(theta, b2Vec2(offsetX, offsetY), &h);
        def.position.Set((inst->i_x - h.x) * s, (inst->i_y - h.y) * s);
        visual.Set(offsetX, offsetY);
    } else {
        def.position.Set(inst->i_x * s, inst->i_y * s);
        shapeOffset = offset;
    }
    b2Body* body = m_pWorld->CreateBody(&def);
    auto* object = new CPhysicsObject(body, this);
    object->m_visualOffsetX = visual.x;
    object->m_visualOffsetY = visual.y;
    object->m_collisionCategory = slot;
    m_objects.push_back(object);
    // The instance must point to the object before the update at the end, which reaches bindings
    // through this pointer.
    inst->i_physicsobject = object;
    const int index = object->BindFixture(CreatePieces(body, *f, shapeOffset));
    SPhysicsBinding* b = object->FindBinding(index);
    // The bits are kept in the binding, so they are set first and each piece is then refiltered to
    // have its contacts judged by them.
    b->category = category;
    b->mask = mask;
    for (b2Fixture* piece : b->pieces) piece->Refilter();
    // BuildCollisionBits may have widened the masks of partners whose bodies already exist; this
    // carries the new bits to them. The binding just made already matches and is left alone.
    UpdateInstantiatedShapesCollisionBits();
    return index;
}
