// The command line of a headless run of a game file, as the runner's start
// reads it: `<program> -game <file> -headless`, with the command line the
// last start kept freed and the start's own flags set as a fresh process
// has them. The platform keeps pointers to the words, so they are held here
// until the next call.
#pragma once

#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"

inline void StoreHeadlessRunArguments(const char* program, const std::string& game) {
    static std::string s_program, s_game;
    static std::string s_gameFlag = "-game", s_headlessFlag = "-headless";
    static char* s_argv[5];
    s_program = program;
    s_game = game;
    s_argv[0] = s_program.data();
    s_argv[1] = s_gameFlag.data();
    s_argv[2] = s_game.data();
    s_argv[3] = s_headlessFlag.data();
    s_argv[4] = nullptr;
    Platform_StoreArguments(4, s_argv);
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    g_bGetResolution = 1;
    g_GameLoadFailed = false;
}
