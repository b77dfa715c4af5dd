// Test fixture: the runtime as while game code runs on the main thread, so
// that runtime errors raise exceptions, with console output collected.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"

class RunningCode : public testing::Test {
protected:
    void SetUp() override {
        MemoryManager::Init();
        SetMainThread();
        Error_Reset();
        Code_Variable_Reset();
        Code_Variable_Init(0, 4, 0);
        Console().clear();
        g_pOutputFunc = [](const char* text) { Console() += text; };
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        MemoryManager::SetSystemAllocator(nullptr);
        Error_Reset();
        Code_Variable_Reset();
    }
    // Everything written on the consoles during the test.
    static std::string& Console() {
        static std::string text;
        return text;
    }
};
