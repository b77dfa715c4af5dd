// The memory stream. Every read stays within the bytes held and every write
// within the block it has grown, whatever lengths the data itself claims.
#include "runtime/data/Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/LoadSave.h"

namespace {

// Keeps a block of bytes with a size and a position that reading, writing, copying and compression
// all share. Writes make room through Grow and reads are bounded by Available, and both advance
// the position, so a stream just filled must be set back to 0 before it is read. Integers are
// stored low byte first, and texts and nested streams follow a 32-bit length. The zlib functions
// pump 16 KiB pieces from one stream's position into another. A stream frees its block unless the
// block is marked as borrowed.
constexpr int kChunk = 16384;
const char kHexDigits[] = "0123456789ABCDEF";

// zlib's allocation through the memory manager for both directions.
voidpf ZAlloc(voidpf opaque, uInt items, uInt size) { return MyZAlloc(opaque, items, size); }
void ZFree(voidpf opaque, voidpf block) { MyZFree(opaque, block); }

}  // namespace

void* MyZAlloc(void*, unsigned items, unsigned size) {
    // The factors are widened before multiplying, so with a 64-bit size_t 65536 items of 65536
    // bytes do not wrap to 0.
    const size_t n = size_t(items) * size_t(size);
    return n ? MemoryManager::Alloc(n, __FILE__, __LINE__, true) : nullptr;
}

void MyZFree(void*, void* block) { MemoryManager::Free(block); }

// Only the low four bits count, so callers may pass a whole byte to get its second digit.
char IntToHex(int n) { return kHexDigits[n & 15]; }

// Letters have bit 0x40 set and digits do not: 'A' (0x41) and 'a' (0x61) both give 1 + 9 = 10,
// while '7' (0x37) gives 7. The character must already have passed isHexdigit, since other
// characters give meaningless values.
int Hex2Int(int character) { return (character & 0x40) ? (character & 15) + 9 : (character & 15); }

bool isHexdigit(int character) {
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F') ||
           (character >= 'a' && character <= 'f');
}

CStream::CStream(int size) {
    if (size > 0) {
        m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, true));
        m_Size = m_pData ? size : 0;
    }
}

CStream::~CStream() { Clear(); }

// A borrowed block is only forgotten, because another stream owns it. The position is left as it
// was.
void CStream::Clear() {
    if (!m_bBorrowed) MemoryManager::Free(m_pData);
    m_pData = nullptr;
    m_Size = 0;
}

// The stream must have been created with new, and no pointer to it may be used afterwards.
void CStream::Free() {
    Clear();
    delete this;
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end; any other origin
// leaves the position alone. The result is not clamped, so it may be negative or past the end.
// Available then reports 0, and Grow refuses a negative position.
int CStream::Seek(int offset, short origin) {
    switch (origin) {
        case 0:
            m_Position = offset;
            break;
        case 1:
            m_Position += offset;
            break;
        case 2:
            m_Position = m_Size + offset;
            break;
        default:
            break;
    }
    return static_cast<int>(m_Position);
}

int64_t CStream::Available() const {
    if (!m_pData || m_Position < 0 || m_Position >= m_Size) return 0;
    return m_Size - m_Position;
}

// Makes room for `n` bytes from the position, and must succeed before anything is stored there.
// m_Size is the room in the block, which can exceed the bytes written so far.
bool CStream::Grow(int64_t n) {
    if (n <= 0 || m_Position < 0) return false;
    if (m_pData && m_Size - m_Position >= n) return true;
    // Doubling keeps many small writes from reallocating each time. A block of 100 with position
    // 90 and 20 more bytes grows to 200; an empty one asked for 8 gets just 8.
    const int64_t wanted = std::max(2 * m_Size, m_Position + n);
    uint8_t* block;
    if (m_bBorrowed) {
        // Someone else's bytes are never reallocated: the stream takes a copy.
        block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(wanted), __FILE__, __LINE__, true));
        if (block && m_pData) std::memcpy(block, m_pData, size_t(m_Size));
        if (block) m_bBorrowed = false;
    } else {
        block = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_pData, size_t(wanted), __FILE__, __LINE__, true));
    }
    // Block and size change only after the allocation succeeded, so on failure the stream still
    // describes its old bytes.
    if (!block) return false;
    m_pData = block;
    m_Size = wanted;
    return true;
}

int CStream::_AllocExtraSpace(int n) { return Grow(n) ? n : 0; }

// Writes all `n` bytes or none, so callers need only compare the result with `n`.
int CStream::Write(const void* memory, int n) {
    if (n <= 0 || !memory || !Grow(n)) return 0;
    std::memcpy(m_pData + m_Position, memory, size_t(n));
    m_Position += n;
    return n;
}

