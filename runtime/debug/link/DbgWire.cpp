#include "runtime/debug/link/DbgWire.h"

#include <cstring>

void DbgWriter::Raw(const void* data, int size) {
    if (size > 0) m_buffer.WriteBytes(static_cast<const uint8_t*>(data), size);
}

void DbgWriter::Str(const char* text) {
    if (!text) text = kDbgNullText;
    const uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
    U32(n);
    Raw(text, static_cast<int>(n));
}

void DbgWriter::PatchU32(int at, uint32_t v) {
    if (at < 0 || at + 4 > m_buffer.UsedSize()) return;
    std::memcpy(m_buffer.Data() + at, &v, 4);
}

const uint8_t* DbgReader::Bytes(uint32_t n) {
    if (m_failed || n > static_cast<uint32_t>(m_size - m_pos)) {
        m_failed = true;
        return nullptr;
    }
    const uint8_t* p = m_data + m_pos;
    m_pos += static_cast<int>(n);
    return p;
}

uint32_t DbgReader::U32() {
    uint32_t v = 0;
    if (const uint8_t* p = Bytes(4)) std::memcpy(&v, p, 4);
    return v;
}

uint64_t DbgReader::U64() {
    uint64_t v = 0;
    if (const uint8_t* p = Bytes(8)) std::memcpy(&v, p, 8);
    return v;
}

double DbgReader::F64() {
    double v = 0;
    if (const uint8_t* p = Bytes(8)) std::memcpy(&v, p, 8);
    return v;
}

std::string DbgReader::Str() {
    const uint32_t n = U32();
    const uint8_t* p = Bytes(n);
    if (!p) return {};
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p),
                       nul ? static_cast<const uint8_t*>(nul) - p : static_cast<ptrdiff_t>(n));
}

bool DbgReader::Holds(uint64_t count, uint64_t itemSize) const {
    return !m_failed && count * itemSize <= static_cast<uint64_t>(m_size - m_pos);
}

void DbgWriter::Truncate(int at) {
    if (at < 0 || at > m_buffer.UsedSize()) return;
    m_buffer.m_UsedSize = at;
    m_buffer.Seek(at);
}
