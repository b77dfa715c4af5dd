#include "runtime/builtins/drawing/Functions3D.h"

#include "runtime/builtins/drawing/GpuStateFunctions.h"
#include "runtime/builtins/drawing/LightFunctions.h"
#include "runtime/builtins/drawing/MatrixFunctions.h"

// The family's order: the matrix built-ins, the two flushes, the script
// matrix stack, the GPU state built-ins, then the lights.
void Init3DFunctions() {
    InitMatrixFunctions();
    InitDrawFlushFunctions();
    InitMatrixStackFunctions();
    InitGpuStateFunctions();
    InitLightFunctions();
}
