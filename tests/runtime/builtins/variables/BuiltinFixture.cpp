// Shared set-up of the built-in variable tests.
#include "tests/runtime/builtins/variables/BuiltinFixture.h"

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/values/String.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/world/Room.h"
#include "tests/support/core/MadeValues.h"

// Gives each test a filled variable table and a fresh game state on top of the world fixture, then
// lets it read and write rows by name through their get and set routines. A read goes through Id
// and Get into m_result, which starts as undefined because Get frees it before every read.
// TearDown undoes these steps in reverse order.
void BuiltinTest::SetUp() {
    WorldTest::SetUp();
    INITIALIZE_Variable_BuiltIn();
    GameState_Initialise();
    m_result.kind = KIND_UNDEFINED;
}

void BuiltinTest::TearDown() {
    FREE_RValue(&m_result);
    GameState_Initialise();
    Variable_BuiltIn_Clear();
    WorldTest::TearDown();
}

// The check does not stop the test, so a missing name still returns a negative id. Get and
// SetValue test for that before they index the table.
int BuiltinTest::Id(const char* name) {
    const int id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
}

// Each call frees the previous value, so a returned reference, and any string text taken from it,
// must be used before the next read. A missing name yields undefined.
const RValue& BuiltinTest::Get(const char* name, CInstance* self, int index) {
    const int id = Id(name);
    FREE_RValue(&m_result);
    m_result.kind = KIND_UNDEFINED;
    if (id >= 0) {
        EXPECT_TRUE(builtin_variables[id].f_getroutine(self, index, &m_result)) << name;
    }
    return m_result;
}

// References such as instance_id carry their number in v32 and 64-bit integers in v64, so reading
// val for them would give garbage.
double BuiltinTest::GetNumber(const char* name, CInstance* self, int index) {
    const RValue& v = Get(name, self, index);
    EXPECT_TRUE(KIND_OF(&v) == KIND_NUMBER || KIND_OF(&v) == KIND_REF || KIND_OF(&v) == KIND_INT64) << name;
    if (KIND_OF(&v) == KIND_REF) return v.v32;
    if (KIND_OF(&v) == KIND_INT64) return double(v.v64);
    return v.val;
}

bool BuiltinTest::Set(const char* name, double value, CInstance* self, int index) {
    RValue v = Num(value);
    return SetValue(name, &v, self, index);
}

// A missing or read-only row fails the test. Otherwise the answer is the setter's own, which may
// be false when it refuses the value.
bool BuiltinTest::SetValue(const char* name, RValue* value, CInstance* self, int index) {
    const int id = Id(name);
    if (id < 0 || !builtin_variables[id].f_setroutine) {
        ADD_FAILURE() << name << " has no setter";
        return false;
    }
    return builtin_variables[id].f_setroutine(self, index, value);
}

// Drops the routine's return value and catches only script errors; other exceptions pass through.
std::string BuiltinTest::ErrorOf(bool (*fn)(CInstance*, int, RValue*), CInstance* self, int index, RValue* value) {
    try {
        fn(self, index, value);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

CRoom* BuiltinTest::MakeRunningRoom() {
    Run_Room = new CRoom();
    return Run_Room;
}

RValue Num(double d) { return madevalues::Number(d); }

// The caller owns the string and frees it, even after passing it to a setter.
RValue Str(const char* text) { return madevalues::Text(text); }
