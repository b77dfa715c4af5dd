// The ini built-ins: one ini file open at a time, read from the save area or
// the bundle (or made from a string), changed in memory, written on close.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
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

BuiltinFunction F_IniOpenFromString;
BuiltinFunction F_IniOpen;
BuiltinFunction F_IniClose;
BuiltinFunction F_IniReadString;
BuiltinFunction F_IniReadReal;
BuiltinFunction F_IniWriteString;
BuiltinFunction F_IniWriteReal;
BuiltinFunction F_IniKeyExists;
BuiltinFunction F_IniSectionExists;
BuiltinFunction F_IniKeyDelete;
BuiltinFunction F_IniSectionDelete;
