// Shared set-up of the built-in variable tests: the world fixture with the
// table filled, and reads and writes of a row by name.
#pragma once

#include <string>

#include "runtime/core/values/RValue.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

class CInstance;
class CRoom;

class BuiltinTest : public WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The row's id (fails the test when the name is missing).
    static int Id(const char* name);
    // Reads a row; the result is owned by the fixture until the next call.
    const RValue& Get(const char* name, CInstance* self = nullptr, int index = INT32_MIN);
    double GetNumber(const char* name, CInstance* self = nullptr, int index = INT32_MIN);
    bool Set(const char* name, double value, CInstance* self = nullptr, int index = INT32_MIN);
    bool SetValue(const char* name, RValue* value, CInstance* self = nullptr, int index = INT32_MIN);
    // Runs a read or write and returns the script error it raised ("" when none).
    std::string ErrorOf(bool (*fn)(CInstance*, int, RValue*), CInstance* self, int index, RValue* value);
    // A running room (freed by the fixture).
    CRoom* MakeRunningRoom();
    RValue m_result{};
};

// A running room holding one instance, `self`, of the one object "Ball" at
// (10, 20).
class BallInARoomTest : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        Load({Obj("Ball")});
        room = MakeRunningRoom();
        self = room->AddInstance(10.0f, 20.0f, 0);
    }
    CRoom* room = nullptr;
    CInstance* self = nullptr;
};

RValue Num(double d);
RValue Str(const char* text);
