// Test support: the folder a test's game runs from, thrown away after it: a
// fresh root holding the bundle ("bundle", where the game's name points as
// "game.ios") and the save area ("data", the XDG_DATA_HOME of the run), with
// the paths the runtime derives from them made again.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/platform/Platform.h"
#include "tests/support/core/TestEnvironment.h"

// Points the game's name at the data file `game` (the name before is the
// caller's to keep or free) and derives the runtime's paths from it again.
inline void NameTheGame(const std::string& game) {
    g_pGameName = static_cast<char*>(MemoryManager::Alloc(game.size() + 1, __FILE__, __LINE__, false));
    std::strcpy(g_pGameName, game.c_str());
    Platform_ResetPrePends();
}

// Makes a fresh root named for `tag`, the process and a count, and runs the
// game from it; the game's name it replaces goes to *oldGameName (the caller
// frees the new one and puts that back). Returns the root.
inline std::string MakeGameFolder(const std::string& tag, char** oldGameName) {
    static int counter = 0;
    namespace fs = std::filesystem;
    const std::string root =
        (fs::temp_directory_path() / (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
            .string();
    fs::create_directories(root + "/bundle");
    test_env::Set("XDG_DATA_HOME", (root + "/data").c_str());
    *oldGameName = g_pGameName;
    NameTheGame(root + "/bundle/game.ios");
    return root;
}

// Puts back what MakeGameFolder changed (the game's name it replaced, the
// save area and the paths derived from them) and throws the root away.
inline void DropGameFolder(const std::string& root, char* oldGameName) {
    MemoryManager::Free(g_pGameName);
    g_pGameName = oldGameName;
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// For a suite whose tests save pictures: the save area in a fresh folder of
// the suite's own, named on the output so the pictures can be looked at.
inline void PicturesInASaveAreaOfTheirOwn() {
    char folder[] = "/tmp/kestova_view_XXXXXX";
    if (mkdtemp(folder)) test_env::Set("XDG_DATA_HOME", folder);
    Platform_ResetPrePends();
    std::printf("pictures in %s\n", GetSavePrePend());
}
