// Code buffers: the conversion of bytecode into dispatch tables (shared by
// buffers over the same code), the map of converted code addresses, and the
// write buffer code is assembled in.
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/memory/MemoryManager.h"

const int g_paramSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

int ParamSizeOnStack(int type) {
    static constexpr int kSizes[7] = {8, 4, 4, 8, 4, 16, 8};
    return type >= 0 && type <= 6 ? kSizes[type] : 0;
}

const VMHandler g_instructions[32] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoPopNull,
};

namespace {

// ---- the conversion map ---------------------------------------------------------------
//
// Code address to the buffer that converted it: open addressing with
// displacement (an entry further from home takes the place of a nearer one),
// 8 slots at start, doubled past 60 % load, or past 40 % once a probe ran
// longer than 16. Removal shifts the following run back.

struct MapEntry {
    const uint8_t* key;
    VMBuffer* value;
    int32_t hash;  // 0: empty
};

class ConversionMap {
public:
    ConversionMap() { Allocate(8); }
    ~ConversionMap() { std::free(m_entries); }
    ConversionMap(const ConversionMap&) = delete;
    ConversionMap& operator=(const ConversionMap&) = delete;

    static int32_t HashOf(const uint8_t* key) {
        const uint32_t h = uint32_t(reinterpret_cast<uintptr_t>(key) + 1) & 0x7FFFFFFFu;
        return int32_t(h == 0 ? 1 : h);
    }

    VMBuffer* Find(const uint8_t* key) const {
        const int32_t i = Index(key);
        return i < 0 ? nullptr : m_entries[i].value;
    }

    void Insert(const uint8_t* key, VMBuffer* value) {
        if (m_used > int32_t(0.6 * m_size) || (m_longest > 16 && m_used > int32_t(0.4 * m_size))) Grow();
        MapEntry carried{key, value, HashOf(key)};
        int32_t pos = carried.hash & (m_size - 1);
        int32_t dist = 0;
        for (;;) {
            MapEntry& e = m_entries[pos];
            if (e.hash == 0) {
                e = carried;
                ++m_used;
                if (dist > m_longest) m_longest = dist;
                return;
            }
            if (e.hash == carried.hash && e.key == carried.key) {
                e.value = carried.value;
                return;
            }
            const int32_t resident = Distance(e.hash, pos);
            if (resident < dist) {
                std::swap(e, carried);
                if (dist > m_longest) m_longest = dist;
                dist = resident;
            }
            pos = (pos + 1) & (m_size - 1);
            ++dist;
        }
    }

    void Remove(const uint8_t* key) {
        int32_t i = Index(key);
        if (i < 0) return;
        for (;;) {
            const int32_t next = (i + 1) & (m_size - 1);
            MapEntry& n = m_entries[next];
            if (n.hash == 0 || Distance(n.hash, next) == 0) break;
            m_entries[i] = n;
            i = next;
        }
        m_entries[i] = MapEntry{nullptr, nullptr, 0};
        --m_used;
    }

    int32_t Count() const { return m_used; }

private:
    int32_t Distance(int32_t hash, int32_t pos) const { return (pos - (hash & (m_size - 1))) & (m_size - 1); }

    int32_t Index(const uint8_t* key) const {
        const int32_t h = HashOf(key);
        int32_t pos = h & (m_size - 1);
        for (int32_t dist = 0; dist < m_size; ++dist) {
            const MapEntry& e = m_entries[pos];
            if (e.hash == 0 || Distance(e.hash, pos) < dist) return -1;
            if (e.hash == h && e.key == key) return pos;
            pos = (pos + 1) & (m_size - 1);
        }
        return -1;
    }

    void Allocate(int32_t size) {
        m_size = size;
        m_entries = static_cast<MapEntry*>(std::calloc(size_t(size), sizeof(MapEntry)));
        if (!m_entries) std::abort();
        m_used = 0;
        m_longest = 0;
    }

