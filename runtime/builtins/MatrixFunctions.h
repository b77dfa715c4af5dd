// The matrix built-ins: current matrices, builders, products, inverses,
// vertex transforms and the script matrix stack, over arrays of 16 numbers.
#pragma once

void InitMatrixFunctions();
void InitMatrixStackFunctions();
// The script matrix stack back at its start (a new run, tests).
void MatrixStack_Reset();
