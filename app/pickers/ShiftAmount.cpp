#include "app/pickers/ShiftAmount.h"

#include <cmath>
#include <cstdlib>

namespace tovarin::pickers {

bool ShiftAmountOf(const std::string& text, double* days) {
    if (text.empty() || text == "-") return false;
    const bool negative = text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // Only a plain number: no sign, blank or second "-" after the first one.
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return false;
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size() || !std::isfinite(value)) return false;
    *days = negative ? -value : value;
    return true;
}

}  // namespace tovarin::pickers
