// VMExec: one execution of bytecode (its frame, stack and position), and the
// execution currently running; error reports read its code block and line.
//
// Invariant: while an execution runs, the tags (pTags, one byte per 4-byte
// word of the stack memory) of the words from the stack pointer to the end of
// the stack memory say which elements there hold something to release (see
// VMInternal.h); an execution without tags releases nothing it abandons.
#pragma once

#include <cstdint>

struct RValue;
class ZVObjectBase;
class CCode;
class VMBuffer;

struct VMExec {
    VMExec* pCallee = nullptr;
    VMExec* pCaller = nullptr;
    uint8_t* pStack = nullptr;
    int32_t localsBorrowed = 0;
    ZVObjectBase* pLocals = nullptr;
    ZVObjectBase* pSelf = nullptr;
    ZVObjectBase* pOther = nullptr;
    CCode* pCCode = nullptr;
    RValue* pArgs = nullptr;
    int32_t argumentCount = 0;
    uint8_t* pCode = nullptr;
    uint8_t* pBP = nullptr;
    VMBuffer* pBuffer = nullptr;
    int32_t frameWord = 0;
    const char* pName = nullptr;
    VMBuffer* pDebugInfo = nullptr;
    const char* pScript = nullptr;  // the source text
    int32_t stackSize = 0;
    int32_t offs = 0;
    int32_t instructionNumber = 0;
    int32_t retCount = 0;
    int32_t bufferSize = 0;
    int32_t prevoffs = 0;  // offset of the instruction being executed
    void** pHandlers = nullptr;
    int32_t* pIndices = nullptr;
    // The layout tags of the value stack, or null; tagsOwned when they were
    // allocated apart from the stack memory (and go with the execution).
    uint8_t* pTags = nullptr;
    bool tagsOwned = false;
    // A suppressed error stopped the execution: its frames are abandoned.
    bool stopped = false;
    // Bytes from the stack pointer to the end of the stack memory before the
    // instruction being executed (stable when the stack moves).
    int32_t spDepth = 0;
};

// The running interpreter frame, or null.
extern VMExec* g_pCurrentExec;
