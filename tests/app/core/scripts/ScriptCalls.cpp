/*
 * Calls built-ins and scripts on copied arguments, and swaps a built-in's routine for one shared
 * recorder. A spy's constructor looks up the present routine, files it in a map under the
 * built-in's name and then installs the recorder. Each later call finds its record through the
 * name of the function the runtime is running, notes the arguments and, if asked, goes on to the
 * filed routine. The destructor puts that routine back before it drops the record.
 */
#include "tests/app/core/scripts/ScriptCalls.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/core/values/String.h"

namespace apptest {

ZVRValue Builtin(const char* name, const std::vector<ZVRValue>& args);

namespace {

struct SpyState {
    std::vector<std::string> calls;
    std::vector<DrawState> states;
    BuiltinFn original = nullptr;
    bool passThrough = false;
};
// One spy per built-in at a time; the routine finds its state by the
// built-in being called.
std::map<std::string, SpyState>& Spies() {
    static std::map<std::string, SpyState> spies;
    return spies;
}

std::string AsText(const RValue& v) {
    if (KIND_OF(&v) == KIND_STRING) return RValueStringText(&v) ? RValueStringText(&v) : "";
    return tovarin::rt::TextOf(Builtin("string", {static_cast<const ZVRValue&>(v)}));
}

void SpyRoutine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Read before any call below, which names another function.
    const std::string name = g_pFunction && g_pFunction->f_name ? g_pFunction->f_name : "";
    // The reference stays good through the calls below, since a std::map doesn't move its entries
    // when others are added.
    SpyState& spy = Spies()[name];
    std::string call;
    // Arguments "a" and "b" give "a,b"; a call without arguments still adds an empty text, so the
    // number of entries equals the number of calls.
    for (int i = 0; i < argc; ++i) call += (i ? "," : "") + AsText(args[i]);
    spy.calls.push_back(call);
    if (name.rfind("draw_", 0) == 0) {
        DrawState state;
        state.colour = tovarin::rt::Number(Builtin("draw_get_colour"));
        state.font = tovarin::rt::Number(Builtin("draw_get_font"), -1);
        state.halign = tovarin::rt::Number(Builtin("draw_get_halign"));
        state.valign = tovarin::rt::Number(Builtin("draw_get_valign"));
        spy.states.push_back(state);
    }
    // Runs last, so the recorded state is the one the call came in with. Without passThrough the
    // result stays as the caller set it up.
    if (spy.passThrough && spy.original) spy.original(result, self, other, argc, args);
}

}  // namespace

ZVRValue Builtin(const char* name, const std::vector<ZVRValue>& args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    // The callee takes pointers to non-const values, so it gets copies. All are made before any
    // address is taken, as a growing vector would move them.
    std::vector<ZVRValue> copies(args);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id,
                             pointers.empty() ? nullptr : pointers.data());
    return result;
}

ZVRValue Script(tovarin::rt::ScriptFn script, const std::vector<ZVRValue>& args) {
    std::vector<ZVRValue> copies(args);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    script(nullptr, nullptr, result, int(pointers.size()), pointers.empty() ? nullptr : pointers.data());
    return result;
}

BuiltinSpy::BuiltinSpy(const char* name, bool passThrough) : m_name(name) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    const char* found = nullptr;
    void* routine = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(id, &found, &routine, &argc);
    m_original = routine;
    // Filed before the swap, so the first recorded call already finds its routine and flag.
    Spies()[m_name] = SpyState{{}, {}, reinterpret_cast<BuiltinFn>(routine), passThrough};
    Function_Replace(name, SpyRoutine);
}

BuiltinSpy::~BuiltinSpy() {
    Function_Replace(m_name.c_str(), reinterpret_cast<BuiltinFn>(m_original));
    Spies().erase(m_name);
}

const std::vector<std::string>& BuiltinSpy::Calls() const { return Spies()[m_name].calls; }

const std::vector<DrawState>& BuiltinSpy::States() const { return Spies()[m_name].states; }

}  // namespace apptest
