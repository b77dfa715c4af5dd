// The running event's context, with nothing running.
#include "runtime/core/code/EventContext.h"

int Current_Event_Type = 0;
int Current_Event_Number = 0;
int Current_Object = -1;
int Current_Action_Index = 0;
int Argument_Relative = 0;
const char* g_ShaderErrorName = nullptr;
bool g_ShaderVorP = false;
