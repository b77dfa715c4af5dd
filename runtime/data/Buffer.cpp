// Byte buffers and the buffer table.
#include "runtime/data/Buffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"

// Stores typed values and raw bytes in blocks of memory with a moving position, and keeps the
// buffers in a table that callers address by index. A typed write aligns the position, turns the
// value into bytes with Encode, then copies them in, growing or wrapping as the buffer's kind
// demands; a typed read does the reverse through Decode. The used size follows the furthest byte
// written and is kept apart from the allocated size. Table slots are read without a lock and taken
// or emptied under one, and a buffer held by a worker job outlives its slot until the last hold is
// released.
bool IBuffer::s_WipeOnFree = false;

namespace {

// Releases what the value held before overwriting it, as the other setters do; this one also
// accepts null.
void SetReal(RValue* v, double d) {
    if (!v) return;
    FREE_RValue(v);
    v->kind = KIND_NUMBER;
    v->flags = 0;
    v->val = d;
}
void SetInt32(RValue* v, int32_t n) {
    FREE_RValue(v);
    v->kind = KIND_INT32;
    v->flags = 0;
    v->v64 = 0;
    v->v32 = n;
}
void SetInt64(RValue* v, int64_t n) {
    FREE_RValue(v);
    v->kind = KIND_INT64;
    v->flags = 0;
    v->v64 = n;
}
void SetText(RValue* v, const uint8_t* bytes, size_t n) {
    // The source bytes need no terminator, because the std::string supplies the zero that c_str()
    // promises. A zero inside the bytes would end the text early.
    std::string text(reinterpret_cast<const char*>(bytes), n);
    ZVCreateString(v, text.c_str());
}

// A value as the buffer writes it. Numbers never raise: a value of another
// kind counts as 0, a string by its leading number.
double RealOf(const RValue* v) {
    if (!v) return 0.0;
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return v->val;
        case KIND_INT32:
            return double(v->v32);
        case KIND_INT64:
            return double(v->v64);
        case KIND_REF:
        case KIND_PTR:
            // Just the low 32 bits count here, read as signed, whereas Int64Of keeps all 64 bits
            // of the same kinds.
            return double(int32_t(v->v64));
        case KIND_STRING: {
            const char* t = RValueStringText(v);
            return t ? std::strtod(t, nullptr) : 0.0;
        }
        default:
            return 0.0;
    }
}

int64_t Int64Of(const RValue* v) {
    if (!v) return 0;
    switch (KIND_OF(v)) {
        case KIND_INT64:
        case KIND_REF:
        case KIND_PTR:
            return v->v64;
        case KIND_INT32:
            return v->v32;
        default: {
            const double d = RealOf(v);
            // NaN is the one value unequal to itself. It must be caught here, since converting it
            // to an integer is undefined.
            if (!(d == d)) return 0;
            // Doubles at or beyond 2^63 are pinned to the int64 limits, because an out-of-range
            // conversion is undefined. What lies between is cut toward zero, so -2.7 gives -2.
            if (d >= 9.2233720368547758e18) return INT64_MAX;
            if (d <= -9.2233720368547758e18) return INT64_MIN;
            return int64_t(d);
        }
    }
}

// Keeps the low 32 bits instead of clamping: 4294967297 gives 1 and 3000000000 gives -1294967296.
// Encode relies on this wrap for the narrow types, where 300 stored as u8 becomes 44.
int32_t Int32Of(const RValue* v) { return int32_t(uint32_t(uint64_t(Int64Of(v)))); }

// True needs more than one half, so 0.5 and every negative number are false.
bool BoolOf(const RValue* v) {
    if (!v) return false;
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
            return v->val > 0.5;
        case KIND_INT32:
            return v->v32 > 0;
        case KIND_INT64:
            return v->v64 > 0;
        default:
            return RealOf(v) > 0.5;
    }
}

// Appends the bytes of one number as it stands in memory.
template <class T>
bool Put(std::string& out, T v) {
    // The byte order is that of the machine, and Load reads it back the same way.
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return true;
}

// The number stored at `p` (unaligned).
template <class T>
T Load(const uint8_t* p) {
    T v;
    // The position may be any byte offset, and a direct read through a cast pointer would need an
    // aligned address.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// half_to_float returns the bit pattern of a float, not its value, hence the bit_cast before
// widening.
double HalfToDouble(uint16_t h) { return std::bit_cast<float>(half_to_float(h)); }

// The bytes of a value of a type; false when a string cannot be had.
// `signedWide` reads u16 and u32 through the signed converter (Fill).
bool Encode(eBuffer_Type type, RValue* value, std::string& out, bool signedWide = false) {
    // Clearing first means a failed conversion leaves no bytes of an earlier value in `out`.
    out.clear();
    switch (type) {
        case eBuffer_U8:
        case eBuffer_S8:
            return Put(out, uint8_t(Int32Of(value)));
        case eBuffer_Bool:
            return Put(out, uint8_t(BoolOf(value) ? 1 : 0));
        case eBuffer_U16:
        case eBuffer_S16:
            // Both converters keep the same low bits.
            return Put(out, uint16_t(Int32Of(value)));
        case eBuffer_U32:
        case eBuffer_S32:
            // Either way the stored bits are the low 32 of Int64Of: -1 and 4294967295 both store
            // four bytes of 0xFF.
            return Put(out, type == eBuffer_U32 && !signedWide ? uint32_t(uint64_t(Int64Of(value)))
                                                               : uint32_t(Int32Of(value)));
        case eBuffer_F16:
            // The value is narrowed to a float first and then to a half, so it is rounded twice.
            return Put(out, half_from_float(std::bit_cast<uint32_t>(float(RealOf(value)))));
        case eBuffer_F32:
            return Put(out, float(RealOf(value)));
        case eBuffer_F64:
            return Put(out, RealOf(value));
        case eBuffer_U64:
            return Put(out, Int64Of(value));
        case eBuffer_String:
        case eBuffer_Text: {
            if (!value) return false;
            const char* text = nullptr;
            if (KIND_OF(value) == KIND_STRING) {
                text = RValueStringText(value);
            } else {
                // A value that cannot be turned into text may throw. The exception is stopped here
                // and becomes false, so the callers give up before they store a byte.
                try {
                    text = ZVGetString(value, 0);
                } catch (...) {
                    return false;
                }
            }
            if (!text) return false;
            out.assign(text);
            // Just this type carries its own end mark: "abc" takes four bytes as a string and
            // three as text.
            if (type == eBuffer_String) out.push_back('\0');
            return true;
        }
        default:
            return false;
    }
}

// The value of the bytes of a numeric type.
void Decode(eBuffer_Type type, const uint8_t* p, RValue* value) {
    switch (type) {
        case eBuffer_U8:
        case eBuffer_Bool:
            SetInt32(value, p[0]);
            break;
        case eBuffer_S8:
            SetInt32(value, int8_t(p[0]));
            break;
        case eBuffer_U16:
            SetInt32(value, Load<uint16_t>(p));
            break;
        case eBuffer_S16:
            SetInt32(value, Load<int16_t>(p));
            break;
        case eBuffer_U32:
            // Widened to 64 bits because the upper half of the range does not fit an int32: four
            // bytes of 0xFF read as 4294967295, not -1.
            SetInt64(value, int64_t(Load<uint32_t>(p)));
            break;
        case eBuffer_S32:
            SetInt32(value, Load<int32_t>(p));
            break;
        case eBuffer_F16:
            SetReal(value, HalfToDouble(Load<uint16_t>(p)));
            break;
        case eBuffer_F32:
            SetReal(value, Load<float>(p));
            break;
        case eBuffer_F64:
            SetReal(value, Load<double>(p));
            break;
        case eBuffer_U64:
            // The 64 bits are kept as they are in a signed value, so a pattern with its top bit
            // set reads as negative.
            SetInt64(value, Load<int64_t>(p));
            break;
        default:
            SetReal(value, 0.0);
            break;
    }
}

bool ValidType(int type) { return type >= eBuffer_U8 && type <= eBuffer_Text; }

// a mod n in 0 .. n - 1 for n > 0, any a.
int64_t Mod(int64_t a, int64_t n) {
    // The remainder takes the sign of `a` in C++: -3 % 10 is -3, and adding 10 gives 7.
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// The bytes from `at` up to the first zero before `size`; sets `terminated`.
size_t TextLength(const uint8_t* data, int64_t at, int64_t size, bool& terminated) {
    // `at` must not exceed `size`, or the length handed to memchr would wrap to a huge number.
    const uint8_t* start = data + at;
    const void* zero = std::memchr(start, 0, size_t(size - at));
    terminated = zero != nullptr;
    return zero ? size_t(static_cast<const uint8_t*>(zero) - start) : size_t(size - at);
}

uint8_t* AllocBlock(int64_t bytes) {
    // Block lengths and positions are kept in ints, so a larger block could not be described.
    // Callers see null both for this refusal and for a failed allocation.
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    return static_cast<uint8_t*>(MemoryManager::Alloc(size_t(bytes), __FILE__, __LINE__, true));
}

uint8_t* AlignUp(uint8_t* p, int alignment) {
    const uintptr_t a = uintptr_t(alignment);
    // Moves the pointer forward by at most alignment - 1 bytes, which is why callers allocate
    // `alignment` bytes more than they need. Address 1003 with alignment 8 becomes 1010 / 8 * 8 =
    // 1008.
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) / a * a);
}

