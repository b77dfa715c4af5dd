// Script global variables on the global object: the declared-global table,
// reads and writes by slot, applying a saved block, and printing a value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/values/RValue.h"

class tagIConsole;

void Variable_Global_Init();
void Variable_Global_Declare(int slot);
int Variable_Global_Declared(int slot);
// The size of the declared-global table.
int Variable_Global_DeclaredCount();
bool Variable_Global_GetVar(int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment);
void Variable_Global_SetVar(int slot, int arrayIndex, RValue* value);
// The compiled application's global variable count (0 without one).
int Variable_Global_CompiledCount();
// The declared-global table, one flag per slot from 100,000.
const std::vector<uint8_t>& Variable_Global_DeclaredTable();
// An unset global named like a built-in function becomes that function in
// `cell`; false when no built-in has the name.
bool Variable_Global_BuiltinMethod(int slot, RValue* cell);
// A saved global-variable block read but not yet applied: the declared-global
// table and each member's slot and value (owned; freed with the block).
struct GlobalVariablesSaved {
    GlobalVariablesSaved() = default;
    ~GlobalVariablesSaved();
    GlobalVariablesSaved(const GlobalVariablesSaved&) = delete;
    GlobalVariablesSaved& operator=(const GlobalVariablesSaved&) = delete;
    std::vector<uint8_t> declared;
    std::vector<std::pair<int32_t, RValue>> members;
};
// The applying half: the declared table, then each member stored as a global.
void Variable_Global_Apply(GlobalVariablesSaved& saved);
// Prints a value in its console form.
void OutputValue(tagIConsole* console, RValue* value);
// Frees the built-in variable table's names and the declared-global table.
void FINALIZE_Variable_Main();
