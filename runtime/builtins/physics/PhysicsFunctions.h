// The physics built-ins: the room's world, fixture definitions and their
// binding to instances, forces and materials of an instance's body, joints,
// overlap tests, ray casts, debug drawing, and the world's own particles.
// Every check is made before anything changes, so a refused call (a script
// error) leaves the world as it was and the result at its default.
#pragma once

class CInstance;
struct RValue;

// Registers the family in its fixed order (the particle built-ins between
// the joints and the ray cast).
void InitPhysicsFunctions();
// The particle built-ins (PhysicsParticleFunctions.cpp), in their order.
void InitPhysicsParticleFunctions();

// The running room's world, or the script error "<name>() The current room
// does not have a physics world representation".
class CPhysicsWorld;
CPhysicsWorld* PhysicsWorldFor(const char* name);
