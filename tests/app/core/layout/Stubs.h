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

// The window's size as the built-ins report it while a test holds this:
// 1000 x 700 until Size() gives another.
struct WindowSizeStub {
    BuiltinStub width{"window_get_width", ZVRValue{1000.0}};
    BuiltinStub height{"window_get_height", ZVRValue{700.0}};
    void Size(double w, double h) {
        width.Answer(ZVRValue{w});
        height.Answer(ZVRValue{h});
    }
};

}  // namespace apptest
