// The string family's formatting: the text of a value and the "{0}"
// placeholder expansion of `string`, and the compiled code's value-to-text call.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
struct ZVRValue;

// `@@string@@`: the text of one value, the string itself when it is the only
// argument, or the first argument as a format whose "{0}", "{1}", ... take the
// texts of the further arguments. Doubled braces are kept as they are.
void F_StringInternal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Placeholder expansion: each "{i}" with i below the number of texts becomes
// texts[i]; with `braceEscapes` "{{" and "}}" become single braces.
std::string StringExpandPlaceholders(const char* format, const std::vector<const char*>& texts, bool braceEscapes);

// The text of a value: a string gives its own text (not a copy, owned by the
// value); any other value gives a new block of the exact size that the caller
// frees with ZVFree.
const char* ZVKTL_string(const ZVRValue& value);
