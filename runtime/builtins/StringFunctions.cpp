// The string family's formatting: `@@string@@`, its placeholder expansion and
// the text of a value for compiled code.
#include "runtime/builtins/StringFunctions.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// "{0}", "{1}", ...: grown to the largest number of values seen, never shrunk.
std::vector<std::string>& PlaceholderCache() {
    static std::vector<std::string> cache;
    return cache;
}

void EnsurePlaceholders(size_t n) {
    std::vector<std::string>& cache = PlaceholderCache();
    while (cache.size() < n) cache.push_back("{" + std::to_string(cache.size()) + "}");
}

// The value's text as the value printers write it, in a buffer that starts
// at `capacity` bytes and grows.
std::string ValueText(const RValue* v, int capacity) {
    ValueTextBuffer text(capacity);
    text.Append(v);
    return std::string(text.Text(), text.Length());
}

void StringFormatted(RValue& result, int argc, RValue* args, bool braceEscapes) {
    if (argc < 1 || !args) return;
    if (KIND_OF(&args[0]) != KIND_STRING) {
        const std::string text = ValueText(&args[0], 256);
        FREE_RValue(&result);
        ZVCreateString(&result, text.c_str());
        return;
    }
    if (argc == 1) {
        COPY_RValue(&result, &args[0]);
        return;
    }
    std::vector<const char*> texts;
    texts.reserve(size_t(argc - 1));
    for (int i = 1; i < argc; ++i) texts.push_back(ZVGetString(args, i));
    const std::string out = StringExpandPlaceholders(RValueStringText(&args[0]), texts, braceEscapes);
    FREE_RValue(&result);
    ZVCreateString(&result, out.c_str());
}

}  // namespace

std::string StringExpandPlaceholders(const char* format, const std::vector<const char*>& texts, bool braceEscapes) {
    if (!format) return std::string();
    if (texts.empty()) return std::string(format);
    EnsurePlaceholders(texts.size());
    const std::vector<std::string>& placeholders = PlaceholderCache();
    std::string out;
    const char* p = format;
    while (*p) {
        if (*p == '{' || *p == '}') {
            bool matched = false;
            for (size_t i = 0; i < texts.size(); ++i) {
                const std::string& ph = placeholders[i];
                if (std::strncmp(p, ph.c_str(), ph.size()) == 0) {
                    out += texts[i] ? texts[i] : "";
                    p += ph.size();
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
            if (braceEscapes && p[1] == p[0]) {
                out += *p;
                p += 2;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

void F_StringInternal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    StringFormatted(result, argc, args, false);
}

const char* ZVKTL_string(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_STRING) return RValueStringText(&value);
    const std::string text = ValueText(&value, 16);
    char* block = static_cast<char*>(ZVAlloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}
