// libFuzzer entry for the controller mapping readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/gamepad/FuzzGamepad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzGamepadOnce(data, size);
    return 0;
}
