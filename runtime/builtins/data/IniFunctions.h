// The ini built-ins: one ini file open at a time, read from the save area or
// the bundle (or made from a string), changed in memory, written on close.
#pragma once

#include "runtime/core/code/FunctionTable.h"

class IniFile;

// The open ini, or null.
extern IniFile* g_IniFile;

// Registers the 11 ini built-ins (the file family's registration calls it).
void InitIniFunctions();
// Writes back and closes the open ini (game end, tests).
void IniFunctions_Close();

// Compiled code's direct entries. ZVKTL_ini_close returns the text in a
// memory-manager block the caller frees, or null when no ini is open.
void ZVKTL_ini_open(const char* name);
void ZVKTL_ini_open_from_string(const char* text);
char* ZVKTL_ini_close();
double ZVKTL_ini_read_real(const char* section, const char* key, double fallback);
void ZVKTL_ini_write_real(const char* section, const char* key, double value);

void F_IniOpenFromString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