// Shared copy with the clipping and wrapping rules; `buffer` (may be null)
// gets its used size extended.
int CopyPieces(uint8_t* dst, int64_t dstSize, int64_t dstOffset, bool dstWraps, const uint8_t* src, int64_t srcSize,
               int64_t srcOffset, bool srcWraps, int64_t size, IBuffer* buffer) {
    // Without wrapping, one block move is enough. The caller must already have clipped `size` to
    // both ranges, as no bound is checked here; memmove allows for ranges that overlap.
    if (!dstWraps && !srcWraps) {
        if (size > 0) std::memmove(dst + dstOffset, src + srcOffset, size_t(size));
        if (buffer && size > 0 && dstOffset + size > buffer->m_UsedSize)
            buffer->m_UsedSize = int(std::min<int64_t>(dstOffset + size, dstSize));
        return int(dstOffset + size);
    }
    // Copies in pieces that stop at whichever edge comes first. With a destination of 10, offset 8
    // and 5 bytes to copy, 2 go to 8 and 9, then 3 go to 0 to 2, and the result is 3.
    int64_t left = size, d = dstOffset, s = srcOffset;
    while (left > 0) {
        int64_t n = left;
        // A side that does not wrap must have room for the whole rest. Otherwise the piece would
        // shrink to 0 at its edge and the loop would not end; the callers clip such a side
        // beforehand.
        n = std::min(n, dstSize - d);
        n = std::min(n, srcSize - s);
        std::memmove(dst + d, src + s, size_t(n));
        if (buffer && d + n > buffer->m_UsedSize) buffer->m_UsedSize = int(std::min<int64_t>(d + n, dstSize));
        left -= n;
        d += n;
        s += n;
        if (d >= dstSize) d = dstWraps ? 0 : d;
        if (s >= srcSize) s = srcWraps ? 0 : s;
    }
    return int(dstWraps ? Mod(d, dstSize) : d);
}

// Round to nearest, ties to even, from a double to a half code.
uint16_t HalfFromDouble(double x) {
    // Used by half_add and half_mul. Its rounding of ties differs from that of half_from_float, so
    // the two can give different codes for the same number.
    if (std::isnan(x)) return 0x7E00;
    const uint16_t sign = std::signbit(x) ? 0x8000 : 0;
    const double a = std::fabs(x);
    // 65520 lies midway between 65504, the largest finite half, and 65536; the tie goes to the
    // even side, which is infinity.
    if (a >= 65520.0) return sign | 0x7C00;
    // Below 2^-14 a half counts in steps of 2^-24, so the scaled value is the code itself. If it
    // rounds up to 1024, that is 0x0400, the smallest normal half, and needs no special case.
    if (a < std::ldexp(1.0, -14)) return sign | uint16_t(std::nearbyint(a * std::ldexp(1.0, 24)));
    int e = 0;
    std::frexp(a, &e);  // a = f * 2^e, f in [0.5, 1)
    e -= 1;             // a = m * 2^e, m in [1, 2)
    // Scales to an 11-bit integer from 1024 to 2048. For 1.5, e is 0 and the result 1536, so the
    // code is 15 << 10 plus 512, which is 0x3E00.
    double mant = std::nearbyint(std::ldexp(a, 10 - e));
    // Rounding can reach the next power of two: 1.9999 scales to about 2047.9 and rounds to 2048,
    // which becomes mantissa 1024 with the exponent one higher, that is 2.0.
    if (mant >= 2048.0) {
        mant = 1024.0;
        ++e;
    }
    if (e + 15 >= 31) return sign | 0x7C00;
    return sign | uint16_t(((e + 15) << 10) | (int(mant) - 1024));
}

}  // namespace

// ---- half floats -----------------------------------------------------------------

uint16_t half_from_float(uint32_t f) {
    // Takes and returns bit patterns. A float's exponent has bias 127 and a half's has 15, hence
    // the 112 in the cases below.
    const uint32_t e = (f >> 23) & 0xFF;
    const uint32_t m0 = f & 0x7FFFFF;
    // Round half away from zero at the half's last place.
    const uint32_t m = (f & 0x1000) ? m0 + 0x2000 : m0;
    uint32_t code;
    // From exponent 143 on, the number is at least 65536 and becomes infinity; up to 112 it is
    // below 2^-14 and loses its normal form. In between, 1.0 has exponent 127 and gives 15 << 10,
    // or 0x3C00. If rounding carries out of the mantissa, the last case moves to the next power of
    // two: 65520 has exponent 142 and gives 31 << 10, infinity.
    if (e == 255 && (f & 0x400000))
        code = 0x7E00;
    else if (e >= 143)
        code = 0x7C00;
    else if (e <= 112)
        code = e < 90 ? 0 : ((m | 0x800000) >> (113 - e)) >> 13;
    else if (m < 0x800000)
        code = ((e - 112) << 10) | (m >> 13);
    else
        code = (e - 111) << 10;
    // The sign is added last from bit 31, so negative zero keeps its sign.
    return uint16_t(code | ((f >> 16) & 0x8000));
}

