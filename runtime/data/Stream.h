// The growable in-memory byte stream: little-endian typed values, nested and
// zlib-compressed sub-streams, files, and the hexadecimal text form of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class CStream {
public:
    explicit CStream(int size = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees the block unless it is borrowed; the position stays.
    void Clear();
    // Clear, then deletes a stream made with new.
    void Free();

    uint8_t* GetMemory() const { return m_pData; }
    int GetPosition() const { return static_cast<int>(m_Position); }
    void SetPosition(int position) { m_Position = position; }
    int GetSize() const { return static_cast<int>(m_Size); }
    bool IsBorrowed() const { return m_bBorrowed; }
    // origin 0 start, 1 current, 2 end; any other origin changes nothing.
    int Seek(int offset, short origin);

    // Takes the block over as it is (the borrowed flag is left unchanged).
    void LoadFromMemory(void* memory, long long length);
    // The file from the save area, else the bundle, without its first `skip`
    // bytes; a missing file leaves the stream empty.
    void LoadFromFile(const char* name, int skip = 0);
    // Writes the bytes up to the position to the save-area file of `name`;
    // true when they all reached it.
    bool SaveToFile(const char* name);

    // Raw bytes: the count written or read.
    int Write(const void* memory, int n);
    int WriteBuffer(const void* memory, int n) { return Write(memory, n); }
    int Read(void* memory, int n);
    int ReadBuffer(void* memory, int n) { return Read(memory, n); }
    // Room for n more bytes after the position: n, or 0.
    int _AllocExtraSpace(int n);
    // With `borrow` this stream points into the source's bytes at its position.
    long long CopyFrom(CStream* source, long long count, bool borrow);
    long long CopyFrom(CStream* source, long long count) { return CopyFrom(source, count, false); }

    void WriteInteger(int value);
    void WriteInteger64(long long value);
    void WriteReal(double value);
    void WriteBoolean(bool value);
    void WriteString(const char* text);
    // Reads past the end give 0; a value cut short by the end reads its
    // missing bytes as zero.
    int ReadInteger();
    long long ReadInteger64();
    double ReadReal();
    bool ReadBoolean();
    // A new zero-terminated copy (memory manager; the caller frees it), null
    // for a length of 0, an empty text at the end of the data.
    char* ReadString();
    void ReadString(const char*& result);

    // A new stream (the caller's) holding the nested stream at the position.
    // (There is no reader of a scrambled nested stream: nothing in the system
    // writes one, and a reader of a form no writer makes would read nothing.)
    CStream* ReadStream();
    // The source's bytes deflated as a length-prefixed block; the source's position.
    int WriteCompressedStream(CStream* source);
    // A new stream holding the inflated bytes, or null.
    CStream* ReadCompressedStream();
    int SkipCompressedStream();

    // The bytes up to the position as upper-case hexadecimal digits in a new
    // block (memory manager; the caller frees it), null when there are none.
    void ConvertToString(const char*& text) const;
    // Replaces the content by the bytes of the leading digit pairs; the digits taken.
    int ConvertFromString(const char* text);

private:
    // Makes room for n bytes at the position; false when the block cannot grow.
    bool Grow(int64_t n);
    // The bytes that can be read at the position.
    int64_t Available() const;
    // Reads up to `width` bytes; missing ones are zero.
    uint64_t ReadLittle(int width);
    void WriteLittle(uint64_t value, int width);
    // The 32-bit length in front of a nested or compressed stream.
    int ReadLength();

    bool m_bBorrowed = false;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
    uint8_t* m_pData = nullptr;
};

// Deflates input from its position to its end into output (zlib format):
// zlib's result code, 0 on success.
int ZCompressStream(CStream* input, CStream* output, int level);
// Inflates the zlib stream at input's position into output: 0 on success.
int ZDecompressStream(CStream* input, CStream* output);

char IntToHex(int n);
int Hex2Int(int character);
bool isHexdigit(int character);

// zlib's allocation callbacks over the memory manager.
void* MyZAlloc(void* opaque, unsigned items, unsigned size);
void MyZFree(void* opaque, void* block);
