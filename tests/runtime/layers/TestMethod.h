// Test support: a method value for script slots, released when the test ends
// (no collection runs in these tests to release it).
#pragma once

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"

struct TestMethod {
    TestMethod() {
        value.kind = KIND_STRUCT;
        value.pObj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_SCRIPTREF);
    }
    ~TestMethod() { ZVObjectBase::Free(value.pObj, true); }
    TestMethod(const TestMethod&) = delete;
    TestMethod& operator=(const TestMethod&) = delete;
    RValue value{};
};
