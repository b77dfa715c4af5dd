// Bounds-checked reading of the game data file in memory: every offset and
// count taken from the file is checked against its length before use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

// A damaged or hostile data file: loading stops with this message.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a float of the file truncates to a 32-bit integer: NaN, the
// infinities and values of 2^31 and more in size have none, and converting
// them is undefined.
inline bool FloatTruncatesToInt32(float v) { return double(v) > -2147483649.0 && double(v) < 2147483648.0; }

// A float of the file truncated toward zero, as the loaders keep some of its
// floats; one that has no 32-bit integer is refused, naming `what`.
inline int32_t TruncatedFloat(float v, const char* what) {
    if (!FloatTruncatesToInt32(v)) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", double(v));
        throw DataFileError(std::string(what) + " " + value + " is not a number between -2147483648 and 2147483647");
    }
    return static_cast<int32_t>(v);
}

class DataFileView {
public:
    DataFileView() = default;
    DataFileView(uint8_t* base, size_t size) : m_base(base), m_size(size) {}
    // The view a loader reads a chunk at `data` (of `length` bytes) through,
    // its offsets counted from `base`, the start of the file: the whole
    // loaded file when the chunk is inside it, else nothing past the chunk.
    static DataFileView OfChunk(uint8_t* data, uint32_t length, uint8_t* base);

    uint8_t* base() const { return m_base; }
    size_t size() const { return m_size; }

    // Throws unless [offset, offset + length) lies inside the file.
    void Require(uint64_t offset, uint64_t length, const char* what) const {
        if (offset > m_size || length > m_size - offset)
            throw DataFileError(std::string(what) + " at offset " + std::to_string(offset) + " (" +
                                std::to_string(length) + " bytes) runs past the end of the file (" +
                                std::to_string(m_size) + " bytes)");
    }
    uint32_t U32(uint64_t offset, const char* what = "word") const {
        Require(offset, 4, what);
        uint32_t v;
        std::memcpy(&v, m_base + offset, 4);
        return v;
    }
    int32_t I32(uint64_t offset, const char* what = "word") const { return static_cast<int32_t>(U32(offset, what)); }
    void PutU32(uint64_t offset, uint32_t v, const char* what = "word") const {
        Require(offset, 4, what);
        std::memcpy(m_base + offset, &v, 4);
    }
    // The address of a zero-terminated text at a file offset: null for 0; the
    // text must end inside the file.
    const char* Text(uint32_t offset, const char* what = "text") const {
        if (offset == 0) return nullptr;
        Require(offset, 1, what);
        const void* end = std::memchr(m_base + offset, 0, m_size - offset);
        if (!end)
            throw DataFileError(std::string(what) + " at offset " + std::to_string(offset) + " is not terminated");
        return reinterpret_cast<const char*>(m_base + offset);
    }
    // The address at a file offset after checking `length` bytes (null for offset 0).
    uint8_t* At(uint32_t offset, uint64_t length, const char* what) const {
        if (offset == 0) return nullptr;
        Require(offset, length, what);
        return m_base + offset;
    }
    uint32_t OffsetOf(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - m_base); }

private:
    uint8_t* m_base = nullptr;
    size_t m_size = 0;
};

// A chunk's data inside the file: word reads are checked against the chunk.
class ChunkView {
public:
    ChunkView(const DataFileView& file, uint32_t offset, uint32_t length)
        : m_file(file), m_offset(offset), m_length(length) {
        file.Require(offset, length, "chunk");
    }
    const DataFileView& file() const { return m_file; }
    uint32_t offset() const { return m_offset; }
    uint32_t length() const { return m_length; }
    uint8_t* data() const { return m_file.base() + m_offset; }
    bool Has(uint64_t byteOffset, uint64_t bytes) const {
        return byteOffset <= m_length && bytes <= m_length - byteOffset;
    }
    void Require(uint64_t byteOffset, uint64_t bytes, const char* what) const {
        if (!Has(byteOffset, bytes))
            throw DataFileError(std::string(what) + " runs past the end of the chunk (" + std::to_string(m_length) +
                                " bytes)");
    }
    uint32_t Word(uint32_t index, const char* what = "word") const {
        Require(uint64_t(index) * 4, 4, what);
        return m_file.U32(uint64_t(m_offset) + uint64_t(index) * 4);
    }
    // A count followed by that many words must fit in the chunk.
    uint32_t Count(uint32_t index, const char* what) const {
        const uint32_t n = Word(index, what);
        Require(uint64_t(index + 1) * 4, uint64_t(n) * 4, what);
        return n;
    }

private:
    const DataFileView& m_file;
    uint32_t m_offset;
    uint32_t m_length;
};
