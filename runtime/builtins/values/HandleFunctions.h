// Typed references checked against the tables they index, and references
// read back from their text form ("ref ds_map 3", "ref sprite spr_player").
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

// True when a reference of this tag and index may be used: assets by their
// table, containers by ds_exists, run-time handles by their tables' slot
// counts (surfaces and vertex formats by the next id to hand out; only the
// upper bound: a negative index passes, so every table a parsed reference
// reaches must still refuse negative indexes itself). Tags outside the known
// classes are always valid.
bool ValidateHandle(uint32_t tag, int32_t index);

// handle_parse(text): the reference the text names, or undefined.
BuiltinFunction F_Handle;
