// The byte forms of the debugger link: a reply writer over a growable buffer
// and a request reader over one received packet. Everything is little-endian;
// a debugger string is a u32 count that includes the NUL, then the bytes.
//
// Invariants: the reader never reads past the packet it was given; once a
// read would run past the end (a count, a string or a field), the reader is
// failed, every later read yields zero or an empty text, and the packet is
// dropped by its caller. The writer's patches only touch bytes it wrote.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/data/Buffer.h"

// The magic word that starts every debugger packet and reply.
inline constexpr uint32_t kDbgMagic = 0xBE11C0DE;
// Bytes of a request's header the commands skip (magic, 44, size, command).
inline constexpr int kDbgRequestHeaderWords = 4;
// Initial size of a reply buffer.
inline constexpr int kDbgReplyInitialSize = 131072;
// How a null text goes over the link.
inline constexpr const char* kDbgNullText = "<null>";

class DbgWriter {
public:
    explicit DbgWriter(IBuffer& buffer) : m_buffer(buffer) {}
    void U8(uint8_t v) { Raw(&v, 1); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void S32(int32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    // A debugger string; null goes as "<null>".
    void Str(const char* text);
    void Raw(const void* data, int size);
    // Where the next byte goes.
    int Position() const { return m_buffer.Position(); }
    // Overwrites a u32 written earlier at `at`.
    void PatchU32(int at, uint32_t v);
    IBuffer& Buffer() { return m_buffer; }
    // Drops what was written from `at` on (a record that turned out absent).
    void Truncate(int at);

private:
    IBuffer& m_buffer;
};

class DbgReader {
public:
    DbgReader(const uint8_t* data, int size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    uint32_t U32();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    double F64();
    // A debugger string: at most the bytes left; a count past the end fails
    // the reader. The text stops at its first NUL.
    std::string Str();
    // `n` raw bytes, or null (and failed) when fewer are left.
    const uint8_t* Bytes(uint32_t n);
    void Skip(int n) { (void)Bytes(static_cast<uint32_t>(n < 0 ? 0 : n)); }
    // Whether `count` items of `itemSize` bytes can still be there.
    bool Holds(uint64_t count, uint64_t itemSize) const;
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }
    int Position() const { return m_pos; }
    int Left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    int m_size;
    int m_pos = 0;
    bool m_failed = false;
};
