// Binding of the compiled application: the record through which it hands over
// its tables, finding and reading the data file and "options.ini", binding
// names to slots and ids, and preparing the loaded game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"

extern char* g_pGameFileName;
extern char* g_pOrigName;
extern uint8_t* g_pGameFileBuffer;
extern uint32_t g_GameFileLength;
extern uint32_t g_GameFileSize;
extern char* g_pGameININame;
class IniFile;
extern IniFile* g_pGameINI;
extern int g_MajorVersion, g_MinorVersion, g_BuildVersion;
extern bool g_OrientLandscape, g_OrientLandscapeFlipped, g_OrientPortrait, g_OrientPortraitFlipped;
// Built-in references that named no built-in at binding (reported once each).
extern int g_UnboundFunctionCount;

// The compiled application whose tables the next start-up binds (its
// `InitLLVM`); null: none, the registries come from the data file alone.
void Binding_SetCompiledApplication(InitLLVMFn initLLVM);

// Obtains the compiled tables, finds and reads the data file, "options.ini"
// and the debug file. Returns false when the process must stop (no file).
bool RunnerLoadGame();
// Loads the data file in memory (the full pass).
bool RunnerLoadWad();
// The binding steps of the full pass: before the chunks and after them.
void Binding_BeforeChunks();
void Binding_AfterChunks();
// Applies the options file's platform settings.
void Platform_Setup(IniFile* ini);
bool InitGraphics();
bool PrepareGame();
void FINALIZE_Runner_Form();

// The paths derived from the game file: "options.ini" in its folder (empty when
// the name has no folder), and the name with its extension replaced by ".zvdebug".
std::string Runner_OptionsPath(const std::string& gameFile);
std::string Runner_DebugPath(const std::string& gameFile);

// The data file a name given with "-game" names: an absolute name (or one
// starting "~/") as it stands; a relative one in the working folder first,
// then in the program's folder (GetBundlePrePend). Empty when it is a regular
// file in none of them; `lookedIn` receives every place tried, in order.
std::string Runner_FindGameFile(const std::string& name, std::vector<std::string>* lookedIn);
// The report of a data file found nowhere, naming the places looked in.
std::string Runner_MissingGameMessage(const std::string& name, const std::vector<std::string>& lookedIn);