uint32_t half_to_float(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const uint32_t exp = (h >> 10) & 0x1F;
    const uint32_t frac = h & 0x3FF;
    // A half with exponent field 0 has no implied leading one, so the shift used for normal
    // numbers would give a wrong value.
    if (exp == 0) {
        // Zero and subnormals: M x 2^-24, exact in a float.
        const float f = std::ldexp(float(frac), -24);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return sign | bits;
    }
    // Exponent 31 must become 255, which adding the bias difference would not reach. The fraction
    // bits are carried along, so NaN stays NaN and infinity stays infinity.
    if (exp == 31) return sign | 0x7F800000 | (frac << 13);
    // Moves exponent and fraction up together, then adds 112 to the exponent field. 0x3C00 becomes
    // 0x07800000, and with 0x38000000 added it is 0x3F800000, the float 1.0.
    return sign | ((uint32_t(h & 0x7FFF) << 13) + 0x38000000);
}

// Two halves sum and multiply exactly in a double; one rounding follows.
uint16_t half_add(uint16_t a, uint16_t b) { return HalfFromDouble(HalfToDouble(a) + HalfToDouble(b)); }
uint16_t half_mul(uint16_t a, uint16_t b) { return HalfFromDouble(HalfToDouble(a) * HalfToDouble(b)); }

// ---- construction ------------------------------------------------------------------

int IBuffer::GetPOW2Alignment(int n) {
    // The smallest power of two that is not below `n`, but at most 1024: 5 gives 8, and 0 or less
    // gives 1.
    int a = 1;
    while (a < n && a < 1024) a <<= 1;
    return a;
}

int IBuffer::RequestedAlignment(int n) {
    // Just the low nine bits count, so 300 becomes 512 while 512 itself becomes 0 and then 1. The
    // result is at least 1, which matters because positions are divided by it.
    n &= 511;
    return n <= 1 ? 1 : GetPOW2Alignment(n);
}

