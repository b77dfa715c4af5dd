#include "runtime/builtins/Functions3D.h"

#include "runtime/builtins/LightFunctions.h"
#include "runtime/builtins/MatrixFunctions.h"

// The family's order: the matrix built-ins, the script matrix stack, then the lights.
void Init3DFunctions() {
    InitMatrixFunctions();
    InitMatrixStackFunctions();
    InitLightFunctions();
}
