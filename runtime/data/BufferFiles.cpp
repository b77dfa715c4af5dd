// What moves a buffer's bytes out of it and back in: files and in-memory
// file images, Base64, the MD5, SHA-1 and CRC-32 digests, surface pixels and
// zlib streams.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/data/LoadSave.h"

namespace {

// Empty until the surface module installs its table, and every entry may be null, so each surface
// method below tests the entries it needs before calling them.
BufferSurfaceHooks g_surfaceHooks;
int (*g_bytesPerPixel)(int format) = nullptr;

// A decompressed stream larger than this is refused, so that a few bytes of
// input cannot claim all memory.
int64_t g_decompressLimit = int64_t(1) << 30;

// Matches the two prefixes at the very start of the name, in lower case. ReadAnyFile gives null
// for such a name without asking the file layer.
bool IsUrl(const char* name) { return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0; }

// The whole file from the save area, else from the bundle; null when neither has it.
uint8_t* ReadAnyFile(const char* name, uint32_t* size) {
    *size = 0;
    // The size is already 0 here, so a caller that gets null also sees a length of 0. A block that
    // does come back belongs to the caller, who must hand it to MemoryManager::Free.
    if (!name || IsUrl(name)) return nullptr;
    if (LoadSave::SaveFileExists(name)) return LoadSave::ReadSaveFile(name, size);
    if (LoadSave::BundleFileExists(name)) return LoadSave::ReadBundleFile(name, size);
    return nullptr;
}

void SetText(RValue* result, const std::string& text) {
    // The old value has to go first, because creating the string overwrites the fields that refer
    // to it.
    FREE_RValue(result);
    ZVCreateString(result, text.c_str());
}

bool HeaderOf(const uint8_t* data, size_t length, IBuffer::BufferFileHeader* header) {
    // The length test comes before any byte is read, so a null, empty or truncated image is turned
    // down without touching memory beyond its end.
    if (!data || length < sizeof(IBuffer::BufferFileHeader) || std::memcmp(data, "BUFF", 4) != 0) return false;
    // The version is put together byte by byte, lowest first, so the result does not depend on the
    // byte order of the machine: 01 00 00 00 gives 1.
    const uint32_t version =
        uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
    if (version != 1) return false;
    // A null header is allowed and turns the call into a plain test. Copying with memcpy also
    // works when data is not aligned for the struct.
    if (header) std::memcpy(header, data, sizeof(IBuffer::BufferFileHeader));
    return true;
}

}  // namespace

void Buffer_SetSurfaceHooks(const BufferSurfaceHooks& hooks) { g_surfaceHooks = hooks; }
const BufferSurfaceHooks& Buffer_SurfaceHooks() { return g_surfaceHooks; }

// With no hooks installed this is false for every number, which makes the four surface copies
// below fail before they call anything.
bool Buffer_SurfaceExists(int surface) { return g_surfaceHooks.exists && g_surfaceHooks.exists(surface); }

// A surface format is a texture format.
int Buffer_BytesPerPixel(int format) { return g_bytesPerPixel ? g_bytesPerPixel(format) : 0; }
void Buffer_SetBytesPerPixelSource(int (*bytesPerPixel)(int format)) { g_bytesPerPixel = bytesPerPixel; }

// Read again by Decompress each time its output room has to grow. Values above INT32_MAX have no
// further effect there, because the lengths it reports are ints.
void Buffer_SetDecompressLimit(int64_t bytes) { g_decompressLimit = bytes; }
int64_t Buffer_GetDecompressLimit() { return g_decompressLimit; }

// ---- ranges ---------------------------------------------------------------------------