int IBuffer::SizeOf(int type) {
    // Indexed by type - 1. A size of 0 means there is no fixed length; with it, the range check in
    // Peek depends on the offset alone.
    static const int kSizes[] = {1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
    return type >= 1 && type <= 12 ? kSizes[type - 1] : 0;
}

// The constructors set this kind at once because the destructor passes m_Temp to FREE_RValue even
// if it was never used.
IBuffer::IBuffer() { m_Temp.kind = KIND_UNDEFINED; }

IBuffer::IBuffer(int size, int kind, int alignment) {
    m_Temp.kind = KIND_UNDEFINED;
    m_Type = kind;
    m_Alignment = RequestedAlignment(alignment);
    if (size <= 0) return;
    // The extra bytes give AlignUp room to move: 64 bytes with alignment 16 take a block of 80,
    // and at most 15 are skipped at the front.
    const int64_t length = int64_t(size) + m_Alignment;
    m_pBlock = AllocBlock(length);
    // Leaving here means m_Size is not set, so a failed allocation does not claim room that is not
    // there.
    if (!m_pBlock) return;
    m_BlockLength = int(length);
    m_pData = AlignUp(m_pBlock, m_Alignment);
    m_Size = uint32_t(size);
}

// Uses the given memory in place and does not move its start to the alignment. With `owns` set,
// ReleaseBlock hands the pointer to MemoryManager::Free, so it must come from that allocator. The
// used size is left for the caller to set.
IBuffer::IBuffer(void* memory, int size, int kind, int alignment, bool owns) {
    m_Temp.kind = KIND_UNDEFINED;
    m_Type = kind;
    m_Alignment = RequestedAlignment(alignment);
    m_pBlock = static_cast<uint8_t*>(memory);
    m_pData = m_pBlock;
    m_Size = memory && size > 0 ? uint32_t(size) : 0;
    m_BlockLength = int(m_Size);
    m_OwnsBlock = owns;
}

// A view of constant data that must outlive the buffer. The const_cast is sound as long as each
// writing method tests m_ReadOnly before it touches the bytes; a new one must do the same.
IBuffer::IBuffer(const uint8_t* data, int size) {
    m_Temp.kind = KIND_UNDEFINED;
    m_Type = eBuffer_Format_Fixed;
    m_pData = const_cast<uint8_t*>(data);
    m_Size = data && size > 0 ? uint32_t(size) : 0;
    m_UsedSize = int(m_Size);
    m_OwnsBlock = false;
    m_ReadOnly = true;
}

void IBuffer::ReleaseBlock() {
    if (m_pBlock && m_OwnsBlock) {
        // The wipe covers the whole block, including the bytes skipped for alignment, and has to
        // come before the block is given back.
        if (s_WipeOnFree && m_BlockLength > 0) std::memset(m_pBlock, 0, size_t(m_BlockLength));
        MemoryManager::Free(m_pBlock);
    }
    // m_pData still points into the old block at this point, so a caller that keeps the buffer
    // must replace it, as Resize does.
    m_pBlock = nullptr;
}

IBuffer::~IBuffer() {
    ReleaseBlock();
    FREE_RValue(&m_Temp);
}

// ---- position and used size ---------------------------------------------------------

void IBuffer::AlignPosition() {
    // m_AlignmentOffset is the distance covered in earlier laps, modulo the alignment, so a wrap
    // buffer aligns as if it were one endless stream. With size 10, alignment 4 and one lap done,
    // the offset is 2; position 1 then stands for 11 and moves to 2, which stands for 12.
    const int64_t a = m_Alignment;
    int64_t p = (int64_t(m_Position) + m_AlignmentOffset + a - 1) / a * a - m_AlignmentOffset;
    if (m_Type == eBuffer_Format_Wrap && m_Size != 0) {
        // Rounding up can pass the end. Position 9 of 10 with alignment 4 goes to 12, which
        // becomes position 2 with offset 2.
        while (p >= int64_t(m_Size)) {
            m_AlignmentOffset = int((m_AlignmentOffset + int64_t(m_Size)) % a);
            p -= m_Size;
        }
    }
    m_Position = int(std::min<int64_t>(p, INT32_MAX));
}

void IBuffer::ExtendUsed(int64_t end) {
    // The used size just grows here and stops at the allocated size, so callers may pass an end
    // beyond the buffer.
    if (end > m_UsedSize) m_UsedSize = int(std::min<int64_t>(end, m_Size));
}

// ---- typed writes and reads ------------------------------------------------------------

int IBuffer::Write(eBuffer_Type type, RValue* value) {
    // Returns 0 on success, -1 for a type or value that cannot be written and -2 when the buffer
    // is read-only or has no room. The position is aligned before the later checks, so it can move
    // even if the write then fails.
    if (m_ReadOnly) return -2;
    AlignPosition();
    if (m_Position >= int64_t(m_Size) && m_Type != eBuffer_Format_Grow) return -2;
    if (!ValidType(type)) return -1;
    std::string bytes;
    // Encoding comes before growth because the length of a string is not known until then, and a
    // bad value must not enlarge the buffer.
    if (!Encode(type, value, bytes)) return -1;
    const int64_t length = int64_t(bytes.size());
    const int64_t end = int64_t(m_Position) + length;
    if (end > int64_t(m_Size)) {
        if (m_Type == eBuffer_Format_Grow) {
            if (end > INT32_MAX) return -1;
            // Doubling keeps many small writes from copying the block each time. From size 16 with
            // an end at 70 it goes 32, 64, 128; an empty buffer starts from 4, since doubling 0
            // would never finish.
            int64_t n = m_Size ? m_Size : 4;
            while (n < end) n *= 2;
            if (n > INT32_MAX) n = INT32_MAX;
            Resize(int(n));
            // Resize returns nothing, so an unchanged size is the sign that it failed.
            if (end > int64_t(m_Size)) return -2;  // the allocation failed
        } else if (m_Type != eBuffer_Format_Wrap) {
            return -2;
        }
    }
    if (m_Type == eBuffer_Format_Wrap) {
        // Bytes go in one at a time so that a value may straddle the end, with its last bytes at
        // the front.
        for (char c : bytes) {
            m_pData[m_Position] = uint8_t(c);
            if (++m_Position >= int64_t(m_Size)) {
                m_AlignmentOffset = int((m_AlignmentOffset + int64_t(m_Size)) % m_Alignment);
                m_Position = 0;
                // After a lap the position is small again, so the ExtendUsed call below would miss
                // that the whole buffer has been filled.
                m_UsedSize = int(m_Size);
            }
        }
    } else {
        if (length > 0) std::memcpy(m_pData + m_Position, bytes.data(), size_t(length));
        m_Position = int(end);
    }
    ExtendUsed(m_Position);
    return 0;
}

int IBuffer::Read(eBuffer_Type type, RValue* value) {
    // The value is a number from the start: it stays 0 for an unknown type and becomes -3 when the
    // data runs out.
    SetReal(value, 0.0);
    AlignPosition();
    const int64_t size = m_Size;
    // AlignPosition has already brought a wrap buffer with any room below its end, so running out
    // of data concerns the other kinds and empty buffers.
    if (m_Position >= size || m_Position < 0) {
        SetReal(value, -3.0);
        m_ReadFailed = true;
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        bool terminated = false;
        // Text ends at the first zero or at the end of the data, even in a wrap buffer.
        // Unterminated text is still returned with result 0, and m_ReadFailed tells the two cases
        // apart; ReadString is stricter.
        const size_t n = TextLength(m_pData, m_Position, size, terminated);
        SetText(value, m_pData + m_Position, n);
        // The terminator is stepped over for text as well, and past the end
        // when there was none.
        m_Position = int(std::min<int64_t>(int64_t(m_Position) + int64_t(n) + 1, INT32_MAX));
        if (!terminated) m_ReadFailed = true;
        return 0;
    }
    if (!ValidType(type)) return -1;
    const int length = SizeOf(type);
    if (int64_t(m_Position) + length > size && m_Type != eBuffer_Format_Wrap) {
        SetReal(value, -3.0);
        m_ReadFailed = true;
        return -1;
    }
    // Eight bytes are enough because that is the largest size SizeOf returns. Collecting them here
    // lets Decode work on one run even if the value wraps.
    uint8_t bytes[8];
    if (m_Type == eBuffer_Format_Wrap) {
        for (int i = 0; i < length; ++i) {
            bytes[i] = m_pData[m_Position];
            if (++m_Position >= size) {
                m_AlignmentOffset = int((m_AlignmentOffset + size) % m_Alignment);
                m_Position = 0;
            }
        }
    } else {
        std::memcpy(bytes, m_pData + m_Position, size_t(length));
        m_Position += length;
    }
    Decode(type, bytes, value);
    return 0;
}

// Neither aligns nor moves the position. An offset outside the data leaves `value` as it was, so
// the caller should set it beforehand.
void IBuffer::Peek(int offset, eBuffer_Type type, RValue* value) {
    if (offset < 0) return;
    const int64_t size = m_Size;
    const int length = SizeOf(type);
    int64_t at = offset;
    if (m_Type == eBuffer_Format_Wrap) {
        if (size == 0) return;
        at = Mod(at, size);
    } else if (at + length > size) {
        return;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        bool terminated = false;
        // String types have no fixed length, so an offset equal to the size passes the check
        // above; it gives an empty text instead of a search beyond the data.
        const size_t n = at < size ? TextLength(m_pData, at, size, terminated) : 0;
        SetText(value, m_pData + at, n);
        return;
    }
    if (!ValidType(type)) {
        SetReal(value, 0.0);
        return;
    }
    uint8_t bytes[8];
    // The modulo matters just for wrap buffers. For the other kinds the range check has shown that
    // the value fits.
    for (int i = 0; i < length; ++i) bytes[i] = m_pData[(at + i) % size];
    Decode(type, bytes, value);
}

// Writes at a fixed offset without aligning or moving the position. Even a grow buffer is not
// enlarged: a value that would not fit whole is dropped without a result.
void IBuffer::Poke(int offset, eBuffer_Type type, RValue* value) {
    if (offset < 0 || !ValidType(type) || m_ReadOnly) return;
    std::string bytes;
    if (!Encode(type, value, bytes)) return;
    const int64_t size = m_Size;
    const int64_t length = int64_t(bytes.size());
    int64_t at = offset;
    if (m_Type == eBuffer_Format_Wrap) {
        if (size == 0) return;
        at = Mod(at, size);
        ExtendUsed(at + length);
        for (int64_t i = 0; i < length; ++i) m_pData[(at + i) % size] = uint8_t(bytes[size_t(i)]);
        if (at + length > size) m_UsedSize = int(size);
        return;
    }
    if (at + length > size) return;
    ExtendUsed(at + length);
    if (length > 0) std::memcpy(m_pData + at, bytes.data(), size_t(length));
}

int IBuffer::Seek(int base, int offset) {
    const int64_t size = m_Size;
    switch (base) {
        case eBuffer_Start:
            // There is no upper limit, so the position may lie past the end; the next read or
            // write decides what that means. An absolute seek also starts a fresh lap count for
            // alignment.
            m_Position = std::max(0, offset);
            m_AlignmentOffset = 0;
            break;
        case eBuffer_End:
            // The offset counts back from the allocated end, not the used one: 10 in a buffer of
            // 100 gives 90. More than the size gives 0, and a negative offset gives the end
            // itself.
            m_Position = offset > size ? 0 : int(size - std::max(0, offset));
            m_AlignmentOffset = 0;
            break;
        case eBuffer_Relative: {
            int64_t p = int64_t(m_Position) + offset;
            if (m_Type != eBuffer_Format_Wrap) {
                m_Position = int(std::clamp<int64_t>(p, 0, INT32_MAX));
            } else if (size != 0) {
                const int64_t a = m_Alignment;
                // Whole laps at once: a huge offset must not loop for long.
                if (p < 0) {
                    // Rounds up to the laps needed to reach 0 or more. With size 10, alignment 4
                    // and p = -3, one lap gives position 7 and offset 2; 7 + 2 and -3 both leave 1
                    // modulo 4, so the alignment holds.
                    const int64_t laps = (-p + size - 1) / size;
                    m_AlignmentOffset = int(Mod(m_AlignmentOffset + laps * (a - Mod(size, a)), a));
                    p += laps * size;
                }
                if (p >= size) {
                    const int64_t laps = p / size;
                    // The forward case adds the lap length: p = 25 with size 10 and alignment 4 is
                    // two laps, offset (2 * 2) mod 4 = 0, position 5.
                    m_AlignmentOffset = int(Mod(m_AlignmentOffset + laps * Mod(size, a), a));
                    p -= laps * size;
                }
                m_Position = int(p);
            }
            break;
        }
        default:
            break;
    }
    return m_Position;
}

void IBuffer::Seek(int position) {
    // Unlike the seek with a base, this one stays within the bytes in use, so it cannot leave a
    // gap that was never written.
    m_Position = std::clamp(position, 0, std::max(0, m_UsedSize));
    m_AlignmentOffset = 0;
}

// ---- size, copies and fills ----------------------------------------------------------------

void IBuffer::Resize(int n) {
    // A negative size, a read-only buffer or a failed allocation leaves the buffer as it was. On
    // success the data moves, so pointers taken from m_pData earlier no longer hold.
    if (n < 0 || m_ReadOnly) return;
    const int64_t length = int64_t(n) + m_Alignment;
    uint8_t* block = AllocBlock(length);
    if (!block) return;
    uint8_t* data = AlignUp(block, m_Alignment);
    const uint32_t keep = std::min<uint32_t>(m_Size, uint32_t(n));
    // The copy must come before ReleaseBlock, which may free the memory being read.
    if (keep && m_pData) std::memcpy(data, m_pData, keep);
    ReleaseBlock();
    m_pBlock = block;
    m_BlockLength = int(length);
    // The new block belongs to the buffer even if the old memory was borrowed.
    m_OwnsBlock = true;
    m_pData = data;
    m_Size = uint32_t(n);
    // A position that the new size no longer covers returns to the start, not to the new end.
    if (m_Position >= n) {
        m_Position = 0;
        m_AlignmentOffset = 0;
    }
    // With used size 20, position 30 and a new size of 16, the position has just become 0 and the
    // used size becomes 16.
    m_UsedSize = std::min(std::max(m_UsedSize, m_Position), n);
}

// Returns the offset after the last byte copied, or -1 when nothing could be copied. A negative
// `size` asks for as many bytes as the source has.
int IBuffer::CopyMemoryToBuffer(IBuffer* buffer, const uint8_t* source, int sourceSize, int sourceOffset, int size,
                                int destinationOffset, bool grow, bool wrapDestination, bool wrapSource) {
    if (!buffer || !source || sourceSize <= 0 || sourceOffset >= sourceSize || buffer->m_ReadOnly) return -1;
    int64_t n = size < 0 ? sourceSize : size;
    int64_t s = sourceOffset;
    bool srcWraps = false;
    if (wrapSource) {
        s = Mod(s, sourceSize);
        // A wrapping source may be read past its end and more than once. With 8 source bytes,
        // offset -2 becomes 6, and 4 bytes are taken from 6, 7, 0 and 1.
        srcWraps = s + n > sourceSize;
    } else {
        if (s < 0) s = 0;
        n = std::min<int64_t>(n, sourceSize - s);
    }
    int64_t d = destinationOffset;
    bool dstWraps = false;
    if (grow && buffer->m_Type == eBuffer_Format_Grow) {
        if (d < 0) d = 0;
        if (d + n > int64_t(buffer->m_Size)) {
            if (d + n > INT32_MAX) return -1;
            // Grows to just the size needed, without the doubling that the write methods use.
            buffer->Resize(int(d + n));
            if (d + n > int64_t(buffer->m_Size)) return -1;
        }
    } else {
        const int64_t bsize = buffer->m_Size;
        if (bsize == 0) return -1;
        if (wrapDestination) {
            d = Mod(d, bsize);
            dstWraps = d + n > bsize;
        } else {
            if (d < 0) d = 0;
            if (d >= bsize) return -1;
            // A destination that neither grows nor wraps takes what fits, and the rest is dropped.
            n = std::min(n, bsize - d);
        }
    }
    return CopyPieces(buffer->m_pData, buffer->m_Size, d, dstWraps, source, sourceSize, s, srcWraps, n, buffer);
}

int IBuffer::CopyMemoryToMemory(uint8_t* destination, int destinationSize, const uint8_t* source, int sourceSize,
                                int sourceOffset, int size, int destinationOffset, bool wrapDestination,
                                bool wrapSource) {
    if (!destination || !source || destinationSize <= 0 || sourceSize <= 0) return -1;
    int64_t n = size < 0 ? sourceSize : size;
    int64_t s = sourceOffset;
    bool srcWraps = false;
    if (wrapSource) {
        s = Mod(s, sourceSize);
        srcWraps = s + n > sourceSize;
    } else {
        // An offset outside the source is moved to its nearest byte here, whereas
        // CopyMemoryToBuffer refuses one at or past the end.
        s = std::clamp<int64_t>(s, 0, sourceSize - 1);
        n = std::min<int64_t>(n, sourceSize - s);
    }
    int64_t d = destinationOffset;
    bool dstWraps = false;
    if (wrapDestination) {
        d = Mod(d, destinationSize);
        dstWraps = d + n > destinationSize;
    } else {
        if (d >= destinationSize) return -1;
        if (d < 0) d = 0;
        n = std::min<int64_t>(n, destinationSize - d);
    }
    return CopyPieces(destination, destinationSize, d, dstWraps, source, sourceSize, s, srcWraps, n, nullptr);
}

void IBuffer::Copy(int sourceOffset, int size, IBuffer* destination, int destinationOffset, bool checkUsed) {
    if (!destination) return;
    if (checkUsed) {
        const int64_t available = std::max<int64_t>(0, int64_t(m_UsedSize) - sourceOffset);
        const int64_t n = size < 0 ? available : std::min<int64_t>(available, size);
        if (n == 0) return;
    }
    const bool grow = destination->m_Type == eBuffer_Format_Grow || destination->m_Size == 0;
    // Each side wraps according to its own buffer's kind. The result is dropped, so the caller
    // does not learn of a refused copy.
    CopyMemoryToBuffer(destination, m_pData, int(m_Size), sourceOffset, size, destinationOffset, grow,
                       destination->m_Type == eBuffer_Format_Wrap, m_Type == eBuffer_Format_Wrap);
}

void IBuffer::Fill(int offset, int size, eBuffer_Type type, RValue* value, int stride, bool zeroGaps) {
    const int64_t bsize = m_Size;
    if (bsize == 0 || !ValidType(type) || m_ReadOnly) return;
    std::string element;
    if (!Encode(type, value, element, true)) return;
    int64_t n = size < 0 ? bsize : size;
    int64_t start = offset;
    const bool wrap = m_Type == eBuffer_Format_Wrap;
    if (wrap) {
        start = Mod(start, bsize);
    } else {
        if (start < 0 || start >= bsize) return;
        n = std::min(n, bsize - start);
    }
    // A stride shorter than the element cuts the element off: a u32 with stride 2 writes just its
    // first two bytes.
    const int64_t e = stride > 0 ? std::min<int64_t>(int64_t(element.size()), stride) : int64_t(element.size());
    // An element is written whole or not at all, so a range shorter than one changes nothing.
    if (e <= 0 || n < e) return;
    // The used size grows for skipped gap bytes too, so gaps count as used even when zeroGaps is
    // false.
    auto put = [&](int64_t at, uint8_t byte, bool store) {
        const int64_t i = wrap ? at % bsize : at;
        if (store) m_pData[i] = byte;
        ExtendUsed(i + 1);
    };
    const int64_t a = m_Alignment;
    // The loop takes turns between an element and the gap after it. Without a stride, elements
    // belong at multiples of the alignment, so an unaligned start begins with a gap.
    bool elementStep = stride > 0 || start % a == 0;
    int64_t c = start, d = 0, previous = start;
    while (n - d >= e) {
        if (elementStep) {
            for (int64_t i = 0; i < e; ++i) put(c + i, uint8_t(element[size_t(i)]), true);
            previous = c;
            c += e;
            d += e;
        } else {
            // With a stride the next element starts `stride` bytes after the last one began, so a
            // u16 with stride 6 goes to 0, 6 and 12. Without one, u8 with alignment 4 goes to 0, 4
            // and 8.
            int64_t t = stride > 0 ? previous + stride : (c + a - 1) / a * a;
            // The gap must not run past the requested range, which for a fixed buffer could also
            // be its end.
            t = std::min(t, start + n);
            for (int64_t i = c; i < t; ++i) put(i, 0, zeroGaps);
            d += t - c;
            c = t;
        }
        elementStep = !elementStep;
    }
}

// ---- raw bytes ------------------------------------------------------------------------------

int IBuffer::WriteArray(eBuffer_Type type, const uint8_t* bytes, int count) {
    // Raw bytes skip alignment and go in whole or not at all: -4 means a type other than u8, -2
    // bad input or no room. A wrap buffer does not wrap here.
    if (type != eBuffer_U8) return -4;
    if (m_ReadOnly || count < 0 || (count > 0 && !bytes)) return -2;
    const int64_t end = int64_t(m_Position) + count;
    if (end > int64_t(m_Size)) {
        if (m_Type != eBuffer_Format_Grow || end > INT32_MAX) return -2;
        // Takes the larger of twice the size and the end needed, so one long array is covered by a
        // single growth.
        Resize(int(std::max<int64_t>(int64_t(m_Size) * 2 > INT32_MAX ? INT32_MAX : int64_t(m_Size) * 2, end)));
        if (end > int64_t(m_Size)) return -2;
    }
    if (count > 0) std::memcpy(m_pData + m_Position, bytes, size_t(count));
    m_Position = int(end);
    ExtendUsed(end);
    return 0;
}

// Returns the number of bytes written, not elements, and does not align. A fixed buffer takes as
// much as fits, unlike the typed write, which refuses a value that does not fit whole.
int IBuffer::Write(const void* memory, int elementSize, int count) {
    if (!memory || m_ReadOnly) return 0;
    const int64_t n = int64_t(elementSize) * count;
    if (n <= 0 || elementSize <= 0) {
        // A write of nothing still brings the used size up to the current position, within the
        // allocated size.
        m_UsedSize = int(std::min<int64_t>(std::max(m_UsedSize, m_Position), m_Size));
        return 0;
    }
    const uint8_t* src = static_cast<const uint8_t*>(memory);
    const int64_t size = m_Size;
    if (m_Type == eBuffer_Format_Grow) {
        const int64_t end = int64_t(std::max(m_Position, 0)) + n;
        if (end > INT32_MAX) return 0;
        if (m_Position < 0) m_Position = 0;
        if (end > size) {
            // Doubling keeps a run of small writes (a file written line by
            // line, a recording frame by frame) linear.
            Resize(int(std::max<int64_t>(size * 2 > INT32_MAX ? INT32_MAX : size * 2, end)));
            if (end > int64_t(m_Size)) return 0;
        }
        std::memcpy(m_pData + m_Position, src, size_t(n));
        m_Position = int(end);
        ExtendUsed(end);
        return int(n);
    }
    if (size == 0) return 0;
    if (m_Type == eBuffer_Format_Wrap) {
        int64_t p = Mod(m_Position, size);
        for (int64_t done = 0; done < n;) {
            // Each piece ends at the buffer's end or at the end of the input. More bytes than the
            // buffer holds go round again and overwrite the earlier ones.
            const int64_t piece = std::min(n - done, size - p);
            std::memcpy(m_pData + p, src + done, size_t(piece));
            ExtendUsed(p + piece);
            done += piece;
            p = (p + piece) % size;
        }
        m_Position = int(p);
        return int(std::min<int64_t>(n, INT32_MAX));
    }
    if (m_Position < 0) m_Position = 0;
    if (m_Position >= size) return 0;
    const int64_t k = std::min(n, size - m_Position);
    std::memcpy(m_pData + m_Position, src, size_t(k));
    m_Position += int(k);
    ExtendUsed(m_Position);
    return int(k);
}

int IBuffer::Read(void* memory, int elementSize, int count) {
    const int64_t n = int64_t(elementSize) * count;
    const int64_t size = m_Size;
    // Returns a byte count and leaves m_ReadFailed alone, so a short count is the caller's sign
    // that the data ended.
    if (!memory || n <= 0 || elementSize <= 0) return 0;
    uint8_t* dst = static_cast<uint8_t*>(memory);
    if (m_Type == eBuffer_Format_Wrap) {
        if (size == 0) return 0;
        int64_t p = Mod(m_Position, size);
        for (int64_t done = 0; done < n;) {
            const int64_t piece = std::min(n - done, size - p);
            std::memcpy(dst + done, m_pData + p, size_t(piece));
            done += piece;
            p = (p + piece) % size;
        }
        m_Position = int(p);
        return int(std::min<int64_t>(n, INT32_MAX));
    }
    const int64_t p = std::max(m_Position, 0);
    if (p >= size) return 0;
    const int64_t k = std::min(n, size - p);
    std::memcpy(dst, m_pData + p, size_t(k));
    m_Position = int(p + k);
    return int(k);
}

// The bytes go in completely or the result is -2. Checking the room first keeps the call below
// from storing a part, and also makes a wrap buffer refuse data that would cross its end.
int IBuffer::WriteBytes(const uint8_t* data, int size) {
    if (size <= 0) return 0;
    if (!data || m_ReadOnly) return -2;
    const int64_t end = int64_t(m_Position) + size;
    if (end > int64_t(m_Size) && m_Type != eBuffer_Format_Grow) return -2;
    return Write(data, 1, size) == size ? 0 : -2;
}

// ---- strings ----------------------------------------------------------------------------------

int IBuffer::Write(const char* text) {
    // A null text is stored as the single character 4, which keeps it distinct from an empty one.
    ZVCreateString(&m_Temp, text ? text : "\x04");
    const int result = Write(eBuffer_String, &m_Temp);
    FREE_RValue(&m_Temp);
    // m_Temp is reset after its release so that the destructor does not find the old string in it
    // again.
    m_Temp.kind = KIND_UNDEFINED;
    m_Temp.v64 = 0;
    return result;
}

// Returns a copy made by MemoryManager that the caller must release, or null if there is no
// complete text.
char* IBuffer::ReadString() {
    // Strict: a text cut off by the end of the data is no text (a damaged record).
    AlignPosition();
    if (m_Position < 0 || m_Position >= int64_t(m_Size)) {
        m_ReadFailed = true;
        return nullptr;
    }
    bool terminated = false;
    // Looks for the terminator first because Read would accept text without one.
    TextLength(m_pData, m_Position, m_Size, terminated);
    if (!terminated) {
        m_ReadFailed = true;
        // Moving to the end keeps the next read from taking the damaged text for other data,
        // except in a wrap buffer, where the position comes round again.
        m_Position = int(m_Size);
        return nullptr;
    }
    char* copy = nullptr;
    if (Read(eBuffer_String, &m_Temp) == 0 && KIND_OF(&m_Temp) == KIND_STRING) {
        const char* text = RValueStringText(&m_Temp);
        const size_t n = std::strlen(text);
        copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
        if (copy) std::memcpy(copy, text, n + 1);
    }
    FREE_RValue(&m_Temp);
    m_Temp.kind = KIND_UNDEFINED;
    m_Temp.v64 = 0;
    return copy;
}

// ---- the fast kind ------------------------------------------------------------------------------

int Buffer_Fast::Write(eBuffer_Type type, RValue* value) {
    // This kind handles single bytes without alignment, growth or wrapping. Another type gives -4
    // and a position outside the buffer -2.
    if (type != eBuffer_U8) return -4;
    if (m_ReadOnly || m_Position < 0 || m_Position >= int64_t(m_Size)) return -2;
    if (m_Position + 1 > m_UsedSize) m_UsedSize = m_Position + 1;
    m_pData[m_Position++] = uint8_t(Int32Of(value));
    return 0;
}

int Buffer_Fast::Read(eBuffer_Type type, RValue* value) {
    SetReal(value, 0.0);
    if (type != eBuffer_U8) return -4;
    if (m_Position < 0 || m_Position >= int64_t(m_Size)) {
        m_ReadFailed = true;
        return -2;
    }
    // SetReal has already made the value a number, so storing the field is enough. At the end of
    // the data it stays 0, not the -3 that IBuffer::Read gives.
    value->val = m_pData[m_Position++];
    return 0;
}

void Buffer_Fast::Peek(int offset, eBuffer_Type type, RValue* value) {
    // An offset outside the data yields 0 here, while IBuffer::Peek leaves the value untouched.
    SetReal(value, 0.0);
    if (type != eBuffer_U8 || offset < 0 || offset >= int64_t(m_Size)) return;
    value->val = m_pData[offset];
}

void Buffer_Fast::Poke(int offset, eBuffer_Type type, RValue* value) {
    if (type != eBuffer_U8 || m_ReadOnly || offset < 0 || offset >= int64_t(m_Size)) return;
    if (offset + 1 > m_UsedSize) m_UsedSize = offset + 1;
    m_pData[offset] = uint8_t(Int32Of(value));
}

// ---- the buffer table: slots by index in fixed chunks, the two buffer locks, and
// the holds worker jobs keep on the buffers they use -----------------------------------

namespace {

// Slots come in chunks of 32 that are allocated once and never move or shrink,
// so GetIBuffer needs no lock even while a worker thread grows the table.
constexpr int kChunkSlots = 32;
// The table can reach 65536 chunks of 32, which is 2097152 slots.
constexpr int kMaxChunks = 1 << 16;
using Slot = std::atomic<IBuffer*>;
// Just the chunk pointers are fixed in size; a chunk itself is made when the table first grows to
// it.
std::atomic<Slot*> g_chunks[kMaxChunks];
// The number of slots: 0, then 32, doubling whenever no slot is empty.
std::atomic<int32_t> g_BufferCount{0};
// A slot that is taken while its buffer is made outside the lock.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t(1));

// The table functions below do not take this lock; callers do so through Buffer_AutoMutex. Taking
// and emptying slots is guarded by the second one.
Mutex g_bufferMutex("g_pBufferMutex");
Mutex g_allocMutex("Buffer_Alloc");

// Worker holds: FreeAllBuffers waits until none is left.
std::mutex g_holdLock;
std::condition_variable g_holdReleased;
// The sum of the holds on all buffers, changed under g_holdLock; m_JobHolds counts those of a
// single buffer.
int g_holdCount = 0;

Slot* SlotAt(int index) {
    // The acquire pairs with the release in TakeSlot: a thread that sees the larger count also
    // sees the chunks behind it. Index 70 is slot 6 of chunk 2.
    if (index < 0 || index >= g_BufferCount.load(std::memory_order_acquire)) return nullptr;
    Slot* chunk = g_chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk ? &chunk[index % kChunkSlots] : nullptr;
}

// Under the table lock: the first empty slot, growing the table when none is.
int TakeSlot(IBuffer* value) {
    const int count = g_BufferCount.load(std::memory_order_relaxed);
    // The lowest empty slot wins, so the index of a freed buffer is soon used again and an old
    // index may come to name a different buffer.
    for (int i = 0; i < count; ++i) {
        Slot* s = SlotAt(i);
        if (s && s->load(std::memory_order_relaxed) == nullptr) {
            s->store(value, std::memory_order_release);
            return i;
        }
    }
    const int grown = count == 0 ? kChunkSlots : count * 2;
    if (grown / kChunkSlots > kMaxChunks) return -1;
    for (int c = count / kChunkSlots; c < grown / kChunkSlots; ++c)
        if (!g_chunks[c].load(std::memory_order_relaxed)) {
            Slot* chunk = new Slot[kChunkSlots];
            // The slots are emptied before the chunk is published, so a reader cannot meet an
            // unset pointer.
            for (int i = 0; i < kChunkSlots; ++i) chunk[i].store(nullptr, std::memory_order_relaxed);
            g_chunks[c].store(chunk, std::memory_order_release);
        }
    // The count is raised after the chunks are in place. In the other order a reader could accept
    // an index whose chunk is still missing.
    g_BufferCount.store(grown, std::memory_order_release);
    SlotAt(count)->store(value, std::memory_order_release);
    return count;
}

IBuffer* MakeBuffer(int size, int kind, int alignment) {
    if (kind == eBuffer_Format_Fast) return new Buffer_Fast(size, kind, alignment);
    return new Buffer_Standard(size, kind, alignment);
}

// Deletes a buffer that has left the table, unless a worker job still holds it.
void Destroy(IBuffer* b) {
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        // Checked under the same lock as Buffer_JobRelease: either the last hold is already gone
        // and the buffer is deleted here, or it is marked and that release deletes it. Without the
        // lock both or neither could do so.
        if (b->m_JobHolds.load() > 0) {
            b->m_Orphaned.store(true);
            return;
        }
    }
    delete b;
}

}  // namespace

