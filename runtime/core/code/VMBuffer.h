// VMBuffer: a block of bytecode (or of a code block's line table) with the
// dispatch tables the interpreter makes for it on first execution.
#pragma once

#include <cstdint>

class VMBuffer {
public:
    // A buffer over `size` bytes at `code`; with `owned` the block is freed
    // with the buffer (code inside the loaded game data file is not).
    VMBuffer(int32_t size, uint8_t* code, bool owned = false) : m_size(size), m_pBuffer(code), m_owned(owned) {}
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t m_size;
    uint8_t* m_pBuffer;
    void** m_pConvertedBuffer = nullptr;  // handler table, made on first execution
    int32_t* m_pJumpBuffer = nullptr;     // instruction number per code word
    bool m_owned;
};
