// The read-only built-in variables of the platform module, registered with
// the other global rows at start-up.
#pragma once

void InitZuvoBuiltInVariables();
