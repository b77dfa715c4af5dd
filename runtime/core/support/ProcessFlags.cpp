// Process-wide switches, with their defaults.
#include "runtime/core/support/ProcessFlags.h"

bool g_fHeadless = false;
bool g_fNoErrorWindow = false;
bool g_fDoGC = true;
char* g_pGameName = nullptr;
