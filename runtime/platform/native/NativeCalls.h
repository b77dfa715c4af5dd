// Native functions in libraries loaded at run time: the definition table,
// library loading from the program's own folders, and calls chosen by the
// declared argument and result kinds.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;

// One defined native function. Records are never removed before shut-down,
// so a definition index stays valid.
struct DLL_RFunction {
    char* modulePath;    // the full path the library name resolved to
    void* moduleHandle;  // null once the library was freed
    char* functionName;
    void* functionAddress;
    int32_t callType;           // 0 or 1 as defined; 2: found under its built-in-form name
    int32_t argumentCount;      // 0 to 16
    int32_t argumentKinds[16];  // 0 number, non-zero text
    int32_t resultKind;         // 0 number, 1 text
};

// The text of the last library-loading error.
extern char DLL_LastDiagText[1024];

// While the query answers true ("-ext"), no library is loaded and no native
// function is called. Start-up hands over the command line's switch.
void DLL_SetDisabledQuery(bool (*query)());
bool DLL_Disabled();

void* DLL_Load(const char* path);
void DLL_Unload(void* handle);
// Resolves a library name inside the program's own folders: the bundle
// folder, the executable's folder, then its "../lib". The first of those
// holding the file wins; when none does, the bundle path. An absolute name,
// a ".." component, or a file whose real path leaves its folder (a link out)
// gives false and an empty buffer.
bool DLL_GetFullPath(const char* name, char* buffer, int size);
// Loads the library, trying "%s.so" then "lib%s.so" on the name without its
// last extension when the name itself fails; `pathOut` gets the first path tried.
void* DLL_TryLoadModule(const char* name, char* pathOut, int size);
// The symbol's address; when only the built-in-form name exists, that one and
// `callType` becomes 2. Null when neither exists.
void* DLL_GetFunctionAddress(void* handle, const char* name, int* callType);

// A definition index, or -1.
int DLL_Define(const char* library, const char* function, int callType, int argc, const int* argKinds, int resultKind);
int DLL_Define(void* handle, const char* modulePath, const char* function, int callType, int argc, const int* argKinds,
               int resultKind);
DLL_RFunction* DLL_GetFunc(int index);
int DLL_FunctionCount();
// The index of the record with that module path and function name, or -1.
int GetExtensionFunctionId(const char* modulePath, const char* function);

// Calls definition `index`; the result starts as the real 0 and stays so for
// a bad index, a freed library, a wrong argument count or "-ext".
void DLL_Call(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result);
// 0 to 4 arguments, numbers as doubles and texts as character pointers.
void Call_Normal(int index, const double* numbers, const char* const* texts, RValue* result);
void Call_Normal_std(int index, const double* numbers, const char* const* texts, RValue* result);
// 5 to 16 number arguments.
void Call_Real(int index, const double* numbers, RValue* result);
void Call_Real_std(int index, const double* numbers, RValue* result);

// Unloads a library; its definitions then do nothing.
void DLL_Free(const char* library);
void DLL_Free_All();
// Drops every definition (shut-down, and between tests).
void DLL_Reset();

// 0 after calling `function` of the library with `text`, -1 on failure.
int DLL_CallInitFunction(const char* library, const char* function, const char* text);
// Calls `function` in the first library of the "|"-separated list that exists.
int DLL_CallInitFunctionMulti(const char* list, const char* function, const char* text);

// The functions handed to a "RegisterCallbacks" function, in this order.
using DLL_AsyncEventFn = void (*)(int map, int event);
// `count` triples follow: key (const char*), number (double), text (const char*, null for the number).
using DLL_CreateMapFn = int (*)(int count, ...);
using DLL_MapAddNumberFn = bool (*)(int map, const char* key, double value);
using DLL_MapAddTextFn = bool (*)(int map, const char* key, const char* value);
