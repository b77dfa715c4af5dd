// The runner's command line: cutting it into tokens, the argument list that
// scripts read, and the settings its options write.
#pragma once

#include "runtime/audio/AudioInterface.h"  // g_fNoAudio
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/debug/GraphicsPerf.h"

#include <cstdint>
#include <string>
#include <vector>

// The command line text and the argument list (every token, in order).
extern char* g_pCommandLine;
extern char** g_pArgV;
extern int g_nArgC;
// The token buffer: the last token cut by GetNextCmd.
const char* GetCmdBuffer();

// Cuts the next token of `text` from `pos` into the token buffer and appends a
// copy to the argument list; returns the position after it. Separators are the
// bytes that read as at most 32 when signed (controls, space, 0x80-0xFF);
// double quotes group and are dropped.
int GetNextCmd(int pos, const char* text);
// Resets the command-line settings and applies every option of `text` (may be null).
void ProcessCommandLine(const char* text);
// The same for arguments that are already tokens (the process's argument
// list): each is one token exactly as given, spaces, quotes and all. A text
// form cannot carry every token (double quotes are dropped when it is cut),
// so the runner hands its arguments over as a list.
void ProcessCommandArguments(const std::vector<std::string>& tokens);
// The tokens of `text` as GetNextCmd cuts them, without touching the argument list.
std::vector<std::string> CommandLine_Split(const char* text);
// One token in the text form that cuts back to it: as it stands, or in double
// quotes when it is empty or holds a separator. A token holding a double
// quote has no exact text form; its quotes are left out.
std::string CommandLine_Quote(const std::string& token);
// Tokens joined with single spaces, each in its text form.
std::string CommandLine_Join(const std::vector<std::string>& tokens);
// An option the program reads itself (e.g. "-frames N"): not reported as
// unknown, and its `arguments` tokens are not taken for options.
void CommandLine_AddProgramOption(const char* name, int arguments);
// Frees the argument list and every text setting (for shut-down and tests),
// and forgets which unknown options were reported.
void CommandLine_Reset();

// The launch parameters taken from "KESTOVA_INITIAL_LAUNCH_PARAMETERS" may add
// flags but never an option that names a file to write: returns the text with
// such options (and their arguments) removed, each kept token quoted.
std::string FilterLaunchParameters(const char* text);

// Settings written by the options.
extern bool DebugMode;
extern bool& g_DebugMode;
extern bool ExtDisabled;
extern bool g_IO_Record;
extern bool g_IO_Playback;
extern bool g_fVMUse;
extern bool g_fVMTrace;
extern bool g_fVMDebug;
extern bool g_fInAWindow;
extern bool g_fCreateMiniDump;
extern bool g_fFullMiniDump;
extern char* g_pMiniDumpDirectory;
extern char* g_pExitGame_CMD;
extern char* g_pExitDir_CMD;
extern char* g_pZVDebugPath;
extern char* g_pIO_RecordFileName;
extern bool g_SteamWorkshop;
extern bool g_SoftwareVertexProcessing;
extern bool g_bManualClear;
extern bool g_IntelHWMode;
extern bool g_DebugNetworkOutput;
extern bool g_bVanillaGFX;
extern bool g_fExitAfterFirstRoomCreationCode;
extern bool g_fDisableWindow;
extern char* g_ProfileDumpFileName;
extern int g_ProfileDumpInterval;
extern bool g_OverrideSleepMargin;
extern bool g_OverrideVBmethod;
extern bool g_UseSingleDynamicVB;
extern bool g_UseDrawPrimitiveUP;
extern bool g_CompressTextures;
extern bool g_ManualVSync;
extern bool g_NoDirectInput;
extern bool g_RunTest;
// "-debugger": the debugger link's server is started (on 127.0.0.1) and the
// game waits for a debugger before any of its code runs.
extern bool g_StartDebugger;
extern bool g_fDoSteamRestart;
extern bool g_fDoWallpaper;
extern int g_WallpaperDisplayMode;
extern int g_Monitor;