// A request past the end is cut short: with 3 bytes left, asking for 8 copies 3 and returns 3.
int CStream::Read(void* memory, int n) {
    if (!memory || n <= 0) return 0;
    const int64_t m = std::min<int64_t>(Available(), n);
    if (m <= 0) return 0;
    std::memcpy(memory, m_pData + m_Position, size_t(m));
    m_Position += m;
    return static_cast<int>(m);
}

// Takes the pointer as it is, without copying the bytes.
void CStream::LoadFromMemory(void* memory, long long length) {
    m_pData = static_cast<uint8_t*>(memory);
    m_Size = memory && length > 0 ? length : 0;
    m_Position = 0;
}

void CStream::LoadFromFile(const char* name, int skip) {
    Clear();
    if (!name) return;
    uint32_t length = 0;
    uint8_t* file = nullptr;
    // A file in the save area takes precedence over a bundled file of the same name.
    if (LoadSave::SaveFileExists(name))
        file = LoadSave::ReadSaveFile(name, &length);
    else if (LoadSave::BundleFileExists(name))
        file = LoadSave::ReadBundleFile(name, &length);
    if (!file) return;
    // The clamp keeps the copy inside the file: a length of 10 and a skip of 4 leave 6 bytes,
    // while a skip of 10 or more leaves the stream empty.
    const int64_t from = std::clamp<int64_t>(skip, 0, length);
    const int64_t size = int64_t(length) - from;
    if (size > 0) {
        m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
        if (m_pData) {
            std::memcpy(m_pData, file + from, size_t(size));
            m_Size = size;
            m_bBorrowed = false;
        }
    }
    MemoryManager::Free(file);
}

bool CStream::SaveToFile(const char* name) {
    if (!m_pData || !name) return false;
    // The name is a script's or a module's: it is mapped into the save area
    // like every other file name, never opened as a plain path.
    const int64_t length = std::clamp<int64_t>(m_Position, 0, m_Size);
    return LoadSave::WriteFile(name, m_pData, size_t(length));
}

// A count of 0 means the whole source from its first byte, whatever its position. Any other count
// starts at the source's position and is limited to what is left there. `borrow` matters only with
// a nonzero count.
long long CStream::CopyFrom(CStream* source, long long count, bool borrow) {
    if (!source) return 0;
    if (count != 0 && borrow) {
        // Only bytes the source really holds can be borrowed.
        const int64_t m = std::min<int64_t>(source->Available(), count);
        if (!m_bBorrowed) MemoryManager::Free(m_pData);
        m_bBorrowed = true;
        if (m <= 0) {
            m_pData = nullptr;
            m_Size = m_Position = 0;
            return 0;
        }
        // Both streams now point into the same memory, so the source's block must outlive this use
        // of it. The position starts at the end of the borrowed bytes, and a reader must first set
        // it to 0.
        m_pData = source->m_pData + source->m_Position;
        m_Size = m_Position = m;
        source->m_Position += m;
        return m;
    }
    // A borrowed block stays borrowed until a write makes the stream copy it.
    if (count != 0) {
        const int64_t m = std::min<int64_t>(source->Available(), count);
        // Write takes an int length, so larger copies are refused rather than cut.
        if (m <= 0 || m > INT32_MAX) return 0;
        const int written = Write(source->m_pData + source->m_Position, static_cast<int>(m));
        // The source advances only by what was stored, so a failed write leaves it in place.
        source->m_Position += written;
        return written;
    }
    if (!source->m_pData || source->m_Size <= 0 || source->m_Size > INT32_MAX) return 0;
    const int written = Write(source->m_pData, static_cast<int>(source->m_Size));
    source->m_Position = source->m_Size;
    return written;
}

void CStream::WriteLittle(uint64_t value, int width) {
    if (!Grow(width)) return;
    // Shifting instead of copying memory makes the format independent of the machine's byte order:
    // 0x1234 in four bytes is stored as 34 12 00 00.
    for (int i = 0; i < width; ++i) m_pData[m_Position + i] = uint8_t(value >> (8 * i));
    m_Position += width;
}

uint64_t CStream::ReadLittle(int width) {
    // Near the end the missing high bytes count as zero: if only 34 12 is left, a four-byte read
    // gives 0x1234 and moves on by 2. No error is reported, so callers who care must check
    // Available first.
    const int64_t m = std::min<int64_t>(Available(), width);
    uint64_t value = 0;
    for (int64_t i = 0; i < m; ++i) value |= uint64_t(m_pData[m_Position + i]) << (8 * i);
    m_Position += m;
    return value;
}

void CStream::WriteInteger(int value) { WriteLittle(uint32_t(value), 4); }
void CStream::WriteInteger64(long long value) { WriteLittle(uint64_t(value), 8); }

