// The interpreter's reading of a string operand as a number: the string on
// the value stack is replaced by the double it spells, or the frame fails.
#pragma once

#include <cstdint>

struct VMExec;

// The entry at *stack holds a pointer to a counted string record owning one
// reference. When its text is a number, the double is stored at `slot`,
// *stack becomes `slot` and both type bytes become `type`. Otherwise
// "unable to convert string \"%s\" to float" is raised, then the interpreter
// error `message` for `exec`. Either way the record loses the stack's reference.
void ConvertStackEntryStringToDouble(uint8_t** stack, double* slot, uint8_t* type1, uint8_t* type2, uint8_t type,
                                     VMExec* exec, const char* message);
