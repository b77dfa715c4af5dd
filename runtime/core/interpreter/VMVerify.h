// A check of bytecode that comes from outside the game data (the debugger's
// watches and breakpoint conditions) before the interpreter runs it.
//
// The interpreter trusts the operand types each instruction word names: it
// reads the bytes on the value stack as the word says, so a word that names
// an int where a string pointer lies, pops more than was pushed, or drops a
// `with` record as a value, reads past the stack or uses bytes as a pointer.
// The check makes one forward pass over the code and follows what each slot
// of the value stack holds (a raw double, float, int, long or bool, a whole
// value, a string pointer or a `with` record) and, for ints pushed as
// constants, their value, since a scope code taken from the stack decides
// how much more an access pops.
//
// Invariants of code that passes:
// - every instruction lies whole inside the code and every jump lands on an
//   instruction or the end; jumps go forward, except a `with` block's closing
//   word back to just after its opening word, with the stack as it was there;
// - every instruction finds on the stack what its handler reads, in the types
//   its word names (int and bool, both 32-bit integers, stand for each other),
//   and never pops below what the code itself pushed;
// - the paths that meet at an instruction bring the same stack layout;
// - a scope code taken from the stack is a constant the code pushed;
// - where the code ends, the stack is empty or holds a whole value on top (the
//   result the execution takes);
// - a call of a built-in passes at least the arguments it takes;
// - it uses no instruction the interpreter does not handle for its types, no
//   breakpoint or single-step word, no static-variable words, and no call to
//   the hook that registers catch offsets (a later throw would jump to an
//   offset the check never saw).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when `code` (`size` bytes) may run; otherwise false, with the reason
// in `why` when given (for logs and tests, never shown to a player).
bool VM_VerifyUntrusted(const uint8_t* code, size_t size, std::string* why = nullptr);
