// The collision and instance queries of the running room: which instances of
// a kind touch a point, rectangle, ellipse or segment, which one the calling
// instance would meet elsewhere, whether a place is free, how many instances
// exist and which is nearest or furthest. Each query either searches the
// domain's collision tree (filled per object on first demand) or walks lists.
//
// Object filter: -3 every instance, 0 to 99,999 an object with its
// descendants, 100,000 and above one instance id; other values match nothing.
// With a result list a query appends every hit and returns null.
#pragma once

#include <vector>

class CInstance;
class CObjectKT;
class ZVObjectBase;

using CollisionResultList = std::vector<CInstance*>;

// -1: nothing can match; 1: search the tree (filling it for the object when
// needed); 2: walk the lists. `object` receives the object of an object filter.
int ShouldUseFastCollision(int filter, CObjectKT** object);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int filter, bool precise, bool notme,
                                  CollisionResultList* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int domain, int filter,
                                      bool precise, bool notme, CollisionResultList* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int filter, bool precise,
                                    bool notme, CollisionResultList* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int domain, int filter,
                                 bool precise, bool notme, CollisionResultList* list);
CInstance* Command_InstancePosition(float x, float y, int domain, int filter, CollisionResultList* list);
// Self (which must be an instance) placed at (x, y): the first instance it meets.
CInstance* Command_InstancePlace(ZVObjectBase* self, float x, float y, int filter, CollisionResultList* list);
bool Command_IsMeeting(ZVObjectBase* self, int filter, float x, float y);
bool Command_IsEmpty(ZVObjectBase* self, float x, float y, int filter);
// No solid instance met at (x, y).
bool Command_IsFree(ZVObjectBase* self, float x, float y);
int Command_InstanceNumber(int filter);
CInstance* Command_InstanceNearest(float x, float y, int filter);
CInstance* Command_InstanceFurthest(float x, float y, int filter);
