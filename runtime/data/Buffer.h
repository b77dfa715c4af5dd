// Byte buffers: a block of bytes with a position, a used size and an
// alignment; typed little-endian reads and writes for the five kinds, raw
// copies, fills, half floats, and the table of buffers by index.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/code/BuiltinVariableValues.h"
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

// What happens at the end of the buffer: fixed refuses, grow enlarges, wrap
// continues at offset 0, fast takes bytes only, vbuffer behaves as fixed.
enum eBuffer_Format : int {
    eBuffer_Format_Fixed = 0,
    eBuffer_Format_Grow = 1,
    eBuffer_Format_Wrap = 2,
    eBuffer_Format_Fast = 3,
    eBuffer_Format_VBuffer = 4,
};

enum eBuffer_Seek : int {
    eBuffer_Start = 0,
    eBuffer_Relative = 1,
    eBuffer_End = 2,
};

class IBuffer {
public:
    // No block, kind grow, alignment 1.
    IBuffer();
    // A zero-filled block of the size that the buffer owns.
    IBuffer(int size, int kind, int alignment);
    // Adopts memory as the data (unaligned); freed on destruction when `owns`.
    IBuffer(void* memory, int size, int kind, int alignment, bool owns);
    // A read-only view over memory the caller keeps alive: kind fixed, every
    // byte counts as used, writes are refused.
    IBuffer(const uint8_t* data, int size);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Typed write at the aligned position: 0; -1 for an unknown type or a
    // string that cannot be had; -2 when a fixed or vbuffer buffer has no room
    // (nothing written, the aligned position kept).
    virtual int Write(eBuffer_Type type, RValue* value);
    // count raw bytes at the position, type u8 only (-4 otherwise); a grow
    // buffer enlarges, any other kind gives -2 when they do not fit.
    virtual int WriteArray(eBuffer_Type type, const uint8_t* bytes, int count);
    // Typed read at the aligned position: 0; -1 with the real -3 when the read
    // would leave the buffer; -1 with the real 0 for an unknown type.
    virtual int Read(eBuffer_Type type, RValue* value);
    // The new position; bases eBuffer_Seek.
    virtual int Seek(int base, int offset);
    // Typed read and write at an offset; the position is not used or moved.
    virtual void Peek(int offset, eBuffer_Type type, RValue* value);
    virtual void Poke(int offset, eBuffer_Type type, RValue* value);
    // New size n (contents kept, new bytes zero); a failed allocation changes nothing.
    virtual void Resize(int n);
    // Copies size bytes (negative: all) from sourceOffset into destination at
    // destinationOffset, growing or wrapping by the kinds; with checkUsed,
    // nothing when no used byte lies at or after sourceOffset.
    virtual void Copy(int sourceOffset, int size, IBuffer* destination, int destinationOffset, bool checkUsed);
    // Writes the value's bytes over [offset, offset + size) at every step of
    // stride (or at every multiple of the alignment when stride <= 0); the
    // gaps are zeroed when zeroGaps.
    virtual void Fill(int offset, int size, eBuffer_Type type, RValue* value, int stride, bool zeroGaps);

    // A text as buffer_string; a null text is written as "\x04".
    int Write(const char* text);
    // The next buffer_string as a new memory-manager text the caller frees, or
    // null when no terminated text lies before the end.
    char* ReadString();
    // Raw stream-like copies of elementSize x count bytes at the position;
    // the number of bytes moved.
    int Write(const void* memory, int elementSize, int count);
    int Read(void* memory, int elementSize, int count);
    // Raw bytes at the position: 0, or -2 when they do not fit (nothing written).
    int WriteBytes(const uint8_t* data, int size);
    // Moves to a position from the start, kept within the used bytes.
    void Seek(int position);

