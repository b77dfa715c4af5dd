// The current event's state and event display names.
#include "runtime/world/Event.h"

int Current_Event_Type = 0;
int Current_Event_Number = 0;
int Current_Object = -1;
int Current_Action_Index = 0;
int Argument_Relative = 0;

const char* Get_Event_Name(int type, int) {
    static const char* const kNames[] = {
        "Create Event",     "Destroy Event",      "Alarm Event",   "Step Event",    "Collision Event",
        "Keyboard Event",   "Mouse Event",        "Other Event",   "Draw Event",    "Key Press Event",
        "Key Release Event", "Trigger Event",     "Clean Up Event", "Gesture Event", "Pre Create Event",
    };
    if (type < 0 || type >= int(sizeof kNames / sizeof kNames[0])) return "<Unknown Event>";
    return kNames[type];
}
