// Typed fields of the saved game state: writers and checked readers over a
// byte buffer, and the clean-up of values read back from a save.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"

namespace saved {

void PutS32(IBuffer* buffer, int64_t value);
// Doubles go through the buffer's own conversion (truncation toward zero).
void PutS32f(IBuffer* buffer, double value);
void PutU32(IBuffer* buffer, uint32_t value);
void PutF32(IBuffer* buffer, double value);
void PutF64(IBuffer* buffer, double value);
inline void PutBool(IBuffer* buffer, bool value) { PutS32(buffer, value ? 1 : 0); }
// A zero-terminated text; null is written as an empty text.
void PutText(IBuffer* buffer, const char* text);

// Each reader is false once the buffer ends before the field.
bool GetS32(IBuffer* buffer, int32_t& out);
bool GetU32(IBuffer* buffer, uint32_t& out);
bool GetF32(IBuffer* buffer, float& out);
bool GetF64(IBuffer* buffer, double& out);
// A new text block (free with ZVStrFree), or null when no terminated text is left.
char* GetText(IBuffer* buffer);
// A count that the remaining bytes can hold when every entry takes at least
// `minBytes`; false for a negative count or one the buffer cannot hold.
bool GetCount(IBuffer* buffer, int minBytes, int32_t& out);

// A saved value carries payloads only for numbers, texts, arrays and plain
// integers; any other kind read back (an object, an accessor, a damaged kind
// word) has no object behind it and becomes undefined, in nested arrays too.
void SanitiseLoadedValue(RValue* value);

// A script or effect value as its saved integer: -1 for a method, a struct,
// undefined or anything else that is not a plain number or reference.
int32_t ScriptWord(const RValue* value);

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
