// Typed fields of the saved game state as the layer and camera records use
// them: writes through the buffer's typed write, and reads that remember damage.
#pragma once

#include <cstdint>

#include "runtime/core/RValue.h"
#include "runtime/data/Buffer.h"

namespace saved {

inline void PutS32(IBuffer* b, int32_t x) {
    RValue v{};
    v.kind = KIND_INT32;
    v.v32 = x;
    b->Write(eBuffer_S32, &v);
}

inline void PutU32(IBuffer* b, uint32_t x) {
    RValue v{};
    v.kind = KIND_INT64;
    v.v64 = int64_t(x);
    b->Write(eBuffer_U32, &v);
}

inline void PutF32(IBuffer* b, float x) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = double(x);
    b->Write(eBuffer_F32, &v);
}

inline void PutBool(IBuffer* b, bool x) { PutS32(b, x ? 1 : 0); }

// A script or effect value as its saved integer: -1 for a method, a struct,
// undefined or anything else that is not a plain number or reference.
inline int32_t ScriptWord(const RValue* v) {
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_REF:
        case KIND_PTR:
            return INT32_RValue(v);
        default:
            return -1;
    }
}

// Reads fields in order; after the first read past the end every later read
// gives 0 and ok() stays false.
class Reader {
public:
    explicit Reader(IBuffer* buffer) : m_buffer(buffer) {}
    ~Reader() { FREE_RValue(&m_value); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return m_ok; }
    int Remaining() const { return m_buffer->Remaining(); }

    int32_t S32() { return Read(eBuffer_S32) ? m_value.v32 : 0; }
    uint32_t U32() { return Read(eBuffer_U32) ? uint32_t(m_value.v64) : 0u; }
    float F32() { return Read(eBuffer_F32) ? float(m_value.val) : 0.0f; }
    bool Bool() { return S32() != 0; }
    // A new memory-manager text the caller frees, or null after damage.
    char* Text() {
        if (!m_ok) return nullptr;
        char* text = m_buffer->ReadString();
        if (!text) m_ok = false;
        return text;
    }
    // True when `count` records of at least `bytes` each can still follow.
    bool Fits(int64_t count, int64_t bytes) {
        if (count < 0 || (count > 0 && bytes > 0 && count > int64_t(Remaining()) / bytes)) m_ok = false;
        return m_ok;
    }

private:
    bool Read(eBuffer_Type type) {
        if (!m_ok) return false;
        if (m_buffer->Read(type, &m_value) != 0) m_ok = false;
        return m_ok;
    }
    IBuffer* m_buffer;
    RValue m_value{};
    bool m_ok = true;
};

}  // namespace saved
