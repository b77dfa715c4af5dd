// The runtime interface table a native extension library receives through
// its entry point: 100 function and data pointers in a fixed order, so that
// the library reaches the runtime's values, structs, arrays, ds maps,
// buffers, files, HTTP requests, sprites and locks without linking it.
//
// Invariants: after the modules' links ran, no entry is null; an entry
// registered from a layer above the platform (Extension_SetRunnerEntry)
// replaces the platform's own from the next filling on. The order of the
// slots never changes (libraries index the table).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/values/RValue.h"

class IBuffer;

constexpr int kRunnerInterfaceEntries = 100;
struct ZVRunnerInterface {
    void* entries[kRunnerInterfaceEntries];
};
static_assert(sizeof(ZVRunnerInterface) == 800, "the interface table is 800 bytes");

// The slots the layers above the platform fill (the others are the platform's own).
enum RunnerInterfaceSlot : int {
    kRunnerSlotHttpGet = 33,
    kRunnerSlotHttpPost = 34,
    kRunnerSlotHttpRequest = 35,
    // The asynchronous sprite loads, the sprite module's.
    kRunnerSlotSpriteAdd = 36,
    kRunnerSlotSpriteCleanup = 37,
    kRunnerSlotSpriteCreateAsync = 38,
    kRunnerSlotArrayGetLength = 98,
};

// Fills the table: the platform's entries, then the registered ones over them.
void RunnerInterface_Fill(ZVRunnerInterface* table);
// Registers the entry of a slot (null takes the registration back).
void Extension_SetRunnerEntry(int slot, void* entry);

// ---- Entries written for libraries (C calling convention, plain types).
// Each is the slot of the same name; the comment gives what it takes.

// 1: formatted output to the release console.
void ReleaseConsoleOutput(const char* format, ...);
// 26: a value's kind (low 24 bits of its kind word).
int KIND_RValue(const RValue* value);
// 47: a new ds map of `count` (const char* key, double number, const char*
// text) triples, a text that is not null the value; also handed to a
// library's "RegisterCallbacks".
int ExtCreateDsMap(int count, ...);
// 48, 49: adds a number or a text (null: "") under a key of a ds map; false
// for a null key or no such map.
bool ExtDsMapAddNumber(int map, const char* key, double value);
bool ExtDsMapAddText(int map, const char* key, const char* value);
// 27: releases the value's counted content and makes it undefined.
void ExtFreeRValue(RValue* value);
// 25: a counted copy of src into dst.
void ExtCopyRValue(RValue* dst, const RValue* src);
// 29: result becomes a new array of the count numbers (none for count <= 0).
void ExtCreateRealArray(RValue* result, int count, const double* values);
// 41-44: a new named recursive lock; delete (null ignored); lock; unlock.
void* ExtMutexCreate(const char* name);
void ExtMutexDelete(void* mutex);
void ExtMutexLock(void* mutex);
void ExtMutexUnlock(void* mutex);
// 51: under the buffer table's lock, a runtime-allocated copy of the used
// bytes from the start (null when none; the library frees it with slot 6)
// and their count; false when the buffer does not exist.
bool ExtBufferGetContent(int buffer, void** data, int* size);
// 52: under the same lock, size bytes copied into the buffer at offset with
// its grow and wrap options: the end position, -1 when the buffer does not
// exist or nothing could be written.
int ExtBufferWriteContent(int buffer, int offset, const void* data, int size, bool grow, bool wrap);
// 62, 64: the bundle (save-area) path of a name into buffer of size bytes;
// false when the name is refused or the path does not fit.
bool ExtGetBundleFileName(char* buffer, int size, const char* name);
bool ExtGetSaveFileName(char* buffer, int size, const char* name);
// 67-70: adds the name to the load (save) whitelist as a folder (file)
// unless the list covers it already; true when it was covered.
bool ExtAddDirectoryToLoadWhitelist(const char* name);
bool ExtAddFileToLoadWhitelist(const char* name);
bool ExtAddDirectoryToSaveWhitelist(const char* name);
bool ExtAddFileToSaveWhitelist(const char* name);
// 81, 82: whether a folder is covered by the load whitelist, a file by the save whitelist.
bool ExtIsDirectoryInLoadWhitelist(const char* name);
bool ExtIsFileInSaveWhitelist(const char* name);
// 83: adds a name to the load whitelist, as a folder when isFolder.
void ExtAddToLoadWhitelist(const char* name, bool isFolder);
// 72-74: under "DsMutex", adds a boolean or a copy of any value under a text
// key (false when the key is null, the map does not exist or holds the
// key), or destroys a map.
bool ExtDsMapAddBool(int map, const char* key, bool value);
bool ExtDsMapAddRValue(int map, const char* key, RValue* value);
void ExtDsMapDestroy(int map);
// 75: result becomes a new empty struct.
void ExtStructCreate(RValue* result);
// 76-80, 89, 90: add a member to the struct value (nothing when it is not
// a struct or the name is null): a boolean, a number, an int (a number), a
// copy of any value, a text, a 32-bit and a 64-bit integer.
void ExtStructAddBool(RValue* structure, const char* name, bool value);
void ExtStructAddDouble(RValue* structure, const char* name, double value);
void ExtStructAddInt(RValue* structure, const char* name, int value);
void ExtStructAddRValue(RValue* structure, const char* name, RValue* value);
void ExtStructAddString(RValue* structure, const char* name, const char* value);
void ExtStructAddInt32(RValue* structure, const char* name, int32_t value);
void ExtStructAddInt64(RValue* structure, const char* name, int64_t value);
// 91: the struct's own member of that name, or null.
RValue* ExtStructGetMember(RValue* structure, const char* name);
// 92: stores up to *count member names (the runtime's own texts) in names,
// sets *count to the number stored and returns the struct's member count
// (-1 when the value is no struct).
int ExtStructGetKeys(RValue* structure, const char** names, int* count);
// 93: argument index when it is a struct or a method; otherwise raises the
// running built-in's argument error.
RValue* ExtGetStructArgument(RValue* args, int index);
// 86, 87: a buffer object's (slot 85) position and data.
int ExtBufferGetPosition(IBuffer* buffer);
void* ExtBufferGetData(IBuffer* buffer);
// 97: whether the data file says it runs from the IDE.
bool ExtIsRunningFromIDE();
// 65: standard Base64 with padding and a terminating zero; false, writing
// nothing, when the buffer cannot hold it.
bool ExtBase64Encode(const void* source, size_t length, char* buffer, size_t size);
// 94-96, 99: option values and versions by package and option name.
void extOptGetRValue(RValue* result, const char* package, const char* option);
// The text stays valid until the next call.
const char* extOptGetString(const char* package, const char* option);
double extOptGetReal(const char* package, const char* option);
const char* extGetVersion(const char* name);
