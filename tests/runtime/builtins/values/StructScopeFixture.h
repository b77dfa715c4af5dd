// A fixture for tests of the variable and struct built-ins: a struct of its
// own stands as the global scope for the test's length, with run-time names
// registered as data files of this format do, and both are put back after.
#pragma once

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/builtins/AssetFixture.h"

// A struct value naming `obj`, not counted.
using madevalues::StructOf;

class StructScopeTest : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        INITIALIZE_Variable_BuiltIn();
        m_global = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        m_savedGlobal = g_pGlobal;
        g_pGlobal = m_global;
        // Data files of this format name every slot, run-time names included.
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
    }
    void TearDown() override {
        g_subFunctionsOption = m_savedSubFunctions;
        g_pGlobal = m_savedGlobal;
        Variable_BuiltIn_Clear();
        AssetTest::TearDown();
    }
    ZVObjectBase* m_global = nullptr;

private:
    ZVObjectBase* m_savedGlobal = nullptr;
    bool m_savedSubFunctions = false;
};
