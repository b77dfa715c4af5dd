// The zip and CSV built-ins of the file family: unpacking archives into the
// save area and reading CSV files into new grids.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

// Registers the zip and CSV rows; the file family calls it last.
void InitZipFunctions();

BuiltinFunction F_ZipUnzip;
BuiltinFunction F_ZipUnzipAsync;
BuiltinFunction F_ZipCreate;
BuiltinFunction F_ZipAddFile;
BuiltinFunction F_ZipSave;
BuiltinFunction F_LoadCSV;