void IBuffer::UsedRange(int offset, int size, int& start, int& length) const {
    // An empty buffer leaves with start and length 0, so callers must test the length before they
    // use the start.
    start = 0;
    length = 0;
    if (m_UsedSize <= 0) return;
    int64_t o = std::max(0, offset);
    // An offset past the end is pulled back to the last used byte, and a negative size means all
    // that is left. With 10 used bytes, offset 4 and size 20 give start 4 and length 6, while
    // offset 50 and size -1 give start 9 and length 1.
    if (o >= m_UsedSize) o = m_UsedSize - 1;
    int64_t n = size < 0 ? m_UsedSize : size;
    n = std::min<int64_t>(n, m_UsedSize - o);
    start = int(o);
    length = int(n);
}

// Collects the bytes that MD5, SHA1 and CRC32 work on. Unlike UsedRange it measures against the
// whole allocated size, so bytes never written to count as well. A buffer without size or memory
// gives an empty string.
std::string IBuffer::DigestBytes(int offset, int size) const {
    const int64_t total = m_Size;
    if (total <= 0 || !m_pData) return {};
    int64_t n = size < 0 ? total : size;
    std::string out;
    if (m_Type == eBuffer_Format_Wrap) {
        // The remainder of a negative offset is negative in C++, so the total is added to bring it
        // into range. In a wrap buffer of 4 bytes, offset -1 and size 6 read the positions 3, 0,
        // 1, 2, 3, 0.
        int64_t o = offset % total;
        if (o < 0) o += total;
        out.resize(size_t(n));
        for (int64_t i = 0; i < n; ++i) out[size_t(i)] = char(m_pData[(o + i) % total]);
        return out;
    }
    int64_t o = std::max(0, offset);
    if (o >= total) o = total - 1;
    // Other kinds do not wrap: the range is cut at the end of the memory, so fewer bytes than
    // asked for may be digested.
    n = std::min(n, total - o);
    return std::string(reinterpret_cast<const char*>(m_pData + o), size_t(n));
}

// ---- files ----------------------------------------------------------------------------

bool IBuffer::Save(const char* name, int offset, int size) {
    if (!name) return false;
    int start = 0;
    int length = 0;
    UsedRange(offset, size, start, length);
    static const uint8_t kNothing = 0;
    // With nothing in range the file is still written, with length 0. The static byte gives the
    // file layer a valid pointer even when the buffer has no memory.
    return LoadSave::WriteFile(name, length > 0 ? m_pData + start : &kNothing, size_t(length));
}

bool IBuffer::Load(const char* name, int sourceOffset, int size, int destinationOffset) {
    uint32_t length = 0;
    uint8_t* data = ReadAnyFile(name, &length);
    if (!data) return false;
    // The file length is unsigned 32-bit while the copy takes an int, so it is capped first;
    // otherwise a huge file would turn into a negative length. The file block is only a source and
    // is freed right after the copy.
    LoadFromFileInMemory(data, int(std::min<uint32_t>(length, INT32_MAX)), sourceOffset, size, destinationOffset);
    MemoryManager::Free(data);
    return true;
}

bool IBuffer::SaveToFileInMemory(uint8_t** data, int* length, int offset, int size, bool wrap) {
    if (!data || !length) return false;
    *data = nullptr;
    *length = 0;
    std::string bytes;
    // A wrapped save measures against the whole size and may run round the end several times, as
    // DigestBytes does for wrap buffers. The other branch stays within the used bytes and never
    // repeats any.
    if (wrap) {
        const int64_t total = m_Size;
        const int64_t n = size < 0 ? total : size;
        if (total > 0 && m_pData) {
            int64_t o = offset % total;
            if (o < 0) o += total;
            bytes.resize(size_t(n));
            for (int64_t i = 0; i < n; ++i) bytes[size_t(i)] = char(m_pData[(o + i) % total]);
        }
    } else {
        int start = 0;
        int n = 0;
        UsedRange(offset, size, start, n);
        if (n > 0) bytes.assign(reinterpret_cast<const char*>(m_pData + start), size_t(n));
    }
    // The extra byte keeps the request above zero, so an empty range still succeeds with a real
    // block and a length of 0. The block passes to the caller and comes from MemoryManager, so it
    // must be released there too.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
    if (!block) return false;
    std::memcpy(block, bytes.data(), bytes.size());
    *data = block;
    *length = int(bytes.size());
    return true;
}

