// Closing the signed-in account: what waits for upload goes in the next step.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_close_account_now) {
    (void)self, (void)other, (void)argc, (void)args;
    SetAlarm(FirstInstance(kObjectPersistent), 2, 1);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_close_account_now)
