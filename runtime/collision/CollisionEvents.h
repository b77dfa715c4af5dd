// The collision pass of a step: instances that moved, changed shape or
// collided last step search their domain's tree for partners whose objects
// have collision events for each other; the pairs found then run their
// events, solid pairs moved back to their previous positions first.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

struct SCollision {
    CInstance* tester;
    CInstance* found;
};

// The pass; called once a step by the frame loop.
void HandleCollision();
// The search callback: records (tester, found) when either object has a
// collision event for the other. Always continues the search.
bool collisionResult(CInstance* found, void* tester);
// The events of one pair found by the search.
void processCollision(const SCollision& pair);

// Tree entries the last search phase visited and pairs its events processed
// (both cleared when a search phase ends).
extern int64_t g_callbacks;
extern int64_t g_collisions;
// Passes run so far.
int32_t CollisionPassCount();
// The pairs of the last pass, in the order found.
const std::vector<SCollision>& CollisionResults();
