// The file area of the built-in tests that read and write files: the
// throw-away save area and bundle, the built-ins' calling set-up on top of it
// (the main thread, no error window, a fresh variable table), and a call that
// keeps the error a built-in raises.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/runtime/data/files/FileArea.h"
#include "tests/support/core/ScriptCallState.h"

inline RValue Str(const std::string& text) { return Str(text.c_str()); }

class BuiltinFileArea : public FileArea {
protected:
    void SetUp() override {
        FileArea::SetUp();
        StartScriptCallState();
    }
    void TearDown() override {
        StopScriptCallState();
        FileArea::TearDown();
    }

    // Runs a built-in and frees the arguments: the result (the caller frees
    // it); the text of an error it raised in *error.
    static RValue Run(BuiltinFn fn, std::vector<RValue> args, std::string* error = nullptr) {
        RValue result = Undef();
        try {
            fn(result, nullptr, nullptr, int(args.size()), args.data());
        } catch (const ZVKTLException& e) {
            if (error) *error = e.message();
        }
        for (RValue& v : args) FREE_RValue(&v);
        return result;
    }
    // Runs a built-in: "!" and the error's text when it raised, else its
    // result as text: a string's own, "undefined", or the number as
    // `number` writes it.
    static std::string RunToText(BuiltinFn fn, std::vector<RValue> args, std::string (*number)(double)) {
        std::string error;
        RValue result = Run(fn, std::move(args), &error);
        const std::string out = !error.empty()                       ? "!" + error
                                : KIND_OF(&result) == KIND_STRING    ? RValueStringText(&result)
                                : KIND_OF(&result) == KIND_UNDEFINED ? "undefined"
                                                                     : number(result.val);
        FREE_RValue(&result);
        return out;
    }
};
