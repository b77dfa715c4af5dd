// The byte form shared by the saved game state's writer and reader: the
// reference tags of arrays and objects, the fixed sizes of the state, and a
// little-endian writer that appends to a growing byte buffer.
//
// All numbers are little-endian with no padding; a text is its bytes and a
// NUL, a missing text the single byte 0x04 and a NUL.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/data/Buffer.h"

namespace Rollback {

// The u8 that begins an array or a non-instance object.
enum ReferenceKind : uint8_t {
    REF_FIRST = 0,       // s32 reference id, then the contents
    REF_SEEN = 1,        // s32 reference id of an earlier first occurrence
    REF_OWNER = 2,       // the object whose variables are being written
    REF_NULL_ARRAY = 3,  // the contents of an empty array follow
};

// Header: the u64 frame and the s32 room.
constexpr int kStateHeaderBytes = 12;
// Trailer: 16 u32 words of generator state, its index and its seed.
constexpr int kRandomStateBytes = 72;
// An instance reference in a struct value that is the owner itself.
constexpr int32_t kOwnerInstanceId = -1;
// The kind word written alone for a reference to an instance not saved.
constexpr uint32_t kUnsavedReferenceWord = 5;
// Function indices of scripts start here (below: built-ins).
constexpr int32_t kScriptFunctionBase = 100000;
// The upper word of a run-time instance reference.
constexpr uint64_t kInstanceRefTag = 0x04000001ull;
// Nested arrays and objects deeper than this are refused on reading: a
// state from a peer must not be able to exhaust the stack.
constexpr int kMaxNesting = 1000;

// Appends raw little-endian fields at the buffer's position.
class StateWriter {
public:
    explicit StateWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void U8(uint8_t v) { Raw(&v, 1); }
    void S16(int16_t v) { Raw(&v, 2); }
    void S32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Text(const char* text) {
        if (!text) text = "\x04";
        Raw(text, int(std::strlen(text)) + 1);
    }
    void Raw(const void* bytes, int n) { m_buffer->Write(bytes, 1, n); }
    int Position() const { return m_buffer->Position(); }
    // Overwrites an s32 written earlier at `position`.
    void PatchS32(int position, int32_t v) {
        if (position >= 0 && position + 4 <= m_buffer->Size()) std::memcpy(m_buffer->Data() + position, &v, 4);
    }

private:
    IBuffer* m_buffer;
};

}  // namespace Rollback
