// A room's physics world: construction, the frame's step, the write-back,
// contact dispatch and queries, and overlap tests.
#include "runtime/physics/PhysicsWorld.h"

#include <cmath>
#include <cwchar>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/support/Error.h"
#include "runtime/physics/PhysicsJoint.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

// The scale a room gets when it names none it can use.
constexpr float kFallbackScale = 0.1f;
constexpr float kDefaultGravityY = 10.0f;
// The size of a formatted check message.
constexpr size_t kCheckMessageSize = 1024;

// User data of zero comes out as null, and ObjectOf accepts null, so the two can be chained
// without a check between them.
CInstance* InstanceOf(const b2Body* body) {
    return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

CPhysicsObject* ObjectOf(const CInstance* inst) {
    return inst ? static_cast<CPhysicsObject*>(inst->i_physicsobject) : nullptr;
}

// An instance the collector lets go of gives up its body on the main thread.
void ReleaseInstancePhysics(ZVObjectBase* instance) { static_cast<CInstance*>(instance)->ReleasePhysicsObject(); }

}  // namespace

// ---- the check handler ------------------------------------------------------

void DefaultPhysicsCheck(bool, const wchar_t*) {}

void zuvo_b2relassert(bool condition, const wchar_t* message) {
    if (condition) return;
    char text[kCheckMessageSize];
    // The report takes narrow text, so the wide message is converted here; snprintf cuts it to fit
    // the buffer.
    std::snprintf(text, sizeof text, "%ls", message ? message : L"");
    ZVErrorC(text);
}

PhysicsCheckHandler _b2relassert = DefaultPhysicsCheck;

// The handler is one global pointer, so the choice applies to all worlds at once.
void CPhysicsWorld::SetDebugMode(bool on) { _b2relassert = on ? zuvo_b2relassert : DefaultPhysicsCheck; }

// The comparison rejects NaN as well as zero and negatives. Positions are later divided by the
// scale, so a zero let through would give infinite coordinates.
bool CPhysicsWorld::CheckScale(float scale) {
    if (scale > 0 && std::isfinite(scale)) return true;
    ZVError("Physics world scale must be greater than 0 (given %g)", double(scale));
    return false;
}

// ---- lifetime ---------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float pixelsToMetres, int updateSpeed)
    : m_pixelToMetreScale(CheckScale(pixelsToMetres) ? pixelsToMetres : kFallbackScale), m_speed(updateSpeed) {
    m_pWorld = std::make_unique<b2World>(b2Vec2(0.0f, kDefaultGravityY));
    Init();
}

// Copies the settings and gravity but no bodies, joints or collision categories; the new world
// gets listeners of its own from Init.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_pixelToMetreScale(other.m_pixelToMetreScale), m_speed(other.m_speed), m_iterations(other.m_iterations) {
    m_pWorld = std::make_unique<b2World>(other.m_pWorld->GetGravity());
    Init();
}

// Needs m_pWorld to exist already. b2World keeps bare pointers to its listeners and filter, so
// this object owns them and must hold them as long as the world may call them.
void CPhysicsWorld::Init() {
    g_GCReleaseInstancePhysics = ReleaseInstancePhysics;
    m_paused = false;
    m_pCurrentContact = nullptr;
    m_pListener = std::make_unique<CRunnerContactListener>(this);
    m_pFilter = std::make_unique<CCategoryContactFilter>();
    m_pDestruction = std::make_unique<CPhysicsDestructionListener>(this);
    m_pWorld->SetContactListener(m_pListener.get());
    m_pWorld->SetContactFilter(m_pFilter.get());
    m_pWorld->SetDestructionListener(m_pDestruction.get());
    for (CollisionCategory& c : m_categories) c = CollisionCategory{};
}

