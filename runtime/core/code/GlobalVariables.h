// Script global variables on the global object: the declared-global table,
// reads and writes by slot, their saved form, and printing a value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/values/RValue.h"

class IBuffer;
class tagIConsole;

void Variable_Global_Init();
void Variable_Global_Declare(int slot);
int Variable_Global_Declared(int slot);
// The size of the declared-global table.
int Variable_Global_DeclaredCount();
bool Variable_Global_GetVar(int slot, int arrayIndex, RValue* result, bool prepareArray, bool forAssignment);
void Variable_Global_SetVar(int slot, int arrayIndex, RValue* value);
// The saved form: the declared count, the table, then each member's slot and value.
void Variable_Global_Serialise(IBuffer* buffer);
// Reads the saved form; false (with "Save game format has changed") when the
// declared count differs or the data is damaged. A different member count
// only warns. Without `all`, struct and accessor values are skipped.
bool Variable_Global_DeSerialise(IBuffer* buffer, bool all);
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
// The reading half of Variable_Global_DeSerialise: reads the block into `out`
// without touching the globals; false on damage or a different declared count
// (that one raises "Save game format has changed").
bool Variable_Global_ReadSaved(IBuffer* buffer, bool all, GlobalVariablesSaved& out);
// The applying half: the declared table, then each member stored as a global.
void Variable_Global_Apply(GlobalVariablesSaved& saved);
// Prints a value in its console form.
void OutputValue(tagIConsole* console, RValue* value);
// Frees the built-in variable table's names and the declared-global table.
void FINALIZE_Variable_Main();