bool IBuffer::LoadFromFileInMemory(const uint8_t* data, int length, int sourceOffset, int size, int destinationOffset) {
    if (!data) return false;
    // The buffer's state decides the flags: the first is set for a grow buffer or one that has no
    // size yet, the second for a wrap buffer. Base64decode passes the same flags, so both ways of
    // loading treat a buffer alike.
    CopyMemoryToBuffer(this, data, length, sourceOffset, size, destinationOffset,
                       m_Type == eBuffer_Format_Grow || m_Size == 0, m_Type == eBuffer_Format_Wrap, false);
    return true;
}

bool IBuffer::GetBufferFileHeader(const char* name, BufferFileHeader* header) {
    uint32_t length = 0;
    uint8_t* data = ReadAnyFile(name, &length);
    if (!data) return false;
    const bool ok = HeaderOf(data, length, header);
    MemoryManager::Free(data);
    return ok;
}

bool IBuffer::GetBufferFileHeaderFromBase64(const char* text, BufferFileHeader* header) {
    if (!text) return false;
    // Four characters of Base64 carry three bytes, and the 4 on top covers the rounding: 8
    // characters decode to at most 6 bytes and get room for 10.
    const size_t room = std::strlen(text) * 3 / 4 + 4;
    std::string block(room, '\0');
    const int n =
        base64_decode(text, int(std::min<size_t>(room, INT32_MAX)), reinterpret_cast<uint8_t*>(block.data()), false);
    // A negative count from the decoder becomes 0, which HeaderOf rejects as too short. Converted
    // to size_t directly, it would pass as an enormous length.
    return HeaderOf(reinterpret_cast<const uint8_t*>(block.data()), size_t(std::max(0, n)), header);
}

// ---- Base64 and digests ---------------------------------------------------------------

void IBuffer::Base64encode(RValue* result, int offset, int size) {
    int start = 0;
    int n = 0;
    UsedRange(offset, size, start, n);
    // Every started group of 3 bytes becomes 4 characters, and the rest is room for padding and
    // the terminator. For 5 bytes this gives 12, of which 8 characters and a zero byte are needed.
    std::string text(size_t(n) / 3 * 4 + 8, '\0');
    if (n > 0 && base64_encode(m_pData + start, n, text.data(), int(text.size())))
        text.resize(std::strlen(text.c_str()));
    else
        text.clear();
    SetText(result, text);
}

bool IBuffer::Base64decode(const char* text, int destinationOffset, int size) {
    if (!text) return false;
    const int n = base64_decoded_length(text);
    if (n <= 0) return false;
    std::string block(size_t(n), '\0');
    const int got = base64_decode(text, n, reinterpret_cast<uint8_t*>(block.data()), false);
    if (got > 0)
        CopyMemoryToBuffer(this, reinterpret_cast<const uint8_t*>(block.data()), got, 0, size, destinationOffset,
                           m_Type == eBuffer_Format_Grow || m_Size == 0, m_Type == eBuffer_Format_Wrap, false);
    return true;
}

void IBuffer::MD5(RValue* result, int offset, int size) {
    if (m_Size == 0) return;
    const std::string bytes = DigestBytes(offset, size);
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, bytes.data(), unsigned(bytes.size()));
    MD5Final(&ctx);
    char text[33];
    // Each byte becomes exactly two digits, so 10 is written as 0a. The size of 3 counts the
    // terminator, which the next round overwrites; the last one lands in text[32].
    for (int i = 0; i < 16; ++i) std::snprintf(text + i * 2, 3, "%02x", ctx.digest[i]);
    SetText(result, text);
}

