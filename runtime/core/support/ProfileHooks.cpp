#include "runtime/core/support/ProfileHooks.h"

bool g_bProfile = false;
int64_t g_ProfileCodeTime = 0;
ProfileHooks g_ProfileHooks;

void Profile_SetHooks(const ProfileHooks& hooks) { g_ProfileHooks = hooks; }
