// Event dispatch: running an object's handler on an instance with the skip
// rules of a pending room change, the nesting limit and the current-event globals.
#pragma once

class CInstance;
class CEvent;

// The event the object (or an ancestor) has for (type, number), or null; the
// owner is set to the object index, then to the event's owner when found.
CEvent* Find_Event(int objectIndex, int type, int number, int* owner);
// The core: the object's event on self, no skip rules. Raises the nesting
// error past 32 levels; the globals and depth are restored on every way out.
void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int objectIndex, int type, int number);
// Skip rules, then the core; true when dispatched (handler or not).
bool Perform_Event_Object(CInstance* self, CInstance* other, int objectIndex, int type, int number, bool force);
// As Perform_Event_Object with self's own object; a script exception that
// escapes the handler ends the game and the call answers false.
bool Perform_Event(CInstance* self, CInstance* other, int type, int number);
// The event on every eligible active instance of the running room.
void Perform_Event_All(int type, int number);

// The nesting depth of the core dispatch (0 when no event runs).
int Perform_Event_Depth();
