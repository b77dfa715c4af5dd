// The state of the event being run (set and restored by event dispatch) and
// the display names of events.
#pragma once

#include <cstdint>

// Event type 100000 marks a time-line moment, -1 a shader compilation, -2 room
// creation code.
extern int Current_Event_Type;
extern int Current_Event_Number;
// -1 when no event runs.
extern int Current_Object;
extern int Current_Action_Index;
extern int Argument_Relative;

// The display name of an event, such as "Create Event".
const char* Get_Event_Name(int type, int number);