// Usable from start-up: the lock is constant-initialised.
Mutex* g_pBufferMutex = &g_bufferMutex;

Mutex& Buffer_AllocMutex() { return g_allocMutex; }

void Buffer_InitMutexes() {
    g_pBufferMutex = &g_bufferMutex;
    (void)Buffer_AllocMutex();
}

// Holds the lock for as long as the object lives, so an early return or an exception still
// releases it.
Buffer_AutoMutex::Buffer_AutoMutex() {
    KESTOVA_ASSERT(g_pBufferMutex != nullptr);
    if (g_pBufferMutex) g_pBufferMutex->Lock();
}

Buffer_AutoMutex::~Buffer_AutoMutex() {
    KESTOVA_ASSERT(g_pBufferMutex != nullptr);
    if (g_pBufferMutex) g_pBufferMutex->Unlock();
}

int AllocBuffer() {
    g_allocMutex.Lock();
    // The slot is marked as taken, not filled. The caller must follow with Buffer_Store; until
    // then GetIBuffer returns null for it and FreeIBuffer leaves it alone.
    const int slot = TakeSlot(kReserved);
    g_allocMutex.Unlock();
    return slot;
}

void Buffer_Store(int slot, IBuffer* buffer) {
    // The release makes a finished buffer visible to readers without a lock. A buffer already in
    // the slot is not deleted, and storing null makes the slot empty again.
    if (Slot* s = SlotAt(slot)) s->store(buffer, std::memory_order_release);
}

