// The registration of the graphics built-ins: one fixed table of rows (script
// name, handler, argument count) in block order, entered in the function
// registry once at start-up.
#pragma once

#include <span>

#include "runtime/core/code/FunctionTable.h"

struct GraphicFunctionRow {
    const char* name;
    BuiltinFn handler;
    int argc;  // -1: any number
};

// The rows, in registration order.
std::span<const GraphicFunctionRow> GraphicFunctionRows();
void InitGraphicFunctions();
