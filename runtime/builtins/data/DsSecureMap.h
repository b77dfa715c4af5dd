// Maps stored as device-tied text: a header of two digests derived from this
// device's identifier, then the Base64 of the map's JSON text. A text written
// on another device, or with a changed header, does not load. The payload is
// only encoded, not encrypted: the header binds it to the device and catches
// edits to itself, nothing more.
#pragma once

#include <string>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

// The salt mixed into both digests of the header. The default is the one every
// build uses; a product that sets its own keeps its texts apart from others'.
void DsSecure_SetHeaderSalt(const std::string& salt);
const std::string& DsSecure_HeaderSalt();

// A new header (malloc; the caller frees it): 80 lower-case hexadecimal
// characters and a terminating zero, built afresh from the device identifier.
char* DsSecureHeader();
// True when the first 80 characters of `text` equal a freshly built header.
bool DsSecureHeaderMatches(const char* text);

// A new map from a secure text of `length` bytes, or -1 (too short, another
// device's header, not Base64 of JSON).
int DsSecureLoadText(const char* text, size_t length);

BuiltinFunction F_DsMapSecureSave;
BuiltinFunction F_DsMapSecureLoad;
BuiltinFunction F_DsMapSecureSaveBuffer;
BuiltinFunction F_DsMapSecureLoadBuffer;
