// libFuzzer entry for the rollback state reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/rollback_state/FuzzRollbackState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (FuzzRollbackStateSetUp(), true);
    (void)ready;
    FuzzRollbackStateOnce(data, size);
    return 0;
}