CPhysicsWorld::~CPhysicsWorld() {
    // Detached first, so that tearing the world down doesn't call back into an object already
    // being destroyed.
    m_pWorld->SetContactListener(nullptr);
    m_pWorld->SetDestructionListener(nullptr);
    CPhysicsJointFactory::ForgetWorld(this);
    // The physics objects outlive the world. Their links are cut here because the reset below
    // frees the bodies and fixtures they point to.
    for (CPhysicsObject* object : m_objects) {
        object->m_pOwner = nullptr;
        object->m_pBody = nullptr;
        object->ForgetFixtures();
    }
    m_objects.clear();
    m_pWorld.reset();
}

// The last entry fills the gap, so the order of m_objects isn't kept. An object that isn't listed
// is ignored.
void CPhysicsWorld::Forget(CPhysicsObject* object) {
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i] == object) {
            m_objects[i] = m_objects.back();
            m_objects.pop_back();
            return;
        }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object) return;
    Forget(object);
    if (object->m_pBody && object->m_pOwner == this) {
        b2Body* body = object->m_pBody;
        // The joints go through their records, so that their ids go with
        // them and gear joints built over them go first.
        while (b2JointEdge* edge = body->GetJointList()) {
            // The list head is read afresh on each pass because deleting one joint can take others
            // with it. Each pass must remove at least that head, or the loop wouldn't end.
            CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(edge->joint);
            if (joint)
                DeleteJoint(joint->m_id);
            else
                m_pWorld->DestroyJoint(edge->joint);
        }
        // Cleared before the call, so code reached from the destruction listener finds no body on
        // this object.
        object->m_pBody = nullptr;
        m_pWorld->DestroyBody(body);  // its fixtures leave the records through the listener
    }
    object->ForgetFixtures();
    object->m_pOwner = nullptr;
}

void CPhysicsWorld::DestroyBodies() {
    // Instances are found through the running room, so this does nothing for a world that isn't
    // that room's.
    if (!Run_Room || Run_Room->m_pPhysicsWorld != this) return;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst; inst = inst->m_pNextActive) {
        CPhysicsObject* object = ObjectOf(inst);
        if (!object || object->m_pOwner != this) continue;
        // The link is cut before the delete, so the instance doesn't point to an object that is
        // being destroyed.
        inst->i_physicsobject = nullptr;
        delete object;
    }
}

