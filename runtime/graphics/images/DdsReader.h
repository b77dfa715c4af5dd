// DDS files: only the header is interpreted; the compressed blocks after it
// are handed on as they are, in a memory-manager block (FreeDDSFile releases it).
#pragma once

#include <cstdint>

// True when the header is one the back end can use (see the format codes:
// 5 for "DXT5", 16 for "DX10" with DXGI format 98, 17 for code 0xFFFFFFFF,
// whose two reserved words go to the optional outputs). Data shorter than
// the header it needs is refused.
bool ReadDDSFileHeader(const void* data, int length, int* width, int* height, int* mipCount, int* format, bool flag,
                       uint32_t* reserved1 = nullptr, uint32_t* reserved2 = nullptr);
// A new block with the bytes after the header (148 bytes for "DX10", else
// 128); null when the data holds nothing after it. Width and height are untouched.
uint8_t* ReadDDSFile(const void* data, int length, int* width, int* height, bool flag);
// The length of the block ReadDDSFile gives for this data, 0 when none.
int DDSPayloadLength(const void* data, int length);
void FreeDDSFile(void* pixels);
