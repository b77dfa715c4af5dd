// A throw-away save area and bundle for file tests: the data home, the game
// data file's folder and the console lines, restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/Platform.h"
#include "tests/support/GameFolder.h"
#include "tests/support/core/TestEnvironment.h"

// Gives each test a fresh game folder and captures console text in place of printing it. SetUp
// changes process-wide state and keeps the former game name and sandbox source in members;
// TearDown needs both to put things back, so a fixture overriding either must call the base
// version. Put and Get use standard streams, which lets a test check the runtime's file code from
// outside.
class FileArea : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = MakeGameFolder("kestova-files", &m_oldGameName);
        m_sandboxSource = LoadSave_SetSandboxSource(nullptr);
        s_output().clear();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = [](const char* text) { s_output() += text; };
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        DropGameFolder(m_root, m_oldGameName);
        LoadSave_SetSandboxSource(m_sandboxSource);
        // Clears a write function that a test may have installed, so it can't carry over into the
        // next test.
        LoadSave_SetWriteFunction(nullptr);
    }

    std::string Save() const { return GetSavePrePend(); }
    std::string Bundle() const { return m_root + "/bundle/"; }
    static void Put(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that can't be opened gives an empty string, just like an empty file.
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The output hook is a plain function pointer and can't capture the fixture, so the text lives
    // in a static.
    static std::string& s_output() {
        static std::string text;
        return text;
    }
    const std::string& Output() const { return s_output(); }

    std::string m_root;
    char* m_oldGameName = nullptr;
    SandboxSourceFn m_sandboxSource = nullptr;
};
