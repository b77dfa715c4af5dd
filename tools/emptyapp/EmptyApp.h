// The empty compiled application: no variables, no built-in references, no
// code. `kestova` runs data files with it.
#pragma once

#include "runtime/core/code/CodeSources.h"

void InitLLVM(SLLVMVars* vars);
