// libFuzzer entry for the rollback state reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/rollback_state/FuzzRollbackState.h"
#include "tools/fuzz/support/FuzzCollector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (FuzzRollbackStateSetUp(), FuzzCollector_Start(), true);
    (void)ready;
    FuzzRollbackStateOnce(data, size);
    // Read structs, curves and the structs of raised errors belong to the collector.
    FuzzCollector_Collect();
    return 0;
}
