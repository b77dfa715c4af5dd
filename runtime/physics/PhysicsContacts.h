// What a physics world collects of the library's contacts during one frame:
// one record per fixture pair with up to 8 manifolds, and the library
// callbacks that fill it, filter pairs by the 32-bit categories and forget
// fixtures and joints that go with a destroyed body.
//
// Invariants: a record's fixtures are the primary fixtures of their bindings
// (so the pieces of one large polygon count as one fixture); its manifold
// count is 1 to kMaxContactManifolds; a record whose fixture was invalidated
// holds null there and is skipped when the events are dispatched.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CPhysicsWorld;

constexpr int kMaxContactManifolds = 8;
// The records the stack starts with and grows by.
constexpr int kContactStackGrowth = 10;

struct SWorldManifoldPoints {
    b2Vec2 normal;
    b2Vec2 points[2];
};

struct ContactRecord {
    int manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[kMaxContactManifolds];
    SWorldManifoldPoints worldManifolds[kMaxContactManifolds];
};

class ContactsStack {
public:
    ContactsStack();
    // Records the contact's manifold under its fixture pair; a pair that
    // already has 8 drops it with a console warning.
    void Push(b2Contact* contact);
    // The top record (the most recently created), or null when empty. The
    // record stays valid until the next Push.
    ContactRecord* Pop();
    // Clears every reference to the fixture.
    void Invalidate(const b2Fixture* fixture);
    int Count() const { return m_count; }
    int Capacity() const { return static_cast<int>(m_records.size()); }
    ContactRecord& At(int i) { return m_records[size_t(i)]; }
    // Drops every record (those left by a dispatch that a script error cut short).
    void Clear();

private:
    // A fixture pair in either order.
    struct PairKey {
        const b2Fixture* lo;
        const b2Fixture* hi;
        PairKey(const b2Fixture* a, const b2Fixture* b) : lo(a < b ? a : b), hi(a < b ? b : a) {}
        bool operator==(const PairKey& o) const { return lo == o.lo && hi == o.hi; }
    };
    struct PairHash {
        size_t operator()(const PairKey& k) const {
            const auto a = reinterpret_cast<uintptr_t>(k.lo), b = reinterpret_cast<uintptr_t>(k.hi);
            return std::hash<uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
        }
    };

    std::vector<ContactRecord> m_records;
    int m_count = 0;
    // The record of each fixture pair in use, so that a registration finds
    // its pair without a search of the whole stack.
    std::unordered_map<PairKey, int, PairHash> m_index;
    std::vector<PairKey> m_keys;  // the pair each record was made for
};

// Registers solid contacts once they are solved and sensor contacts when they begin.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_pWorld(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

private:
    CPhysicsWorld* m_pWorld;
};

// Two fixtures collide when they share a positive group, never when they
// share a negative one, and otherwise when each one's 32-bit mask holds the
// other's category.
class CCategoryContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

// Forgets what a destroyed body takes with it: its fixtures leave the
// contact records and its joints lose their ids.
class CPhysicsDestructionListener : public b2DestructionListener {
public:
    explicit CPhysicsDestructionListener(CPhysicsWorld* world) : m_pWorld(world) {}
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;

private:
    CPhysicsWorld* m_pWorld;
};
