// Registration of the math family. Only the members built so far are entered;
// their relative order is the family's, so ids stay dense and ordered.
#include "runtime/builtins/MathFunctions.h"

#include "runtime/builtins/MethodFunctions.h"
#include "runtime/builtins/StringFunctions.h"
#include "runtime/core/code/FunctionTable.h"

void InitMathFunctions() {
    Function_Add("method", F_Method, 2, false);
    Function_Add("@@string@@", F_StringInternal, -1, false);
}
