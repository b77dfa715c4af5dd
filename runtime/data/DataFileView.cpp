// The view of the loaded game data file a chunk loader reads through.
#include "runtime/data/DataFileView.h"

#include "runtime/core/code/CodeSources.h"

DataFileView DataFileView::OfChunk(uint8_t* data, uint32_t length, uint8_t* base) {
    const bool inFile = base == g_pWADBaseAddress && g_pWADEndAddress && data >= base && data <= g_pWADEndAddress;
    const size_t size = inFile ? size_t(g_pWADEndAddress - base) : size_t(data + length - base);
    return DataFileView(base, size);
}
