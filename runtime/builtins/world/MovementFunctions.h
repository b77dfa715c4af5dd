// The movement built-ins: random placement, place tests, snapping, moving
// towards, into contact with or out of other instances, sliding movement with
// collision, wrapping at the room's edges, motion, distances and paths. They
// always act on the calling instance; the game unit registers them.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

class CInstance;

BuiltinFunction F_MoveRandom;
BuiltinFunction F_PlaceFree;
BuiltinFunction F_PlaceEmpty;
BuiltinFunction F_PlaceMeeting;
BuiltinFunction F_PlaceSnapped;
BuiltinFunction F_MoveSnap;
BuiltinFunction F_MoveTowardsPoint;
BuiltinFunction F_MoveContactSolid;
BuiltinFunction F_MoveContactAll;
BuiltinFunction F_MoveOutsideSolid;
BuiltinFunction F_MoveOutsideAll;
BuiltinFunction F_MoveAndCollide;
BuiltinFunction F_MoveBounceSolid;
BuiltinFunction F_MoveBounceAll;
BuiltinFunction F_MoveWrap;
BuiltinFunction F_MotionSet;
BuiltinFunction F_MotionAdd;
BuiltinFunction F_DistanceToPoint;
BuiltinFunction F_DistanceToObject;
BuiltinFunction F_PathStart;
BuiltinFunction F_PathEnd;

// The typed forms compiled code calls directly.
bool ZVKTL_place_free(CInstance* self, float x, float y);
void ZVKTL_move_snap(CInstance* self, float hsnap, float vsnap);
void ZVKTL_motion_set(CInstance* self, float direction, float speed);
