// Tovarin's compiled application: its built-in references and its table of
// compiled code entries, one function per script, object event and room
// creation code. The data file's code entries name these by index, so the
// table's order is the order of "code" in assets/tovarin.json.
#pragma once

#include "runtime/core/code/CodeSources.h"

// Fills the record with Tovarin's tables (the runner's InitLLVM).
void Tovarin_InitLLVM(SLLVMVars* vars);

// The compiled code table as handed over (for checks that every entry the
// data file names exists).
const CompiledCodeEntry* Tovarin_CodeTable(int* count);