void CStream::WriteReal(double value) {
    uint64_t bits;
    // The bits are copied through memcpy because reading a double through an integer pointer is
    // undefined in C++.
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittle(bits, 8);
}

// A boolean takes four bytes, and ReadBoolean must read the same width to stay in step.
void CStream::WriteBoolean(bool value) { WriteLittle(value ? 1u : 0u, 4); }

void CStream::WriteString(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    const int n = length > size_t(INT32_MAX) ? INT32_MAX : static_cast<int>(length);
    // The length goes first and no terminator is stored, so null and empty texts both become a
    // length of 0.
    WriteInteger(n);
    if (n > 0) Write(text, n);
}

int CStream::ReadInteger() { return static_cast<int32_t>(static_cast<uint32_t>(ReadLittle(4))); }
long long CStream::ReadInteger64() { return static_cast<long long>(ReadLittle(8)); }

double CStream::ReadReal() {
    const uint64_t bits = ReadLittle(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool CStream::ReadBoolean() { return ReadLittle(4) != 0; }

char* CStream::ReadString() {
    // With no bytes left the result is a one-byte block, whereas a stored length of zero or less
    // gives null, so callers must handle null.
    if (Available() <= 0) return static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
    const int32_t length = ReadInteger();
    if (length <= 0) return nullptr;
    // The block never outgrows the bytes present: a longer length only
    // makes the text end early.
    const int64_t m = std::min<int64_t>(Available(), length);
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(m) + 1, __FILE__, __LINE__, true));
    if (!text) return nullptr;
    if (m > 0) std::memcpy(text, m_pData + m_Position, size_t(m));
    m_Position += m;
    return text;
}

void CStream::ReadString(const char*& result) {
    // The pointer is overwritten without being freed, so it must come in as null.
    if (result != nullptr) ZVAssertFailed("Result == NULL", __FILE__, __LINE__);
    result = ReadString();
}

int CStream::ReadLength() { return Available() > 0 ? ReadInteger() : 0; }

CStream* CStream::ReadStream() {
    auto* nested = new CStream(0);
    const int length = ReadLength();
    nested->CopyFrom(this, length, false);
    nested->m_Position = 0;
    return nested;
}

// Stores the compressed length and then the compressed bytes, the layout that ReadCompressedStream
// and SkipCompressedStream rely on. The source is compressed from its start and gets its position
// back. The return value is that position, not the number of bytes written.
int CStream::WriteCompressedStream(CStream* source) {
    if (!source) return 0;
    const int64_t kept = source->m_Position;
    source->m_Position = 0;
    CStream compressed(0);
    ZCompressStream(source, &compressed, Z_DEFAULT_COMPRESSION);
    const int length = compressed.GetPosition();
    WriteInteger(length);
    if (length > 0) Write(compressed.m_pData, length);
    source->m_Position = kept;
    return static_cast<int>(kept);
}

// The compressed bytes are borrowed from this stream rather than copied, which works because
// `packed` ends before this call returns. The caller owns the returned stream, already set to its
// start, and gets null if inflating fails.
CStream* CStream::ReadCompressedStream() {
    const int length = ReadLength();
    CStream packed(0);
    packed.CopyFrom(this, length, true);
    packed.m_Position = 0;
    dbg_csol.Output("ZDecompressStream %d\n", length);
    auto* inflated = new CStream(0);
    if (ZDecompressStream(&packed, inflated) != Z_OK) {
        delete inflated;
        return nullptr;
    }
    dbg_csol.Output("Done ZDecompressStream\n");
    inflated->m_Position = 0;
    return inflated;
}

int CStream::SkipCompressedStream() {
    const int length = ReadLength();
    // Never beyond the bytes held.
    m_Position += std::clamp<int64_t>(length, 0, Available());
    return static_cast<int>(m_Position);
}

void CStream::ConvertToString(const char*& text) const {
    text = nullptr;
    // Only the bytes before the position are converted. Two digits per byte make 0x3F come out as
    // "3F". The caller owns the text, which stays null if there is nothing to convert.
    const int64_t n = std::min(m_Position, m_Size);
    if (n <= 0 || !m_pData) return;
    char* out = static_cast<char*>(MemoryManager::Alloc(size_t(2 * n + 1), __FILE__, __LINE__, false));
    if (!out) return;
    for (int64_t i = 0; i < n; ++i) {
        out[2 * i] = IntToHex(m_pData[i] >> 4);
        out[2 * i + 1] = IntToHex(m_pData[i]);
    }
    out[2 * n] = '\0';
    text = out;
}

