// The table of known accounts. Until the account files are read here, the
// table starts as ob_globals leaves it: empty, no account signed in.
#include "app/core/Gml.h"
#include "app/core/Scripts.h"

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_accounts_from_file) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_accounts_from_file)
