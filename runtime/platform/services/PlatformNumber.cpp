#include "runtime/platform/services/PlatformNumber.h"

// The same number os_type gives: the application's platform branches and the
// mapping strings it prints expect it.
int Zuvo_GetPlatform_DoWork() { return 1; }
