// The writers of an account's calendars and view. Until their files land,
// no such data is held in memory, so there is nothing to write.
#include "app/core/Gml.h"
#include "app/core/Scripts.h"

#define TOVARIN_NOTHING_YET(name)                        \
    TOVARIN_SCRIPT_SIGNATURE(ktl_Script_##name) {        \
        (void)self, (void)other, (void)argc, (void)args; \
        return result;                                   \
    }                                                    \
    TOVARIN_GLOBAL_SCRIPT(name)

TOVARIN_NOTHING_YET(sc_save_calendars)
TOVARIN_NOTHING_YET(sc_save_view)
