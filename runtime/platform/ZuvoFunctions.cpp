// Registration of the platform-service built-ins.
#include "runtime/platform/ZuvoFunctions.h"

#include "runtime/platform/VirtualKeys.h"

void InitZuvoFunctions() {
    // The virtual keys come first in the family's order.
    VirtualKeys_InitFunctions();
}