// Reads whole pairs of hex digits up to the first pair that is not one, and returns the characters
// used rather than the bytes made: "4AfZ" stores the single byte 0x4A and returns 2. A null or
// empty text returns before the stream's old content is cleared.
int CStream::ConvertFromString(const char* text) {
    if (!text || !*text) return 0;
    int64_t k = 0;
    while (text[k] && text[k + 1] && isHexdigit(text[k]) && isHexdigit(text[k + 1]) && k + 2 <= INT32_MAX) k += 2;
    Clear();
    m_bBorrowed = false;
    m_Position = 0;
    if (k > 0) {
        m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(k / 2), __FILE__, __LINE__, false));
        if (!m_pData) return 0;
        for (int64_t i = 0; i < k / 2; ++i)
            m_pData[i] = uint8_t((Hex2Int(text[2 * i]) << 4) | Hex2Int(text[2 * i + 1]));
        m_Size = k / 2;
    }
    return static_cast<int>(k);
}

// Compresses from the input's current position to its end and appends to the output at its
// position.
int ZCompressStream(CStream* input, CStream* output, int level) {
    z_stream strm{};
    strm.zalloc = ZAlloc;
    strm.zfree = ZFree;
    int ret = deflateInit(&strm, level);
    if (ret != Z_OK) return ret;
    uint8_t out[kChunk];
    const int64_t size = input->GetSize();
    do {
        const int64_t position = input->GetPosition();
        const int64_t left = position < size && input->GetMemory() ? size - position : 0;
        const int take = static_cast<int>(std::min<int64_t>(kChunk, std::max<int64_t>(left, 0)));
        strm.next_in = take > 0 ? input->GetMemory() + position : nullptr;
        strm.avail_in = uInt(take);
        input->SetPosition(static_cast<int>(position + take));
        // The last piece must carry Z_FINISH so that zlib writes its trailer. An input of 40000
        // bytes goes in as 16384, 16384 and 7232, the third with Z_FINISH. An empty input finishes
        // at once and still yields a valid zlib stream.
        const int flush = input->GetPosition() >= size ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is pending, so deflate runs again until it
        // leaves room.
        do {
            strm.next_out = out;
            strm.avail_out = kChunk;
            ret = deflate(&strm, flush);
            if (ret == Z_STREAM_ERROR) ZVAssertFailed("ret != Z_STREAM_ERROR", __FILE__, __LINE__);
            const int produced = kChunk - int(strm.avail_out);
            if (produced > 0 && output->Write(out, produced) != produced) {
                deflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
        if (strm.avail_in != 0) ZVAssertFailed("strm.avail_in == 0", __FILE__, __LINE__);
        if (flush == Z_FINISH) break;
    } while (true);
    if (ret != Z_STREAM_END) ZVAssertFailed("ret == Z_STREAM_END", __FILE__, __LINE__);
    deflateEnd(&strm);
    return Z_OK;
}

int ZDecompressStream(CStream* input, CStream* output) {
    z_stream strm{};
    strm.zalloc = ZAlloc;
    strm.zfree = ZFree;
    int ret = inflateInit(&strm);
    if (ret != Z_OK) return ret;
    uint8_t out[kChunk];
    do {
        const int64_t position = input->GetPosition();
        const int64_t size = input->GetSize();
        const int64_t left = position >= 0 && position < size && input->GetMemory() ? size - position : 0;
        const int take = static_cast<int>(std::min<int64_t>(kChunk, left));
        // Input that runs out before zlib has seen the end of its stream is damaged or cut short.
        // Without this exit the loop would never end.
        if (take <= 0) {
            inflateEnd(&strm);
            return Z_DATA_ERROR;
        }
        strm.next_in = input->GetMemory() + position;
        strm.avail_in = uInt(take);
        input->SetPosition(static_cast<int>(position + take));
        // One input piece can inflate to many output buffers, so each is written out before the
        // next call. When the output fills exactly as the input runs out, the extra call may give
        // Z_BUF_ERROR with no input left, which just leads to the next piece.
        do {
            strm.next_out = out;
            strm.avail_out = kChunk;
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_STREAM_ERROR) ZVAssertFailed("ret != Z_STREAM_ERROR", __FILE__, __LINE__);
            // No preset dictionary is ever supplied, so a stream that asks for one cannot be
            // inflated.
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                inflateEnd(&strm);
                return ret;
            }
            const int produced = kChunk - int(strm.avail_out);
            if (produced > 0 && output->Write(out, produced) != produced) {
                inflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0 && ret != Z_STREAM_END);
        // A Z_BUF_ERROR with input left means no progress is possible.
        if (ret == Z_BUF_ERROR && strm.avail_in != 0) {
            inflateEnd(&strm);
            return Z_DATA_ERROR;
        }
    } while (ret != Z_STREAM_END);
    // Whole pieces are taken from the input, so its position may lie beyond the end of the
    // compressed data.
    inflateEnd(&strm);
    return Z_OK;
}