void CPhysicsWorld::SetGravity(float x, float y) {
    m_pWorld->SetGravity(b2Vec2(x, y));
    // Box2D applies no gravity to sleeping bodies, so they are woken to feel a new pull. With zero
    // gravity there is nothing to wake them for.
    if (x == 0 && y == 0) return;
    for (b2Body* b = m_pWorld->GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

// ---- the frame --------------------------------------------------------------

void CPhysicsWorld::StepWorld(float timeStep) { m_pWorld->Step(timeStep, m_iterations, m_iterations); }

void CPhysicsWorld::Update(int framesPerSecond, bool updatePaths) {
    if (framesPerSecond <= 0) return;
    // Paths move on even while the physics is paused, as the pause is tested afterwards.
    if (updatePaths) UpdatePaths();
    if (m_paused) return;
    PreProcess();
    // Records a dispatch cut short by a script error left behind are stale.
    m_contacts.Clear();
    // The number of steps of 1 / m_speed seconds that fit in a frame. A speed of 60 at 30 frames
    // per second gives two steps of 1/60; a speed of 90 at 60 gives 1.5, so one step of 1/90 and
    // one of half that.
    float d = float(m_speed) / float(framesPerSecond);
    while (d > 0) {
        StepWorld(std::min(1.0f, d) / float(m_speed));
        d -= 1.0f;
    }
    m_pWorld->ClearForces();
    // Instances get their new places before the events run, so collision scripts see where the
    // step left them. The events wait until now because Box2D locks the world against changes
    // during its callbacks.
    TransferPhysicalPositions();
    DispatchContactEvents();
}

void CPhysicsWorld::UpdatePaths() {
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst;) {
        // Taken before the event runs, since a script may change the list of active instances.
        CInstance* next = inst->m_pNextActive;
        if (inst->i_pathdata && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0) {
            if (inst->Adapt_Path()) Perform_Event(inst, inst, EVENT_OTHER, 8);
            CPhysicsObject* object = ObjectOf(inst);
            // Static and kinematic bodies follow the path, converted to metres. Dynamic ones are
            // left to the simulation.
            if (object && object->m_pBody && object->m_pBody->GetType() != b2_dynamicBody)
                object->SetPosition(inst->i_x * m_pixelToMetreScale, inst->i_y * m_pixelToMetreScale);
        }
        inst = next;
    }
}

void CPhysicsWorld::PreProcess() {
    for (b2Body* body = m_pWorld->GetBodyList(); body;) {
        // Read first because deleting the object below can destroy this body and its list link.
        b2Body* next = body->GetNext();
        CInstance* inst = InstanceOf(body);
        CPhysicsObject* object = ObjectOf(inst);
        if (inst && object && object->m_pBody == body) {
            if (inst->m_InstFlags & INSTANCE_REMOVED) {
                inst->i_physicsobject = nullptr;
                delete object;  // the body, and any joint on it, goes with it
            } else {
                // Stored in metres, from before this frame's steps.
                object->m_xPrevious = body->GetPosition().x;
                object->m_yPrevious = body->GetPosition().y;
            }
        }
        body = next;
    }
}

// Turns the offset with the body: (10, 0) at a quarter turn becomes (0, 10).
void CPhysicsWorld::ApplyVisualOffset(float angle, const b2Vec2& offset, b2Vec2* out) {
    if (offset.x == 0 && offset.y == 0) {
        *out = offset;
        return;
    }
    const float c = std::cos(angle), s = std::sin(angle);
    out->Set(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
}

void CPhysicsWorld::TransferPhysicalPositions() {
    for (b2Body* body = m_pWorld->GetBodyList(); body; body = body->GetNext()) {
        CInstance* inst = InstanceOf(body);
        if (!inst) continue;
        const float angle = body->GetAngle();
        b2Vec2 offset(0, 0);
        if (const CPhysicsObject* object = ObjectOf(inst))
            ApplyVisualOffset(angle, b2Vec2(object->m_visualOffsetX, object->m_visualOffsetY), &offset);
        // Metres are divided by the scale to give pixels, so 5 metres at 0.1 is 50. The offset is
        // added after the division and is therefore in pixels already.
        inst->i_x = body->GetPosition().x / m_pixelToMetreScale + offset.x;
        inst->i_y = body->GetPosition().y / m_pixelToMetreScale + offset.y;
        // Radians to degrees with the sense of rotation reversed: a quarter turn in the world
        // becomes -90.
        inst->SetImageAngle(angle * -180.0f / PHYSICS_PI);
        // The position was written directly, so the bounding box and the collision system both
        // have to be told that it changed.
        inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(inst);
    }
}

void CPhysicsWorld::DispatchContactEvents() {
    // The current record is cleared however the events end.
    struct CurrentGuard {
        ContactRecord*& slot;
        ~CurrentGuard() { slot = nullptr; }
    } guard{m_pCurrentContact};
    while (ContactRecord* r = m_contacts.Pop()) {
        // An event run earlier in this loop may have destroyed a fixture of a record still
        // waiting.
        if (!r->fixtureA || !r->fixtureB || !r->fixtureA->GetBody() || !r->fixtureB->GetBody()) continue;
        // Set while the two events run, so the contact queries below have a record to answer from;
        // outside the dispatch they find none.
        m_pCurrentContact = r;
        CInstance* a = InstanceOf(r->fixtureA->GetBody());
        CInstance* b = InstanceOf(r->fixtureB->GetBody());
        if (a && b && (a->m_InstFlags & INSTANCE_GONE_MASK) == 0 && (b->m_InstFlags & INSTANCE_GONE_MASK) == 0) {
            // Both sides get the event, each with the other instance as its partner and the
            // other's object index as the event number.
            Perform_Event(a, b, EVENT_COLLISION, b->i_objectindex);
            Perform_Event(b, a, EVENT_COLLISION, a->i_objectindex);
        }
        m_pCurrentContact = nullptr;
    }
}

// ---- contacts ---------------------------------------------------------------

void CPhysicsWorld::RegisterContactResult(b2Contact* contact) { m_contacts.Push(contact); }

void CPhysicsWorld::InvalidateFixture(const b2Fixture* fixture) { m_contacts.Invalidate(fixture); }

// Answers just for the two instances of the contact being dispatched. A fixture lost during the
// event yields a null body, which can't match because inst was checked first.
ContactRecord* CPhysicsWorld::GetValidCollisionData(const CInstance* inst) const {
    ContactRecord* r = m_pCurrentContact;
    if (!r || !inst) return nullptr;
    const b2Body* a = r->fixtureA ? r->fixtureA->GetBody() : nullptr;
    const b2Body* b = r->fixtureB ? r->fixtureB->GetBody() : nullptr;
    return InstanceOf(a) == inst || InstanceOf(b) == inst ? r : nullptr;
}

int CPhysicsWorld::GetCurrentContactPointCount(const CInstance* inst) const {
    const ContactRecord* r = GetValidCollisionData(inst);
    if (!r) return 0;
    int count = 0;
    for (int m = 0; m < r->manifoldCount; ++m) count += r->manifolds[m].pointCount;
    return count;
}

namespace {

// The manifold slot and point number of point `index` counted over the
// record's manifolds in slot order; false past the last point.
bool LocatePoint(const ContactRecord& r, int index, int* slot, int* point) {
    if (index < 0) return false;
    // With manifolds of 2 and 1 points, index 2 passes the first (sum becomes 2) and lands on slot
    // 1, point 0. Manifolds without points are stepped over.
    int sum = 0;
    for (int m = 0; m < r.manifoldCount; ++m) {
        const int n = r.manifolds[m].pointCount;
        if (sum + n > index) {
            *slot = m;
            *point = index - sum;
            return true;
        }
        sum += n;
    }
    return false;
}

}  // namespace

// On failure x and y are left as they were, so the caller has to look at the result first.
bool CPhysicsWorld::GetCurrentContactPosition(const CInstance* inst, int index, float& x, float& y) const {
    const ContactRecord* r = GetValidCollisionData(inst);
    int slot = 0, point = 0;
    if (!r || !LocatePoint(*r, index, &slot, &point)) return false;
    x = r->worldManifolds[slot].points[point].x / m_pixelToMetreScale;
    y = r->worldManifolds[slot].points[point].y / m_pixelToMetreScale;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(const CInstance* inst, int index, float& x, float& y) const {
    const ContactRecord* r = GetValidCollisionData(inst);
    int slot = 0, point = 0;
    if (!r || !LocatePoint(*r, index, &slot, &point)) return false;
    // A direction, so it isn't scaled to pixels; points of the same manifold share it.
    x = r->worldManifolds[slot].normal.x;
    y = r->worldManifolds[slot].normal.y;
    // The normal points from fixture A to B: the instance of B sees it reversed.
    const CPhysicsObject* object = ObjectOf(inst);
    if (object && object->IsOurFixture(r->fixtureB)) {
        x = -x;
        y = -y;
    }
    return true;
}

// Tests a as if it stood at the given place, in metres and radians, without moving its body,
// against b where it is now. Shapes are compared directly, so contact filtering plays no part.
bool CPhysicsWorld::TestOverlap(const CInstance* a, const CInstance* b, float x, float y, float angle) const {
    const CPhysicsObject* oa = ObjectOf(a);
    const CPhysicsObject* ob = ObjectOf(b);
    if (!oa || !ob || !oa->m_pBody || !ob->m_pBody) return false;
    const b2Fixture* fa = oa->m_pBody->GetFixtureList();
    const b2Fixture* fb = ob->m_pBody->GetFixtureList();
    if (!fa || !fb) return false;
    const b2Transform xfA(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& xfB = ob->m_pBody->GetTransform();
    for (; fa; fa = fa->GetNext())
        for (const b2Fixture* f = fb; f; f = f->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, f->GetShape(), 0, xfA, xfB)) return true;
    return false;
}
