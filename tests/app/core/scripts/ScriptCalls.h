// Calling the application's scripts and the runtime's built-ins from tests
// inside a harness run, and recording what a built-in was handed.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/FunctionTable.h"

namespace apptest {

using tovarin::rt::Text;

// A built-in by name.
ZVRValue Builtin(const char* name, const std::vector<ZVRValue>& args = {});
// A script routine with no instance.
ZVRValue Script(tovarin::rt::ScriptFn script, const std::vector<ZVRValue>& args = {});

// The routine the built-in `name` runs now, for a stand-in that calls it on.
inline BuiltinFn BuiltinRoutine(const char* name) {
    int id = -1;
    Code_Function_Find(name, &id);
    const char* found = nullptr;
    void* routine = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(id, &found, &routine, &argc);
    return reinterpret_cast<BuiltinFn>(routine);
}

// The drawing state current at a call: colour, font and alignments.
struct DrawState {
    double colour = 0, font = -1, halign = 0, valign = 0;
};

// The numbers of a call a BuiltinSpy recorded, in order (a text reads as 0).
inline std::vector<double> CallNumbers(const std::string& call) {
    std::vector<double> out;
    size_t at = 0;
    while (at <= call.size()) {
        const size_t end = call.find(',', at);
        out.push_back(std::atof(call.substr(at, end - at).c_str()));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// While alive, the built-in `name` records each call's arguments as texts
// joined by "," instead of acting; with `passThrough` it then acts as well.
// A drawing built-in (a name beginning "draw_") also records the drawing
// state current at each call, for checks of what a text was drawn with.
class BuiltinSpy {
public:
    explicit BuiltinSpy(const char* name, bool passThrough = false);
    ~BuiltinSpy();
    BuiltinSpy(const BuiltinSpy&) = delete;
    BuiltinSpy& operator=(const BuiltinSpy&) = delete;
    const std::vector<std::string>& Calls() const;
    // One per call of a drawing built-in, in the order of Calls().
    const std::vector<DrawState>& States() const;

private:
    std::string m_name;
    void* m_original = nullptr;
};

}  // namespace apptest
