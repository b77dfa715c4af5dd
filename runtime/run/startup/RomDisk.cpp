// The RomDisk: an indexed area of images; this program's own is embedded.
#include "runtime/run/startup/RomDisk.h"

#include <cstring>

// Looks up images in one block of memory that opens with an entry count, followed by a four-byte
// size and a four-byte offset per entry. Init must set the base first; until then the count is 0
// and lookups find nothing.
const uint8_t* RomDisk::ms_pRomDiskBase = nullptr;
int32_t RomDisk::ms_nRomDiskSize = 0;

namespace {

int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t EntryCount() { return RomDisk::ms_pRomDiskBase ? ReadI32(RomDisk::ms_pRomDiskBase) : 0; }

}  // namespace

const uint8_t* RomDisk_BuiltInArea() { return g_RomDiskBuiltInArea; }

void RomDisk::Init(const uint8_t* area) {
    ms_pRomDiskBase = area;
    ms_nRomDiskSize = 0;
    const int32_t n = EntryCount();
    for (int32_t i = 0; i < n; ++i) ms_nRomDiskSize += ReadI32(area + 4 + 8 * i);
}

const uint8_t* RomDisk::Load(int index) {
    if (index < 0 || index >= EntryCount()) return nullptr;
    // For index 2 the size is at byte 20 and the offset at byte 24, counted from the area's start.
    return ms_pRomDiskBase + ReadI32(ms_pRomDiskBase + 4 + 8 * index + 4);
}

int32_t RomDisk::Size(int index) {
    if (index < 0 || index >= EntryCount()) return 0;
    return ReadI32(ms_pRomDiskBase + 4 + 8 * index);
}

bool RomDisk::MemoryInRomDisk(const void* p) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    return ms_pRomDiskBase && q >= ms_pRomDiskBase && q < ms_pRomDiskBase + ms_nRomDiskSize;
}
