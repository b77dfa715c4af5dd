// Sequence labels as `sc_sequential` makes them, for callers in C++ (the
// smart-code expander calls it for every code it expands).
#pragma once

#include <string>

#include "app/core/Calls.h"

namespace tovarin::generator {

// The label of the number in the style: "n", "a", "A", "i" or "I"; "" for
// any other style. Never raises a script error.
std::string SequenceLabel(const std::string& style, const ZVRValue& number);

}  // namespace tovarin::generator
