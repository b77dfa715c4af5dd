// libFuzzer entry for the service's merge of a shared course file.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/course_merge/FuzzCourseMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCourseMergeOnce(data, size);
    return 0;
}
