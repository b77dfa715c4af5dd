// One run of the PVR texture reader over arbitrary bytes.
#include "tools/fuzz/pvr/FuzzPVR.h"

#include <vector>

#include "runtime/graphics/view/OpenGLUtility.h"

size_t FuzzPVROnce(const uint8_t* data, size_t size) {
    // A copy of exactly the given length, so reading past it is caught.
    std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!DecodePVRFile(file.empty() ? nullptr : file.data(), file.size(), &w, &h, rgba)) return 0;
    if (rgba.size() != size_t(w) * size_t(h) * 4) __builtin_trap();
    return size_t(w) * size_t(h);
}
