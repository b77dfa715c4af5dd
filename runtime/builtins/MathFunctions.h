// Registration of the math family of built-ins (type tests and methods,
// arrays, numbers, strings, geometry) into the function table.
#pragma once

// Registers the family's built-ins that this runtime has, in the family's order.
void InitMathFunctions();