void IBuffer::SHA1(RValue* result, int offset, int size) {
    const std::string bytes = DigestBytes(offset, size);
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, bytes.data(), unsigned(bytes.size()));
    if (!SHA1Result(&ctx)) {
        SetText(result, "");
        return;
    }
    char text[41];
    // The digest is held as five 32-bit words, each printed as eight digits with leading zeros,
    // which makes 40 characters and the terminator.
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 8, 9, "%08x", ctx.Intermediate_Hash[i]);
    SetText(result, text);
}

void IBuffer::CRC32(RValue* result, int offset, int size) {
    const std::string bytes = DigestBytes(offset, size);
    // The result may still hold a string, which has to be released before its kind is changed to a
    // number.
    FREE_RValue(result);
    result->kind = KIND_NUMBER;
    result->val = double(CalcCRC(static_cast<const void*>(bytes.data()), int(bytes.size())));
}

// ---- surfaces -------------------------------------------------------------------------

bool IBuffer::GetSurface(int surface) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    if (!Buffer_SurfaceExists(surface) || !h.width || !h.height || !h.colourFormat || !h.grabRect) return false;
    const int format = h.colourFormat(surface);
    if (format < 0) return false;
    // Multiplied in 64 bits so that a large width cannot overflow before the loop checks the row
    // against INT32_MAX.
    const int64_t row = int64_t(h.width(surface)) * Buffer_BytesPerPixel(format);
    const int rows = h.height(surface);
    uint8_t* pixels = h.grabRect(surface);
    if (!pixels) return false;
    // The pixels go in row by row through WriteArray, whose count is an int, so only a single row
    // has to fit one and not the whole image. A row of 0 bytes, as when no pixel size source is
    // installed, writes nothing.
    for (int y = 0; y < rows && row > 0 && row <= INT32_MAX; ++y)
        WriteArray(eBuffer_U8, pixels + int64_t(y) * row, int(row));
    // The hook hands over a malloc block, so it is released with free and not through
    // MemoryManager.
    std::free(pixels);
    return true;
}

bool IBuffer::GetSurfaceDepth(int surface) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    if (!Buffer_SurfaceExists(surface) || !h.width || !h.height || !h.depthFormat || !h.grabDepth) return false;
    const int format = h.depthFormat(surface);
    if (format < 0) return false;
    const int64_t row = int64_t(h.width(surface)) * Buffer_BytesPerPixel(format);
    const int rows = h.height(surface);
    uint8_t* values = h.grabDepth(surface);
    if (!values) return false;
    // Works like the loop in GetSurface, with the row length taken from the depth format.
    for (int y = 0; y < rows && row > 0 && row <= INT32_MAX; ++y)
        WriteArray(eBuffer_U8, values + int64_t(y) * row, int(row));
    std::free(values);
    return true;
}

bool IBuffer::SetSurface(int surface, int offset) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    if (!Buffer_SurfaceExists(surface) || !h.width || !h.height || !h.colourFormat || !h.setRect) return false;
    const int format = h.colourFormat(surface);
    if (format < 0 || offset < 0) return false;
    const int64_t bytes = int64_t(h.width(surface)) * h.height(surface) * Buffer_BytesPerPixel(format);
    // The hook gets a bare pointer and no length, so the full image must fit behind the offset
    // before the call. A surface of 64 by 64 at 4 bytes takes 16384, so offset 100 needs a size of
    // at least 16484.
    if (int64_t(m_Size) < int64_t(offset) + bytes || !m_pData) return false;
    return h.setRect(surface, m_pData + offset);
}

bool IBuffer::SetSurfaceDepth(int surface, int offset) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    if (!Buffer_SurfaceExists(surface) || !h.width || !h.height || !h.depthFormat || !h.setDepth) return false;
    const int format = h.depthFormat(surface);
    if (format < 0 || offset < 0) return false;
    const int64_t bytes = int64_t(h.width(surface)) * h.height(surface) * Buffer_BytesPerPixel(format);
    if (int64_t(m_Size) < int64_t(offset) + bytes || !m_pData) return false;
    return h.setDepth(surface, m_pData + offset);
}

