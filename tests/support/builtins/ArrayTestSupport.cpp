// Shared set-up of the array built-in tests.
#include "tests/support/builtins/ArrayTestSupport.h"

#include "tests/support/core/TestObjectContainer.h"

namespace arraytest {

namespace {

// Small numeric callbacks stand in for script functions, and the fixture registers them for array
// built-ins to call by id. Each callback counts its call in Calls(), which SetUp zeroes.
double Arg(RValue* args, int i) { return REAL_RValue(&args[i]); }

void Add(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ++Calls();
    result = Num(Arg(args, 0) + Arg(args, 1));
}
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ++Calls();
    // Arguments 2 and 5 give 3, a positive result that puts 5 first.
    result = Num(Arg(args, 1) - Arg(args, 0));
}
void Even(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ++Calls();
    // The cast drops the fraction before the test, so 4.5 counts as even.
    result = builtincall::Bool(int64_t(Arg(args, 0)) % 2 == 0);
}
void Ascending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ++Calls();
    result = Num(Arg(args, 0) - Arg(args, 1));
}

}  // namespace

int AddHelper(const char* name, BuiltinFn f) {
    Function_Add(name, f, -1, false);
    return the_numb - 1;
}

void ArrayBuiltins::SetUp() {
    BuiltinCallTest::SetUp();
    // Emptying the table first gives the helpers ids 0 to 3, which Fn relies on.
    FINALIZE_Code_Function();
    AddHelper("test_add", Add);
    AddHelper("test_descending", Descending);
    AddHelper("test_even", Even);
    AddHelper("test_ascending", Ascending);
    g_pGCObjectContainer = new GCObjectContainer();
    Calls() = 0;
}

void ArrayBuiltins::TearDown() {
    for (RValue& s : m_strings) FREE_RValue(&s);
    m_strings.clear();
    // Arrays are swept while the object container still exists.
    m_sweeper.Sweep();
    Method_Reset();
    // Its slot given back as well: a later test's collection would meet it.
    DeleteTestObjectContainer();
    FINALIZE_Code_Function();
    BuiltinCallTest::TearDown();
}

}  // namespace arraytest
