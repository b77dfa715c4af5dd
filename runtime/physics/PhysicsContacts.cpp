// The contact records of a physics world and the library callbacks.
#include "runtime/physics/PhysicsContacts.h"

#include "runtime/core/support/Console.h"
#include "runtime/physics/PhysicsJoint.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"

// The records exist from the start and are reused in place, so Capacity() is 10 before any
// contact, while m_keys stays empty until the first Push.
ContactsStack::ContactsStack() { m_records.resize(kContactStackGrowth); }

void ContactsStack::Push(b2Contact* contact) {
    // Pieces of one polygon map to one fixture here: two of its pieces touching the same floor
    // give two library contacts but one record with manifoldCount 2.
    b2Fixture* a = PrimaryFixture(contact->GetFixtureA());
    b2Fixture* b = PrimaryFixture(contact->GetFixtureB());
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    const SWorldManifoldPoints points{world.normal, {world.points[0], world.points[1]}};
    const PairKey key(a, b);
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        ContactRecord& r = m_records[size_t(found->second)];
        if (r.manifoldCount >= kMaxContactManifolds) {
            dbg_csol.Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        r.manifolds[r.manifoldCount] = *contact->GetManifold();
        r.worldManifolds[r.manifoldCount] = points;
        ++r.manifoldCount;
        return;
    }
    // Growth goes 10, 20, 30 and may move the records, which is why a pointer from Pop or a
    // reference from At ends with the next Push.
    if (m_count == Capacity()) m_records.resize(m_records.size() + kContactStackGrowth);
    if (m_keys.size() < m_records.size()) m_keys.resize(m_records.size(), PairKey(nullptr, nullptr));
    // The key is kept apart from the record because Invalidate may null the record's fixtures, and
    // Pop still needs the original pair to erase the index entry.
    m_keys[size_t(m_count)] = key;
    ContactRecord& r = m_records[size_t(m_count)];
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    r.manifolds[0] = *contact->GetManifold();
    r.worldManifolds[0] = points;
    m_index.emplace(key, m_count);
    ++m_count;
}

ContactRecord* ContactsStack::Pop() {
    if (m_count == 0) return nullptr;
    ContactRecord& r = m_records[size_t(--m_count)];
    // Without this, a later Push of the same pair would write into a slot at or above m_count
    // instead of opening a new record.
    m_index.erase(m_keys[size_t(m_count)]);
    return &r;
}

void ContactsStack::Invalidate(const b2Fixture* fixture) {
    if (!fixture) return;
    for (int i = 0; i < m_count; ++i) {
        ContactRecord& r = m_records[size_t(i)];
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
}

void ContactsStack::Clear() {
    m_count = 0;
    m_index.clear();
}

// The library never solves a contact that involves a sensor, so PostSolve would miss it. Solid
// pairs are left to PostSolve and are not registered twice.
void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_pWorld->RegisterContactResult(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    m_pWorld->RegisterContactResult(contact);
}

bool CCategoryContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const int16 ga = a->GetFilterData().groupIndex, gb = b->GetFilterData().groupIndex;
    // Groups 3 and 3 collide, -3 and -3 do not; 3 and 4, or 0 and 0, go on to the masks.
    if (ga == gb && ga != 0) return ga > 0;
    const SPhysicsBinding* ba = BindingOf(a);
    const SPhysicsBinding* bb = BindingOf(b);
    // A fixture made outside the world's bindings keeps the library's own rule.
    if (!ba || !bb) return b2ContactFilter::ShouldCollide(a, b);
    return (ba->mask & bb->category) != 0 && (bb->mask & ba->category) != 0;
}

// The library calls this only for joints that go implicitly with a body, not for those destroyed
// directly.
void CPhysicsDestructionListener::SayGoodbye(b2Joint* joint) { CPhysicsJointFactory::ForgetJoint(joint); }

void CPhysicsDestructionListener::SayGoodbye(b2Fixture* fixture) {
    // Records hold primary fixtures, so losing one piece of a polygon must also clear its primary.
    // The library calls this before it frees the fixture, so PrimaryFixture can still read it.
    m_pWorld->InvalidateFixture(fixture);
    m_pWorld->InvalidateFixture(PrimaryFixture(fixture));
}
