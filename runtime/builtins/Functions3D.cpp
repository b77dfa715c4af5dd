#include "runtime/builtins/Functions3D.h"

#include "runtime/builtins/GpuStateFunctions.h"
#include "runtime/builtins/LightFunctions.h"
#include "runtime/builtins/MatrixFunctions.h"

// The family's order: the matrix built-ins, the two flushes, the script
// matrix stack, the GPU state built-ins, then the lights.
void Init3DFunctions() {
    InitMatrixFunctions();
    InitDrawFlushFunctions();
    InitMatrixStackFunctions();
    InitGpuStateFunctions();
    InitLightFunctions();
}
