// One run of the buffer's zlib, Base64 and header readers over arbitrary bytes.
#include "tools/fuzz/inflate/FuzzInflate.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/Buffer.h"

int FuzzInflateOnce(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    // A copy of exactly the given length, so reading past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    Buffer_SetDecompressLimit(int64_t(16) << 20);
    int inflated = -1;
    {
        Buffer_Standard source(int(size), eBuffer_Format_Fixed, 1);
        if (size > 0) source.WriteBytes(bytes.data(), int(size));
        int length = 0;
        uint8_t* out = source.Decompress(&length);
        if (out) {
            inflated = length;
            Buffer_Standard plain(out, length, eBuffer_Format_Grow, 1, true);
            plain.m_UsedSize = length;
            int packedLength = 0;
            uint8_t* packed = plain.Compress(0, -1, &packedLength);
            if (length > 0) {
                if (!packed) __builtin_trap();
                Buffer_Standard again(packed, packedLength, eBuffer_Format_Grow, 1, true);
                again.m_UsedSize = packedLength;
                int backLength = 0;
                uint8_t* back = again.Decompress(&backLength);
                if (!back || backLength != length || std::memcmp(back, plain.m_pData, size_t(length)) != 0)
                    __builtin_trap();
                MemoryManager::Free(back);
            } else {
                MemoryManager::Free(packed);
            }
        }
    }
    // The same bytes as Base64 text into a grow buffer and a small wrap buffer.
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    grow.Base64decode(text.c_str(), 0, -1);
    Buffer_Standard wrap(7, eBuffer_Format_Wrap, 1);
    wrap.Base64decode(text.c_str(), size > 0 ? int(bytes[0]) - 128 : 0, -1);
    IBuffer::BufferFileHeader header{};
    IBuffer::GetBufferFileHeaderFromBase64(text.c_str(), &header);
    Buffer_SetDecompressLimit(int64_t(1) << 30);
    return inflated;
}
