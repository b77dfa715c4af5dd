// The compiled code's direct call of the `string` formatting routine.
#include <cstring>
#include <vector>

#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

ZVRValue& ZVKTL_string(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    // An integer's text needs no copies of the arguments.
    char digits[kIntegerTextSize];
    if (argc == 1) {
        if (const size_t length = STRING_IntegerText(args[0], digits)) {
            ZVCreateString(&result, digits, length);
            return result;
        }
    }
    // Shallow copies, as every built-in call gets: the caller keeps its values.
    const int n = argc > 0 ? argc : 0;
    RValue small[8];
    std::vector<RValue> large;
    RValue* copies = small;
    if (n > 8) {
        large.resize(size_t(n));
        copies = large.data();
    }
    const BuiltinArgumentCopies held(copies, result, n, args);
    F_StringInternal(result, self, other, n, n > 0 ? copies : nullptr);
    return result;
}