    // The general copy into a buffer with clipping, growing and wrapping: the
    // destination offset after the last byte written, or -1.
    static int CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int sourceSize, int sourceOffset, int size,
                                  int destinationOffset, bool grow, bool wrapDestination, bool wrapSource);
    static int CopyMemoryToMemory(uint8_t* destination, int destinationSize, const uint8_t* source, int sourceSize,
                                  int sourceOffset, int size, int destinationOffset, bool wrapDestination,
                                  bool wrapSource);
    // Bytes of the fixed-size types (0 for string, text and unknown types).
    static int SizeOf(int type);
    // The power of two at or above n (1 to 1024).
    static int GetPOW2Alignment(int n);
    // The alignment a request gives: low nine bits, rounded up to a power of two.
    static int RequestedAlignment(int n);

    int Position() const { return m_Position; }
    int UsedSize() const { return m_UsedSize; }
    int Size() const { return static_cast<int>(m_Size); }
    int Kind() const { return m_Type; }
    int AlignmentOffset() const { return m_AlignmentOffset; }
    const uint8_t* Data() const { return m_pData; }
    uint8_t* Data() { return m_pData; }
    // Bytes left between the position and the used end.
    int Remaining() const { return m_UsedSize - m_Position; }
    // True once a read ran past the end (a damaged or short buffer).
    bool ReadFailed() const { return m_ReadFailed; }

    // Files, in-memory file images, Base64, digests, surfaces and zlib
    // (BufferFiles.cpp). None raises a script error.
    // The range [offset, offset + size) on the used size, and the range a
    // digest covers on the whole size (wrapping for a wrap buffer).
    void UsedRange(int offset, int size, int& start, int& length) const;
    std::string DigestBytes(int offset, int size) const;
    // Writes the range on the used size to a save-area file: the write's success.
    bool Save(const char* name, int offset, int size);
    // Places a save-area (else bundle) file's bytes from sourceOffset, size
    // bytes (-1: all) at destinationOffset; false for URLs and missing files.
    bool Load(const char* name, int sourceOffset, int size, int destinationOffset);
    // The bytes of the range in a new memory-manager block the caller frees.
    bool SaveToFileInMemory(uint8_t** data, int* length, int offset, int size, bool wrap);
    bool LoadFromFileInMemory(const uint8_t* data, int length, int sourceOffset, int size, int destinationOffset);
    void Base64encode(RValue* result, int offset, int size);
    bool Base64decode(const char* text, int destinationOffset, int size);
    void MD5(RValue* result, int offset, int size);
    void SHA1(RValue* result, int offset, int size);
    void CRC32(RValue* result, int offset, int size);
    // Surface pixels appended at the position / placed over data + offset.
    bool GetSurface(int surface);
    bool GetSurfaceDepth(int surface);
    bool SetSurface(int surface, int offset);
    bool SetSurfaceDepth(int surface, int offset);
    // zlib: a new memory-manager block (the caller's) and its length, or null.
    uint8_t* Compress(int offset, int size, int* length);
    uint8_t* Decompress(int* length);

    struct BufferFileHeader {
        char id[4];
        uint32_t version;
        uint32_t words[3];
    };
    static bool GetBufferFileHeader(const char* name, BufferFileHeader* header);
    static bool GetBufferFileHeaderFromBase64(const char* text, BufferFileHeader* header);

    uint8_t* m_pBlock = nullptr;
    int m_BlockLength = 0;
    uint8_t* m_pData = nullptr;
    uint32_t m_Size = 0;
    int m_Alignment = 1;
    int m_Type = eBuffer_Format_Grow;
    int m_Position = 0;
    int m_UsedSize = 0;
    int m_AlignmentOffset = 0;
    RValue m_Temp{};  // the scratch value of string writes and reads
    bool m_OwnsBlock = true;
    int m_RefCount = 0;
    // Worker jobs using the memory; a buffer freed while held is released by the last job.
    std::atomic<int> m_JobHolds{0};
    std::atomic<bool> m_Orphaned{false};

    // Blocks are wiped before they are released (wallpaper mode).
    static bool s_WipeOnFree;