int CreateBuffer(int size, int kind, int alignment) {
    // The kind is checked before a slot is taken, so a refused call does not leave one reserved.
    if (kind < eBuffer_Format_Fixed || kind > eBuffer_Format_VBuffer) {
        ZVError(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return -1;
    }
    const int slot = AllocBuffer();
    if (slot < 0) return -1;
    Buffer_Store(slot, MakeBuffer(size, kind, alignment));
    return slot;
}

int AllocateIBuffer(void* memory, int size, bool owns, int kind, int alignment) {
    const int slot = AllocBuffer();
    if (slot < 0) return -1;
    IBuffer* b = nullptr;
    if (kind == eBuffer_Format_Fast) {
        b = new Buffer_Fast(size, kind, alignment);
        // The fast kind copies the bytes into a block of its own, whereas the other kinds work
        // directly on the given memory.
        b->WriteArray(eBuffer_U8, static_cast<const uint8_t*>(memory), size);
    } else {
        b = new Buffer_Standard(memory, size, kind, alignment, owns);
    }
    // The bytes handed in are existing content, so they count as used from the start.
    b->m_UsedSize = size;
    Buffer_Store(slot, b);
    return slot;
}

IBuffer* GetIBuffer(int index) {
    Slot* s = SlotAt(index);
    if (!s) return nullptr;
    IBuffer* b = s->load(std::memory_order_acquire);
    // An empty slot and a reserved one look alike to callers. The pointer returned is not a hold:
    // a job that uses it while others may free the buffer needs Buffer_JobHold.
    return b == kReserved ? nullptr : b;
}

IBuffer* GetIBuffer(void* data) {
    const int count = g_BufferCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (IBuffer* b = GetIBuffer(i); b && b->m_pData == data) return b;
    return nullptr;
}

bool IsInsideBuffer(const void* p) {
    const auto* q = static_cast<const uint8_t*>(p);
    const int count = g_BufferCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (IBuffer* b = GetIBuffer(i); b && b->m_pData && q >= b->m_pData && q < b->m_pData + b->m_Size) return true;
    return false;
}

// Counts slots, empty ones included, so it is a bound for loops over indices and not the number of
// live buffers; CountBuffers gives that.
int BufferManager_GetBufferCount() { return g_BufferCount.load(std::memory_order_acquire); }

int CountBuffers(int& highest, int& slots) {
    slots = BufferManager_GetBufferCount();
    // Stays -1 when the table holds no buffer.
    highest = -1;
    int live = 0;
    for (int i = 0; i < slots; ++i)
        if (GetIBuffer(i)) {
            ++live;
            highest = i;
        }
    return live;
}

int Buffer_Count() { return BufferManager_GetBufferCount(); }

void FreeIBuffer(int index) {
    // Reading and emptying the slot under the lock lets just one of two calls for the same index
    // get the buffer, so it is not deleted twice.
    g_allocMutex.Lock();
    IBuffer* b = nullptr;
    if (Slot* s = SlotAt(index)) {
        b = s->load(std::memory_order_acquire);
        if (b == kReserved)
            b = nullptr;
        else
            s->store(nullptr, std::memory_order_release);
    }
    g_allocMutex.Unlock();
    // Destroy runs after the unlock, so releasing memory does not hold up threads that want a
    // slot.
    if (b) Destroy(b);
}

void FreeAllBuffers() {
    {
        // Shut-down waits for the jobs that still use buffer memory.
        std::unique_lock<std::mutex> lock(g_holdLock);
        // The predicate is tested again after each wake-up, since a wait may end without a cause.
        // A thread that still has a hold must not call this, as it would wait for itself.
        g_holdReleased.wait(lock, [] { return g_holdCount == 0; });
    }
    const int count = BufferManager_GetBufferCount();
    for (int i = 0; i < count; ++i) FreeIBuffer(i);
}

void Buffer_JobHold(IBuffer* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(g_holdLock);
    // Pair this with one Buffer_JobRelease. The hold delays deletion but does not keep the buffer
    // in the table, so its index can go to another buffer meanwhile.
    buffer->m_JobHolds.fetch_add(1);
    ++g_holdCount;
}

void Buffer_JobRelease(IBuffer* buffer) {
    if (!buffer) return;
    bool orphan = false;
    {
        std::lock_guard<std::mutex> lock(g_holdLock);
        // fetch_sub returns the count before the change, so 1 means this was the last hold. The
        // buffer is deleted just when it has also left the table.
        orphan = buffer->m_JobHolds.fetch_sub(1) == 1 && buffer->m_Orphaned.load();
        --g_holdCount;
    }
    g_holdReleased.notify_all();
    // The decision was stored in a local under the lock, so the deletion itself can run outside
    // it.
    if (orphan) delete buffer;
}

int Buffer_Write_Array(int slot, const uint8_t* bytes, int count) {
    IBuffer* b = GetIBuffer(slot);
    if (!b) {
        ZVError("Illegal Buffer Index %d", slot);
        return -1;
    }
    return b->WriteArray(eBuffer_U8, bytes, count);
}
