// The writers of an account's calendars, courses and view, and the account
// and profile image loaders. Until their files land, no account data is
// held in memory, so there is nothing to write or load.
#include "app/core/Gml.h"
#include "app/core/Scripts.h"

#define TOVARIN_NOTHING_YET(name)                        \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Script_##name) {        \
        (void)self, (void)other, (void)argc, (void)args; \
        return result;                                   \
    }                                                    \
    TOVARIN_GLOBAL_SCRIPT(name)

TOVARIN_NOTHING_YET(sc_save_courses)
TOVARIN_NOTHING_YET(sc_load_account)
TOVARIN_NOTHING_YET(sc_load_image)
