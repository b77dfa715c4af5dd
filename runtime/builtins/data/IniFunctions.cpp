// The ini built-ins.
#include "runtime/builtins/data/IniFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/IniFile.h"

// Null exactly when no ini is open: the two opens set it and CloseOpen deletes the object and
// clears it. The guards below test nothing else.
IniFile* g_IniFile = nullptr;

namespace {

using resultset::SetNumber;

// Frees the old value before overwriting it, so whatever the result held is released. The text
// passes through c_str, so it ends at its first null byte.
void SetText(RValue& v, const std::string& text) {
    FREE_RValue(&v);
    ZVCreateString(&v, text.c_str());
}

// Writes the open ini back (when changed and named) and deletes it: its text.
std::string CloseOpen() {
    // With nothing open the answer is an empty text, so closing twice does no harm.
    if (!g_IniFile) return {};
    // The text has to be taken before the delete, and the pointer cleared after it, or the guards
    // would pass on a freed object.
    std::string text = g_IniFile->WriteIniFile(true);
    delete g_IniFile;
    g_IniFile = nullptr;
    return text;
}

// Callers must test the answer and not rely on the raise to stop them: a raise returns while
// errors are suppressed, and g_IniFile is null then.
bool Readable() {
    if (g_IniFile) return true;
    ZVError("Trying to read from undefined INI file");
    return false;
}

bool Writable() {
    if (g_IniFile) return true;
    ZVError("Trying to write to undefined INI file");
    return false;
}

bool Changeable() {
    if (g_IniFile) return true;
    ZVError("Trying to change undefined INI file");
    return false;
}

// A null from the converter becomes an empty string, because building a std::string from null is
// undefined.
std::string Text(RValue* args, int i) {
    const char* t = ZVGetString(args, i);
    return t ? t : "";
}

// Fixed notation with six decimals: 0.5 becomes 0.500000, and 0.0000001 becomes 0.000000. The
// largest double has 309 digits before the point, so with sign, point and decimals it takes 317
// characters and fits.
std::string RealText(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

void IniFunctions_Close() { CloseOpen(); }

// A null or empty name returns before CloseOpen, so the ini already open stays open. Otherwise the
// old one is written back before the new one is constructed, which matters when both have the same
// name.
void ZVKTL_ini_open(const char* name) {
    if (!name || !*name) return;
    CloseOpen();
    g_IniFile = new IniFile(name, true, false);
}

// Unlike opening by name, a null text still closes the open ini and puts an empty one in its
// place.
void ZVKTL_ini_open_from_string(const char* text) {
    CloseOpen();
    g_IniFile = new IniFile();
    g_IniFile->SetText(text ? text : "");
}

char* ZVKTL_ini_close() {
    if (!g_IniFile) return nullptr;
    const std::string text = CloseOpen();
    // The extra byte holds the terminator, which the copy takes from c_str together with the text.
    auto* out = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The fallback serves a missing key as well as a missing ini. A key that is there but does not
// start with a number gives 0 instead, as atof does: 12abc reads as 12, abc as 0.
double ZVKTL_ini_read_real(const char* section, const char* key, double fallback) {
    if (!Readable()) return fallback;
    const IniFile::Key* k = g_IniFile->GetKey(section ? section : "", key ? key : "");
    return k ? std::atof(k->value.c_str()) : fallback;
}

void ZVKTL_ini_write_real(const char* section, const char* key, double value) {
    if (Writable()) g_IniFile->SetKey(section, key, RealText(value).c_str());
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_ini_open_from_string(KIND_OF(&args[0]) == KIND_UNDEFINED ? "" : ZVGetString(args, 0));
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_ini_open(KIND_OF(&args[0]) == KIND_UNDEFINED ? nullptr : ZVGetString(args, 0));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) { SetText(result, CloseOpen()); }

// The third argument is converted only when the key is missing.
void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (!Readable()) return;
    const IniFile::Key* k = g_IniFile->GetKey(Text(args, 0), Text(args, 1));
    SetText(result, k ? k->value : Text(args, 2));
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (!Readable()) return;
    const IniFile::Key* k = g_IniFile->GetKey(Text(args, 0), Text(args, 1));
    SetNumber(result, k ? std::atof(k->value.c_str()) : ZVGetReal(args, 2));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The temporary strings live until the whole expression ends, so their c_str pointers hold
    // throughout SetKey.
    if (Writable()) g_IniFile->SetKey(Text(args, 0).c_str(), Text(args, 1).c_str(), Text(args, 2).c_str());
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Writable())
        g_IniFile->SetKey(Text(args, 0).c_str(), Text(args, 1).c_str(), RealText(ZVGetReal(args, 2)).c_str());
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Readable()) SetNumber(result, g_IniFile->GetKey(Text(args, 0), Text(args, 1)) ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Readable()) SetNumber(result, g_IniFile->GetSection(Text(args, 0)) ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Changeable()) g_IniFile->DeleteKey(Text(args, 0), Text(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Changeable()) g_IniFile->DeleteSection(Text(args, 0));
}

// The handlers index args without looking at the count they are passed, so the number in a row
// must cover the highest index its handler reads.
void InitIniFunctions() {
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, false);
    Function_Add("ini_open", F_IniOpen, 1, false);
    Function_Add("ini_close", F_IniClose, 0, false);
    Function_Add("ini_read_string", F_IniReadString, 3, false);
    Function_Add("ini_read_real", F_IniReadReal, 3, false);
    Function_Add("ini_write_string", F_IniWriteString, 3, false);
    Function_Add("ini_write_real", F_IniWriteReal, 3, false);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, false);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, false);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, false);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, false);
}
