// The reply texts the application's HTTP events read, kept while the watch
// lives: every "result" read from async_load through ds_map_find_value, in
// the order read. For runs whose requests go out ("http": "live"), where
// the harness records no reply of its own.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"

namespace apptest {

class ReplyWatch {
public:
    ReplyWatch() {
        int id = -1;
        Code_Function_Find("ds_map_find_value", &id);
        const char* name = nullptr;
        void* routine = nullptr;
        int argc = 0;
        Code_Function_GET_the_function(id, &name, &routine, &argc);
        Original() = reinterpret_cast<BuiltinFn>(routine);
        Seen().clear();
        Function_Replace("ds_map_find_value", Record);
    }
    ~ReplyWatch() { Function_Replace("ds_map_find_value", Original()); }
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    // The first reply read so far that begins with `prefix`, "" when none.
    std::string First(const std::string& prefix) const {
        for (const std::string& r : Seen())
            if (r.rfind(prefix, 0) == 0) return r;
        return "";
    }

private:
    static BuiltinFn& Original() {
        static BuiltinFn original = nullptr;
        return original;
    }
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    static void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
        Original()(result, self, other, argc, args);
        if (argc < 2 || KIND_OF(&args[1]) != KIND_STRING || KIND_OF(&result) != KIND_STRING) return;
        const char* key = RValueStringText(&args[1]);
        const char* text = RValueStringText(&result);
        if (key && text && std::string(key) == "result") Seen().push_back(text);
    }
};

}  // namespace apptest