protected:
    void AlignPosition();
    void ExtendUsed(int64_t end);
    void ReleaseBlock();
    bool m_ReadOnly = false;
    bool m_ReadFailed = false;
};

// Kinds fixed, grow, wrap and vbuffer.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Kind fast: byte values only, no alignment, no growing, no wrapping.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    using IBuffer::Read;
    using IBuffer::Write;
    int Write(eBuffer_Type type, RValue* value) override;
    int Read(eBuffer_Type type, RValue* value) override;
    void Peek(int offset, eBuffer_Type type, RValue* value) override;
    void Poke(int offset, eBuffer_Type type, RValue* value) override;
};

// 16-bit floats held in 16-bit integers.
uint16_t half_from_float(uint32_t floatBits);
uint32_t half_to_float(uint16_t code);
uint16_t half_add(uint16_t a, uint16_t b);
uint16_t half_mul(uint16_t a, uint16_t b);

// The buffer table. Slots live in fixed chunks that never move, so a lookup
// on one thread stays valid while another thread grows the table; slots are
// reserved and emptied under "Buffer_Alloc".
constexpr uint32_t REFTAG_BUFFER = 0x08000001;
constexpr uint32_t REFTAG_VERTEX_BUFFER = 0x08000002;

// "g_pBufferMutex": held by the main loop for the whole frame; other threads
// take it before they touch buffer contents. "Buffer_Alloc": the table's slots.
class Mutex;
extern Mutex* g_pBufferMutex;
Mutex& Buffer_AllocMutex();
// Creates both locks (first the buffer mutex); InitBufferFunctions calls it.
void Buffer_InitMutexes();
struct Buffer_AutoMutex {
    Buffer_AutoMutex();
    ~Buffer_AutoMutex();
    Buffer_AutoMutex(const Buffer_AutoMutex&) = delete;
    Buffer_AutoMutex& operator=(const Buffer_AutoMutex&) = delete;
};

// A new buffer's slot (fixed, grow, wrap and vbuffer make a Buffer_Standard,
// fast a Buffer_Fast); an unknown kind raises its error and gives -1.
int CreateBuffer(int size, int kind, int alignment);
// A buffer over memory: fast copies the bytes into its own block (and frees
// nothing of the caller's), other kinds adopt the memory as given. The used
// size is size either way. -1 when no buffer could be made.
int AllocateIBuffer(void* memory, int size, bool owns, int kind, int alignment);
// Reserves a slot (taken, but holding no buffer yet) and stores a buffer in a reserved slot.
int AllocBuffer();
void Buffer_Store(int slot, IBuffer* buffer);
// The live buffer of a slot, or null (outside the table, empty or reserved).
IBuffer* GetIBuffer(int index);
// The live buffer whose data pointer is exactly data, or null.
IBuffer* GetIBuffer(void* data);
// True when p lies inside the data of a live buffer.
bool IsInsideBuffer(const void* p);
// The number of slots (not of live buffers).
int BufferManager_GetBufferCount();
// The number of live buffers; highest live slot (-1 when none) and slot count.
int CountBuffers(int& highest, int& slots);
// Destroys the buffer of a slot and empties it. A buffer a worker job holds
// (Buffer_JobHold) is only taken out of the table; the job's release frees it.
// The number of buffer slots handed out (freed ones included).
int Buffer_Count();
void FreeIBuffer(int index);
// Empties every slot; waits until no worker job holds a buffer.
void FreeAllBuffers();
// Worker jobs hold a buffer while they use its memory off the main thread.
void Buffer_JobHold(IBuffer* buffer);
void Buffer_JobRelease(IBuffer* buffer);
// The largest output Decompress produces (1 GiB unless set; tests lower it).
void Buffer_SetDecompressLimit(int64_t bytes);
int64_t Buffer_GetDecompressLimit();
// WriteArray(u8) on a slot, or -1 after "Illegal Buffer Index %d".
int Buffer_Write_Array(int slot, const uint8_t* bytes, int count);
