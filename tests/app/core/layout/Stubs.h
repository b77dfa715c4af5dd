// Built-ins that answer with a fixed value while a test holds them: the
// clock, the window's size, the platform's information.
#pragma once

#include <string>

#include "runtime/core/values/ZVRValue.h"

namespace apptest {

class BuiltinStub {
public:
    BuiltinStub(const char* name, const ZVRValue& answer);
    ~BuiltinStub();
    BuiltinStub(const BuiltinStub&) = delete;
    BuiltinStub& operator=(const BuiltinStub&) = delete;
    void Answer(const ZVRValue& answer);

private:
    std::string m_name;
    void* m_original = nullptr;
};

}  // namespace apptest