    void Grow() {
        MapEntry* old = m_entries;
        const int32_t oldSize = m_size;
        Allocate(oldSize * 2);
        for (int32_t i = 0; i < oldSize; ++i)
            if (old[i].hash != 0) Insert(old[i].key, old[i].value);
        std::free(old);
    }

    MapEntry* m_entries = nullptr;
    int32_t m_size = 0;
    int32_t m_used = 0;
    int32_t m_longest = 0;
};

ConversionMap& Map() {
    static ConversionMap map;
    return map;
}

// The instruction word at an offset; a debugger breakpoint written over it
// stands for the word it replaced, so the lengths stay right while the
// debugger has breakpoints in memory.
uint32_t ReadWord(const uint8_t* code, int32_t offset) {
    const uint32_t w = VMLoad<uint32_t>(code + offset);
    if (w != VM_BREAKPOINT_WORD) return w;
    const VMBreakpoint* b = VM::GetBreakpoint(const_cast<uint8_t*>(code + offset));
    return b ? b->savedWord : w;
}

bool IsJump(uint32_t word) {
    if (word >= 0xFF000000u) return false;
    const int op = int((word >> 24) & 31);
    if (op == VMO_BRANCH || op == VMO_BRANCHTRUE || op == VMO_BRANCHFALSE || op == VMO_PUSHENV) return true;
    // Leaving a `with` early (type byte 0xF0) jumps nowhere.
    return op == VMO_POPENV && ((word >> 16) & 0xFF) != 0xF0;
}

// Bytes after the word that the instruction's handler reads whether or not
// the word declares an operand: a push takes its value, and the variable
// pushes their slot, from the word after it. Code whose last word is such an
// instruction would have its handler read past the end of the buffer.
int OperandBytesRead(uint32_t word) {
    switch (int((word >> 24) & 31)) {
        case VMO_PUSH: {
            const int type = VMType1(word);
            return type == VMT_VARIABLE || type == VMT_SHORT ? 0 : g_paramSize[type];
        }
        case VMO_PUSHLOCAL:
        case VMO_PUSHGLOBAL:
        case VMO_PUSHBUILTIN:
            return 4;
        default:
            return 0;
    }
}

VMHandler HandlerFor(uint32_t word, const uint8_t* operand) {
    if (word >= 0xFF000000u) return DoPopNull;
    const int op = int((word >> 24) & 31);
    if (op == VMO_POP && (word & 0x40FFFFFFu) == 0x4055FFF9u) return DoPopLocalVariable;
    if (op == VMO_CONV && (word & 0x00FF0F00u) == 0x00520000u) return DoConvIntToVariable;
    if (op == VMO_CALL && VMType1(word) == VMT_INT && (word & 0x40000000u)) {
        const int32_t id = VMLoad<int32_t>(operand);
        if (id >= 0 && id < 100000) return DoCallLibrary;
        if (id >= 100000 && id <= 500000 && id != 499999) return DoCallKTL;
    }
    return g_instructions[op];
}

}  // namespace

int VMConversionMap_Count() { return Map().Count(); }

VMBuffer* VMConversionMap_Find(const uint8_t* code) { return Map().Find(code); }

