// Test support: a test program that runs as code of a loaded game. Runtime
// errors raise a ZVKTLException on the main thread instead of opening the
// error window, and the variable registry is made as a game's start makes it.
// A program that needs more (built-ins registered, registry reset) derives
// from it and calls the base first in SetUp and last in TearDown.
#pragma once

#include <gtest/gtest.h>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "tests/support/core/ScriptCallState.h"

class RunningGameEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StartScriptCallState(); }
    void TearDown() override { Error_Reset(); }
};

// The same, emptying the variable registry after the program, for tests that
// check what the registry holds.
class RunningGameEnvironmentEmptied : public RunningGameEnvironment {
public:
    void TearDown() override {
        Code_Variable_Reset();
        RunningGameEnvironment::TearDown();
    }
};
