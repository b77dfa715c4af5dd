// Byte buffers: a position, a used size, an alignment and a scratch value;
// typed little-endian reads and writes, and the table of buffers by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/values/RValue.h"

enum eBuffer_Type : int {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
    eBuffer_U64 = 12,
    eBuffer_Text = 13,
};

// Buffer formats: fixed size, growing, or a read-only view over memory.
enum eBuffer_Format : int {
    eBuffer_Format_Fixed = 0,
    eBuffer_Format_Grow = 1,
    eBuffer_Format_Wrap = 2,
    eBuffer_Format_Fast = 3,
};

class IBuffer {
public:
    // An empty buffer of the size, format and alignment (at least 1).
    IBuffer(int size, int format, int alignment);
    // A read view over memory the caller keeps alive (format 3).
    IBuffer(const uint8_t* data, int size);
    ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Typed write of the value at the aligned position: 0, -1 for a type
    // outside 1-13, -2 when a fixed buffer has no room (nothing written).
    int Write(eBuffer_Type type, RValue* value);
    // A text as type 11; a null text is written as "\x04".
    int Write(const char* text);
    // Raw bytes at the position (no alignment, no type): 0, or -2 when a
    // fixed buffer has no room (nothing written).
    int WriteBytes(const uint8_t* data, int size);
    // Typed read at the aligned position into the value: 0, -1 for a bad
    // type, -2 when the buffer ends before the field (the value is undefined
    // and the position moves to the end).
    int Read(eBuffer_Type type, RValue* value);
    // A type-11 text in a new memory-manager block the caller frees, or null
    // when no terminated text lies before the end.
    char* ReadString();
    void Seek(int position);

    int Position() const { return m_Position; }
    int UsedSize() const { return m_UsedSize; }
    int Size() const { return static_cast<int>(m_Size); }
    const uint8_t* Data() const { return m_pData; }
    // Bytes left between the position and the used end.
    int Remaining() const { return m_UsedSize - m_Position; }
    // True once a read ran past the end (a damaged or short buffer).
    bool ReadFailed() const { return m_ReadFailed; }

    RValue m_Temp{};     // the scratch value of typed writes and reads
    int m_RefCount = 0;  // pending outside users (a reply still to arrive in it)
    int m_Alignment;
    int m_Format;

private:
    bool Reserve(int position, int bytes);
    int Align(int position) const;
    std::vector<uint8_t> m_Owned;
    uint8_t* m_pData = nullptr;
    size_t m_Size = 0;
    int m_Position = 0;
    int m_UsedSize = 0;
    bool m_ReadOnly = false;
    bool m_ReadFailed = false;
};

// The buffer table: a new buffer's index, the buffer of an index (or null),
// freeing one and freeing all.
int CreateBuffer(int size, int format, int alignment);
IBuffer* GetIBuffer(int index);
void FreeIBuffer(int index);
void FreeAllBuffers();
