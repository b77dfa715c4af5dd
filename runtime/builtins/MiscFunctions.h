// Registration of the miscellaneous family of built-ins (events, debug
// output, variables and structs, the collector, dates, game speed) into the
// function table.
#pragma once

// Registers the family's built-ins that this runtime has, in the family's order.
void InitMiscFunctions();
