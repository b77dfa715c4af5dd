// The cipher as scripts: the stored-file writers and readers call these;
// the cipher itself is shared with the web service.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "shared/TextCipher.h"

using namespace tovarin::rt;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_encipher) {
    (void)self, (void)other;
    return Return(result, Text(tovarin::shared::encipher(TextOf(Argument(argc, args, 0)))));
}
TOVARIN_GLOBAL_SCRIPT(sc_encipher)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_decipher) {
    (void)self, (void)other;
    return Return(result, Text(tovarin::shared::decipher(TextOf(Argument(argc, args, 0)))));
}
TOVARIN_GLOBAL_SCRIPT(sc_decipher)
