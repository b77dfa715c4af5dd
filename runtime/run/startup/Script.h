// Loading the script table from the data file's script chunk, binding every
// script to its code and running the global scripts.
#pragma once

#include <cstdint>

#include "runtime/core/code/ScriptTable.h"

// Builds the table from the script chunk; offsets count from `base`, the start of the file.
bool Script_Load(const uint8_t* chunk, uint32_t size, const uint8_t* base);
// Binds every script to its code and runs the global scripts; false (with
// "COMPILATION ERROR in Script: ...") when a script cannot be bound.
bool Script_Prepare();
void FINALIZE_Script_Main();
