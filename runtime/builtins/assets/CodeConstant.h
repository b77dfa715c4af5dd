// Named constants: an asset's name used as a value becomes a typed reference
// to that asset; the module's start-up and shut-down entries.
#pragma once

struct RValue;

// value becomes the number -1; when an asset has this name, it becomes an
// asset reference (tag 0x1000000 | asset kind, id the asset's index) and the
// result is true. The old content of value is overwritten, not released.
bool Code_Constant_Find(const char* name, RValue* value);
// Nothing to prepare: always true.
bool Code_Constant_Prepare();
// Registers the built-in constant names (start-up).
void INITIALIZE_Code_Constant();
void FINALIZE_Code_Constant();
