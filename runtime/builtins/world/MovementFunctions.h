// The movement built-ins: random placement, place tests, snapping, moving
// towards, into contact with or out of other instances, sliding movement with
// collision, wrapping at the room's edges, motion, distances and paths. They
// always act on the calling instance; the game unit registers them.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_MoveRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceSnapped(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveSnap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveTowardsPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveBounceSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveBounceAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DistanceToPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The typed forms compiled code calls directly.
bool ZVKTL_place_free(CInstance* self, float x, float y);
void ZVKTL_move_snap(CInstance* self, float hsnap, float vsnap);
void ZVKTL_motion_set(CInstance* self, float direction, float speed);
