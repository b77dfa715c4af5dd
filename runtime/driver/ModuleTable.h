// The program's module table: every module of the runtime as a row, in
// start-up order. Programs (and the test programs that run whole games)
// install it before start-up.
#pragma once

#include <span>

#include "runtime/run/startup/Modules.h"

std::span<const KestovaModule> ModuleTable();
// Installs the table (Modules_Install), once per process; later calls do nothing.
void ModuleTable_Install();
