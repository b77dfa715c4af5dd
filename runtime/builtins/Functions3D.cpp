#include "runtime/builtins/Functions3D.h"

#include "runtime/builtins/LightFunctions.h"

// The light built-ins come last in the family.
void Init3DFunctions() { InitLightFunctions(); }
