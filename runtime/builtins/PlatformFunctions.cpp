// The platform family's constant registration.
#include "runtime/builtins/PlatformFunctions.h"

void InitZuvoFunctionConstants() {
    // Other platforms add constants of their own here; this one has none, so
    // every named constant is an asset name found through the asset tables.
}
