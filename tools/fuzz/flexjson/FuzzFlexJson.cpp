// One run of the flex panels' JSON form over arbitrary text, through the
// built-ins a script calls: made, laid out, read back and made again.
#include "tools/fuzz/flexjson/FuzzFlexJson.h"

#include <string>
#include <vector>

#include "runtime/builtins/layers/FlexPanelFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/KTYoga.h"

namespace {

RValue Undefined() {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    return v;
}

RValue Real(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

// Runs a registered built-in by name; the arguments are released. Raises
// what the built-in raises.
RValue Run(const char* name, std::vector<RValue> args) {
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) __builtin_trap();
    RValue result = Undefined();
    RFunction* saved = g_pFunction;
    g_pFunction = &the_functions[id];
    try {
        the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
    } catch (...) {
        g_pFunction = saved;
        FREE_RValue(&result);
        for (RValue& a : args) FREE_RValue(&a);
        throw;
    }
    g_pFunction = saved;
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

// A node made from the value, or an undefined value when it was refused.
RValue Make(RValue description) {
    try {
        return Run("flexpanel_create_node", {description});
    } catch (const ZVKTLException&) {
        return Undefined();
    }
}

void Delete(RValue& node) {
    if (KIND_OF(&node) == KIND_UNDEFINED) return;
    RValue copy{};
    COPY_RValue(&copy, &node);
    try {
        Run("flexpanel_delete_node", {copy, Real(1)});  // with its children
    } catch (const ZVKTLException&) {
    }
    FREE_RValue(&node);
}

}  // namespace

void FuzzFlexJsonSetUp() {
    InitYogaFunctions();
    FlexPanelFunctions_Link();
}

int FuzzFlexJsonOnce(const uint8_t* data, size_t size) {
    RValue text = Undefined();
    ZVCreateString(&text, std::string(reinterpret_cast<const char*>(data), size).c_str());
    RValue node = Make(text);
    if (KIND_OF(&node) == KIND_UNDEFINED) {
        FLEXPANEL_Reset();
        return 0;
    }
    RValue again = Undefined();
    try {
        RValue copy{};
        COPY_RValue(&copy, &node);
        RValue laidOut = Run("flexpanel_calculate_layout", {copy, Real(640), Real(480), Real(0)});
        FREE_RValue(&laidOut);
        COPY_RValue(&copy, &node);
        RValue description = Run("flexpanel_node_get_struct", {copy});
        // The description of a node that was made is always accepted back.
        again = Make(description);
        if (KIND_OF(&again) == KIND_UNDEFINED) __builtin_trap();
    } catch (const ZVKTLException&) {
        __builtin_trap();
    }
    Delete(again);
    Delete(node);
    FLEXPANEL_Reset();
    return 1;
}