bool VMBuffer::convertBuffer() {
    if (m_pConvertedBuffer) return true;
    if (VMBuffer* owner = Map().Find(m_pBuffer)) {
        if (!owner->m_pConvertedBuffer) return false;
        m_pConvertedBuffer = owner->m_pConvertedBuffer;
        m_pJumpBuffer = owner->m_pJumpBuffer;
        return true;
    }
    if (m_size < 0 || (m_size & 3) != 0 || (m_size > 0 && !m_pBuffer)) return false;
    // Count the instructions, refusing an operand that runs past the end
    // (the one the word declares, or the one its handler reads anyway).
    int32_t count = 0;
    for (int32_t offs = 0; offs < m_size;) {
        const uint32_t word = ReadWord(m_pBuffer, offs);
        const int len = VMInstructionLength(word);
        if (int64_t(offs) + len > m_size || int64_t(offs) + 4 + OperandBytesRead(word) > m_size) return false;
        offs += len;
        ++count;
    }
    const int32_t words = m_size / 4;
    auto* handlers = static_cast<void**>(MemoryManager::Alloc(size_t(count + 1) * 8, __FILE__, __LINE__, true));
    auto* indices = static_cast<int32_t*>(MemoryManager::Alloc(size_t(words) * 4 + 4, __FILE__, __LINE__, false));
    std::memset(indices, 0xFF, size_t(words) * 4 + 4);
    int32_t n = 0;
    for (int32_t offs = 0; offs < m_size;) {
        const uint32_t word = ReadWord(m_pBuffer, offs);
        indices[offs / 4] = n;
        const bool breakpoint = VMLoad<uint32_t>(m_pBuffer + offs) == VM_BREAKPOINT_WORD;
        handlers[n] = reinterpret_cast<void*>(breakpoint ? DoPopNull : HandlerFor(word, m_pBuffer + offs + 4));
        offs += VMInstructionLength(word);
        ++n;
    }
    // The end of the code is a valid jump target (the frame finishes there).
    indices[words] = count;
    // Every jump must land on an instruction (or the end).
    for (int32_t offs = 0; offs < m_size;) {
        const uint32_t word = ReadWord(m_pBuffer, offs);
        if (IsJump(word)) {
            const int64_t target = int64_t(offs) + 4 * int64_t(VMJumpWords(word));
            if (target < 0 || target > m_size || indices[target / 4] < 0) {
                MemoryManager::Free(handlers);
                MemoryManager::Free(indices);
                return false;
            }
        }
        offs += VMInstructionLength(word);
    }
    m_pConvertedBuffer = handlers;
    m_pJumpBuffer = indices;
    Map().Insert(m_pBuffer, this);
    return true;
}

void VMBuffer::freeBuffer() {
    if (m_pConvertedBuffer && Map().Find(m_pBuffer) == this) {
        MemoryManager::Free(m_pConvertedBuffer);
        MemoryManager::Free(m_pJumpBuffer);
        Map().Remove(m_pBuffer);
    }
    m_pConvertedBuffer = nullptr;
    m_pJumpBuffer = nullptr;
}

// ---- the write buffer ----------------------------------------------------------------------

VMWriteBuffer::VMWriteBuffer(int capacity) : VMBuffer(capacity > 0 ? capacity : 16, nullptr, true) {
    m_pBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_size), __FILE__, __LINE__, true));
    m_pCurrent = m_pBuffer;
}

void VMWriteBuffer::Reserve(int bytes) {
    if (bytes <= 0) return;
    const int64_t used = m_pCurrent - m_pBuffer;
    int64_t capacity = m_size;
    while (capacity - used < bytes) capacity *= 2;
    if (capacity == m_size) return;
    if (capacity > INT32_MAX) std::abort();
    // A buffer that already made tables for its code forgets them: they
    // describe the old block.
    freeBuffer();
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, true));
    std::memcpy(block, m_pBuffer, size_t(used));
    MemoryManager::Free(m_pBuffer);
    m_pBuffer = block;
    m_pCurrent = block + used;
    m_size = int32_t(capacity);
}

void VMWriteBuffer::Add(int count, ...) {
    Reserve(count * 4);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        const uint32_t w = uint32_t(va_arg(args, int));
        VMStore<uint32_t>(m_pCurrent, w);
        m_pCurrent += 4;
    }
    va_end(args);
}

void VMWriteBuffer::AddVal(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Add(2, int(uint32_t(bits)), int(uint32_t(bits >> 32)));
}

void VMWriteBuffer::AddVal(int64_t value) {
    Add(2, int(uint32_t(uint64_t(value))), int(uint32_t(uint64_t(value) >> 32)));
}

void VMWriteBuffer::AddVal(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Add(1, int(bits));
}

void VMWriteBuffer::AddVal(int value) { Add(1, value); }

void VMWriteBuffer::AddVal(bool value) { Add(1, value ? 1 : 0); }