// ---- zlib -----------------------------------------------------------------------------

uint8_t* IBuffer::Compress(int offset, int size, int* length) {
    if (length) *length = 0;
    int start = 0;
    int n = 0;
    UsedRange(offset, size, start, n);
    if (n <= 0) return nullptr;
    // Leaves room for data that does not shrink: 1000 bytes get 1022. compress reads this as the
    // space available and replaces it with the size it really wrote.
    uLongf room = uLongf(n) + uLongf(n) / 100 + 12;
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(room, __FILE__, __LINE__, false));
    if (!out) return nullptr;
    if (compress(out, &room, m_pData + start, uLong(n)) != Z_OK) {
        MemoryManager::Free(out);
        return nullptr;
    }
    out = static_cast<uint8_t*>(MemoryManager::ReAlloc(out, room, __FILE__, __LINE__, false));
    if (length) *length = int(room);
    return out;
}

uint8_t* IBuffer::Decompress(int* length) {
    if (length) *length = 0;
    if (m_UsedSize <= 0 || !m_pData) return nullptr;
    // Zeroing the stream selects zlib's default allocation functions, and inflateInit needs these
    // fields and the input set before it is called.
    z_stream zs{};
    zs.next_in = m_pData;
    zs.avail_in = uInt(m_UsedSize);
    const int init = inflateInit(&zs);
    if (init != Z_OK) {
        dbg_csol.Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    // Starts at twice the input but no lower than 8192: 1000 bytes of input get 8192 and 10000 get
    // 20000.
    const int64_t step = std::max<int64_t>(8192, int64_t(m_UsedSize) * 2);
    int64_t capacity = step;
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
    if (!out) {
        inflateEnd(&zs);
        return nullptr;
    }
    int64_t produced = 0;
    int answer = Z_OK;
    while (true) {
        if (produced == capacity) {
            const int64_t most = std::min<int64_t>(g_decompressLimit, INT32_MAX);
            if (capacity >= most) {
                answer = Z_MEM_ERROR;
                break;
            }
            // The room doubles: growing by a fixed step copied the output
            // made so far at every step, which for a stream that inflates a
            // thousandfold (a peer's state, a download) took minutes.
            const int64_t wanted = std::min(most, capacity * 2);
            auto* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(out, size_t(wanted), __FILE__, __LINE__, false));
            if (!grown) {
                answer = Z_MEM_ERROR;
                break;
            }
            out = grown;
            capacity = wanted;
        }
        // Set again on every pass, because ReAlloc may have moved the block and an old pointer
        // would then write into freed memory.
        zs.next_out = out + produced;
        zs.avail_out = uInt(capacity - produced);
        answer = inflate(&zs, Z_NO_FLUSH);
        produced = capacity - zs.avail_out;
        // Leaves the loop for the normal end of the stream as well as for errors; the test for
        // Z_STREAM_END after the loop tells them apart.
        if (answer != Z_OK) break;
        // No progress with room left means the input ended before the stream.
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            answer = Z_BUF_ERROR;
            break;
        }
    }
    if (answer != Z_STREAM_END) {
        const char* message = zs.msg ? zs.msg : (answer == Z_MEM_ERROR ? "output too large" : "");
        dbg_csol.Output("inflate failed with error:%d %s\n", answer, message);
        inflateEnd(&zs);
        MemoryManager::Free(out);
        return nullptr;
    }
    inflateEnd(&zs);
    // The doubled room's unused end is given back.
    if (produced < capacity) {
        // At least one byte is kept, so a stream that inflates to nothing still returns a block,
        // with length 0. If shrinking fails, the larger block is still valid and is returned
        // instead.
        void* fitted = MemoryManager::ReAlloc(out, size_t(std::max<int64_t>(produced, 1)), __FILE__, __LINE__, false);
        if (fitted) out = static_cast<uint8_t*>(fitted);
    }
    if (length) *length = int(produced);
    return out;
}
