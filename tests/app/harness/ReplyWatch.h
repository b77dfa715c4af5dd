// The reply texts the application's HTTP events read, kept while the watch
// lives: every "result" read from async_load through ds_map_find_value, in
// the order read. For runs whose requests go out ("http": "live"), where
// the harness records no reply of its own.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "tests/app/core/scripts/ScriptCalls.h"

namespace apptest {

class ReplyWatch {
public:
    ReplyWatch() {
        Original() = apptest::BuiltinRoutine("ds_map_find_value");
        Replies().clear();
        Function_Replace("ds_map_find_value", Record);
    }
    ~ReplyWatch() { Function_Replace("ds_map_find_value", Original()); }
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    // Every reply read so far, in the order read.
    const std::vector<std::string>& Seen() const { return Replies(); }
    // The first reply read so far that begins with `prefix`, "" when none.
    std::string First(const std::string& prefix) const {
        for (const std::string& r : Replies())
            if (r.rfind(prefix, 0) == 0) return r;
        return "";
    }

private:
    static BuiltinFn& Original() {
        static BuiltinFn original = nullptr;
        return original;
    }
    static std::vector<std::string>& Replies() {
        static std::vector<std::string> replies;
        return replies;
    }
    static void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
        Original()(result, self, other, argc, args);
        if (argc < 2 || KIND_OF(&args[1]) != KIND_STRING || KIND_OF(&result) != KIND_STRING) return;
        const char* key = RValueStringText(&args[1]);
        const char* text = RValueStringText(&result);
        if (key && text && std::string(key) == "result") Replies().push_back(text);
    }
};

}  // namespace apptest
