/*
 * Swaps a named built-in for one shared routine, which finds its answer in a map under the name of
 * the function being called. Destroying the stub puts back the routine it replaced and drops the
 * answer.
 */
#include "tests/app/core/layout/Stubs.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/core/code/FunctionTable.h"

namespace apptest {

namespace {

std::map<std::string, ZVRValue>& Answers() {
    static std::map<std::string, ZVRValue> answers;
    return answers;
}

void StubRoutine(RValue& result, CInstance*, CInstance*, int, RValue*) {
    static_cast<ZVRValue&>(result) = Answers()[g_pFunction && g_pFunction->f_name ? g_pFunction->f_name : ""];
}

}  // namespace

BuiltinStub::BuiltinStub(const char* name, const ZVRValue& answer) : m_name(name) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    const char* found = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(id, &found, &m_original, &argc);
    // The answer is stored before the swap; StubRoutine would otherwise insert and return a
    // default value.
    Answers()[m_name] = answer;
    Function_Replace(name, StubRoutine);
}

BuiltinStub::~BuiltinStub() {
    Function_Replace(m_name.c_str(), reinterpret_cast<BuiltinFn>(m_original));
    Answers().erase(m_name);
}

void BuiltinStub::Answer(const ZVRValue& answer) { Answers()[m_name] = answer; }

}  // namespace apptest
