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

    // Makes the dispatch tables on first use, or borrows those of the buffer
    // that first converted code at the same address. False when the code is
    // damaged (an operand or a jump target outside the code): such a buffer
    // gets no tables and must not run.
    bool convertBuffer();
    // Releases the tables when this buffer made them, and forgets its entry
    // in the conversion map; a buffer that borrowed them releases nothing.
    void freeBuffer();

    int32_t m_size;
    uint8_t* m_pBuffer;
    void** m_pConvertedBuffer = nullptr;  // handler table, made on first execution
    int32_t* m_pJumpBuffer = nullptr;     // instruction number per code word
    bool m_owned;
};
