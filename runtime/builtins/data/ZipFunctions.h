// The zip and CSV built-ins of the file family: unpacking archives into the
// save area and reading CSV files into new grids.
#pragma once

#include "runtime/core/code/FunctionTable.h"

// Registers the zip and CSV rows; the file family calls it last.
void InitZipFunctions();

void F_ZipUnzip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipUnzipAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipAddFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadCSV(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
