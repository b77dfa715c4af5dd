// The matrix built-ins: current matrices, builders, products, inverses,
// vertex transforms and the script matrix stack, over arrays of 16 numbers.
#pragma once

struct RValue;

void InitMatrixFunctions();
// Sets a current matrix (0 view, 1 projection, 2 world) from an array of 16.
void ZVKTL_SetMatrix(int kind, RValue* matrix);
void InitMatrixStackFunctions();
// The script matrix stack back at its start (a new run, tests).
void MatrixStack_Reset();
