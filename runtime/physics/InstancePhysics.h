// The physics body of an instance: its fixture built from the object's
// physics shape, scaled by the instance and the world. The world asks for it
// (CInstance::CreatePhysicsBody) through the hooks the physics module hands it.
#pragma once

class CInstance;
class CObjectKT;
class CPhysicsFixture;
class CRoom;

// Fills the fixture for the instance's object at world scale `scale` and
// gives the body offset in pixels. False when no body is to be made (no
// points; bad circle data raises a script error first).
bool MakePhysicsFixture(const CInstance* inst, const CObjectKT* obj, float scale, CPhysicsFixture* fixture,
                        float* offsetX, float* offsetY);
// Makes the body of an instance whose object uses physics in the room's
// physics world (nothing without either).
void InstancePhysics_CreateBody(CInstance* inst, CRoom* room);
