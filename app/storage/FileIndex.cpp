// The file index `list_of_files`. Until it is read from the save area here,
// the index starts as ob_globals leaves it: empty.
#include "app/core/Gml.h"
#include "app/core/Scripts.h"

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_get_list_of_files) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_get_list_of_files)
