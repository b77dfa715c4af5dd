// The empty compiled application: no variables, no built-in references, no code.
#include "tools/emptyapp/EmptyApp.h"

namespace {

CompiledVarRef* g_Vars[] = {nullptr};
CompiledFuncRef* g_Funcs[] = {nullptr};

}  // namespace

void InitLLVM(SLLVMVars* vars) {
    vars->pWAD = nullptr;
    vars->nWADFileLength = 0;
    vars->nGlobalVariables = 0;
    vars->nInstanceVariables = 0;
    vars->nZVCode = 0;
    vars->ppVars = g_Vars;
    vars->ppFuncs = g_Funcs;
    vars->pKTLFuncs = nullptr;
    vars->ppStackTrace = nullptr;
}
