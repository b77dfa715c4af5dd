// The day count of a "Shift all dates" question, read from what the
// day-count field holds: digits with an optional leading "-".
#pragma once

#include <string>

namespace tovarin::pickers {

// The amount in days, or false when the text asks for no shift: empty,
// a lone "-", or anything that is not a whole number with an optional
// leading "-" (the field lets only those through).
bool ShiftAmountOf(const std::string& text, double* days);

}  // namespace tovarin::pickers
