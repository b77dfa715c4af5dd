// The saved form of the script global variables, written and read through a
// byte buffer; reading checks every count against the bytes left.
#pragma once

#include "runtime/core/code/GlobalVariables.h"

class IBuffer;

// The saved form: the declared count, the table, then each member's slot and value.
void Variable_Global_Serialise(IBuffer* buffer);
// Reads the saved form; false (with the warning "Save game format has
// changed") when the declared count differs or the data is damaged; nothing
// is raised, so a refused load leaves the running game as it was. A
// different member count only warns. Without `all`, struct and accessor values are skipped.
bool Variable_Global_DeSerialise(IBuffer* buffer, bool all);
// The reading half of Variable_Global_DeSerialise: reads the block into `out`
// without touching the globals; false on damage or a different declared count
// (that one warns "Save game format has changed").
bool Variable_Global_ReadSaved(IBuffer* buffer, bool all, GlobalVariablesSaved& out);
