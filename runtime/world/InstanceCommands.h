// Instance commands: creating an instance with its first events, destroying
// and changing instances, setting the sprite, and the classic motion rules
// (snap, wrap, move towards, move to contact, move outside, bounce). Each
// works on the running room and does nothing (or returns no instance)
// without one.
#pragma once

class CInstance;
class ZVObjectBase;

CInstance* Command_Create(int objectIndex, float x, float y);
CInstance* Command_Create_Depth(int objectIndex, float x, float y, int depth, ZVObjectBase* sequenceInstance,
                                ZVObjectBase* initialVariables);
CInstance* Command_Create_Layer(int objectIndex, float x, float y, int layerId, ZVObjectBase* sequenceInstance,
                                ZVObjectBase* initialVariables);
CInstance* Command_Create_Layer(int objectIndex, float x, float y, const char* layerName,
                                ZVObjectBase* sequenceInstance, ZVObjectBase* initialVariables);
// Copies each member of the struct into the instance's variable of the same
// slot; a method bound to the struct arrives bound to the instance.
void ShallowCopyVars(CInstance* target, ZVObjectBase* source);

// Runs Destroy and Clean Up once and marks the instance for removal.
void Command_Destroy(CInstance* inst);
void Command_DestroyAt(float x, float y);
void Command_Change(CInstance* inst, int objectIndex, bool performEvents);
void Command_ChangeAt(float x, float y, int objectIndex, bool performEvents);
bool Command_ObjectAt(float x, float y, int domain, int filter);
void Command_SetSprite(CInstance* inst, int sprite);

void Command_Snap(CInstance* inst, float hsnap, float vsnap);
void Command_Wrap(CInstance* inst, bool horizontal, bool vertical);
void Command_MoveTowards(CInstance* inst, float x, float y, float speed);
void Command_MoveContact(CInstance* inst, bool againstAll, float direction, float maxDistance);
void Command_MoveOutside(CInstance* inst, bool againstAll, float direction, float maxDistance);
void Command_Bounce(CInstance* inst, bool precise, bool againstAll);
// Whether the instance would be free at (x, y): of solid instances, or of
// every instance with `againstAll`.
bool Contact_TestFree(CInstance* inst, float x, float y, bool againstAll);
bool Bounce_Test(CInstance* inst, float x, float y, bool againstAll);

// The joystick phase of the step: nothing to do.
void HandleJoystick();
// Keep rollback-managed instances out of the collision trees while a
// rollback game runs, and let them back when it ends.
void Runner_StartRollbackMultiplayerGame();
void Runner_EndRollbackMultiplayerGame();
