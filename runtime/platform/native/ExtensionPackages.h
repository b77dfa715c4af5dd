// Extension packages: named bundles of files (script source or a native
// library) with the functions scripts may call and options they may read.
// The data file lists them; native files are loaded from the program's own
// folders, their functions defined for the native-call layer, and each
// library handed the runtime's interface table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/values/RValue.h"
#include "runtime/platform/native/RunnerInterface.h"

class CInstance;

struct CExtensionPackage;

struct CExtensionFunction {
    std::string name;          // the name scripts use
    std::string externalName;  // the symbol in the native library
    int32_t kind = 0;          // 12: the plain native call type; else the alternative one
    int32_t id = 0;            // scripts reach it as function id 500000 + id
    int32_t argumentCount = -1;
    int32_t argumentTypes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // 1 text, else number
    int32_t resultType = 2;                                                        // 1 text, else number
    std::string script;
    CExtensionPackage* package = nullptr;
};

struct CExtensionFile {
    std::string fileName;
    int32_t kind = 0;  // 5: the file's functions do nothing on this platform
    std::string initFunction;
    std::string finalFunction;
    std::vector<CExtensionFunction> functions;
};

struct CExtensionOption {
    std::string name;
    std::string value;  // Base64 of the option's value
    int32_t kind = 0;   // 0 boolean, 1 number, 2 text
};

struct CExtensionPackage {
    std::string name;
    std::string version;
    std::string folder;
    std::string className;
    std::vector<CExtensionFile> files;
    std::vector<CExtensionOption> options;
};

// The package table (a slot stays null when the data file gives no record).
extern std::vector<CExtensionPackage*> g_ExtensionPackages;

// The library entry point that receives the runtime interface table
// (RunnerInterface.h).
constexpr const char* kExtensionEntryPoint = "_Z21ZVExtensionInitialisePK17ZVRunnerInterfacem";

// Builds the package table from the "EXTN" chunk at `chunkOffset` of the
// data file; every offset and count is checked against the file. 0, or -1
// (with a console line, the table left empty) for damaged data.
int Extension_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkLength);
// Loads the native files, defines their functions and hands each library the
// interface table. Nothing native happens while native calls are disabled.
void Extension_PrePrepare();
// Runs every file's initialisation (finalisation) function; false after the
// first failure, with the runtime error raised.
bool Extension_Initialize();
bool Extension_Finalize();
// Drops every package and definition table (game end and tests).
void Extension_Reset();

// Calls extension function `id`: 1 after a call, 0 when nothing was called.
int Extension_Call_DLL_Function(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result);
void Ext_Call(CInstance* self, CInstance* other, int functionId, int argc, RValue* args, RValue* result);
int Extension_Function_GetId(const char* name);
int Extension_Function_GetArguments(int id);
const char* Extension_Function_GetName(int id);
int Extension_Function_GetKind(int id);
int Extension_FindName(const char* name);
void Extension_GetVersion(int index, RValue* result);
void Extension_Option_GetCount(int index, RValue* result);
void Extension_Option_GetValue(int index, const char* option, RValue* result);
// The largest native function id (0 without any).
int Extension_MaxFunction();
// The interface table as handed to libraries (for inspection).
const ZVRunnerInterface& Extension_RunnerInterface();

// Script-road hooks of initialisation and finalisation: the world hands
// over how the temporary instance an init or final script runs in is made
// (at (0, 0), id 0) and given back (null: the script runs without one).
using ExtensionInstanceMaker = CInstance* (*)(bool forFinalisation);
using ExtensionInstanceDisposer = void (*)(CInstance* instance);
void Extension_SetInstanceHooks(ExtensionInstanceMaker maker, ExtensionInstanceDisposer disposer);
