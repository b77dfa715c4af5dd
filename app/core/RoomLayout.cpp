// The room layout dispatcher. Until the layouts land, a room keeps the
// positions its data file gives.
#include "app/core/Gml.h"
#include "app/core/Scripts.h"

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_arrange_objects) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_arrange_objects)
