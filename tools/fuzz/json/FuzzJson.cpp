// One run of both JSON decoders over arbitrary bytes: the map decoder's
// result must encode to text that decodes again, and the value decoder must
// succeed or report a reason.
#include "tools/fuzz/json/FuzzJson.h"

#include <json-c/json.h>

#include <string>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

void FuzzJsonOnce(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    RValue arg{};
    arg.kind = KIND_UNDEFINED;
    ZVCreateString(&arg, text.c_str());
    RValue map{};
    map.kind = KIND_UNDEFINED;
    F_JsonDecode(map, nullptr, nullptr, 1, &arg);
    FREE_RValue(&arg);

    RValue index{};
    index.kind = KIND_NUMBER;
    index.val = double(int32_t(uint32_t(map.v64)));
    RValue encoded{};
    encoded.kind = KIND_UNDEFINED;
    F_JsonEncode(encoded, nullptr, nullptr, 1, &index);
    const char* again = RValueStringText(&encoded);
    if (!again || JSONToDSMap(again, -1) < 0) __builtin_trap();
    FREE_RValue(&encoded);

    RValue value{};
    value.kind = KIND_UNDEFINED;
    if (!JsonParse(&value, text.c_str()) && !g_pJsonParseError) __builtin_trap();
    FREE_RValue(&value);
    FreeAllDataStructures();
}
