// MD5 and SHA-1.
#include "runtime/core/support/Digest.h"

#include <cstring>

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the callers here pass 1 to 30.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// ---- MD5 -------------------------------------------------------------------

constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5S[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                           14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                           4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// Folds one 64-byte block into the state. Words are assembled lowest byte first, so the result
// depends neither on the machine's byte order nor on the block's alignment.
void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    for (int k = 0; k < 16; ++k)
        m[k] = uint32_t(block[4 * k]) | uint32_t(block[4 * k + 1]) << 8 | uint32_t(block[4 * k + 2]) << 16 |
               uint32_t(block[4 * k + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Four rounds of 16 steps, each with its own mixing function f and its own order g of reading
    // the message words. The masks with 15 keep g inside m: at k = 20, 5 * 20 + 1 = 101 gives word
    // 5.
    for (int k = 0; k < 64; ++k) {
        uint32_t f;
        int g;
        if (k < 16) {
            f = (b & c) | (~b & d);
            g = k;
        } else if (k < 32) {
            f = (d & b) | (~d & c);
            g = (5 * k + 1) & 15;
        } else if (k < 48) {
            f = b ^ c ^ d;
            g = (3 * k + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * k) & 15;
        }
        // d is saved first because the shift of the four variables overwrites it before a takes
        // its value.
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kMd5K[k] + m[g], kMd5S[k]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- SHA-1 -----------------------------------------------------------------

void Sha1ProcessBlock(SHA1Context* ctx) {
    static constexpr uint32_t K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(ctx->Message_Block[4 * t]) << 24 | uint32_t(ctx->Message_Block[4 * t + 1]) << 16 |
               uint32_t(ctx->Message_Block[4 * t + 2]) << 8 | uint32_t(ctx->Message_Block[4 * t + 3]);
    // Stretches the 16 message words to 80; each new word needs only earlier ones, so the loop
    // must run upwards.
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx->Intermediate_Hash[0], b = ctx->Intermediate_Hash[1], c = ctx->Intermediate_Hash[2],
             d = ctx->Intermediate_Hash[3], e = ctx->Intermediate_Hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40)
            f = b ^ c ^ d;
        else if (t < 60)
            f = (b & c) | (b & d) | (c & d);
        else
            f = b ^ c ^ d;
        const uint32_t temp = Rotl(a, 5) + f + e + w[t] + K[t / 20];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    // Adding to the previous hash words, rather than replacing them, chains this block to those
    // before it.
    ctx->Intermediate_Hash[0] += a;
    ctx->Intermediate_Hash[1] += b;
    ctx->Intermediate_Hash[2] += c;
    ctx->Intermediate_Hash[3] += d;
    ctx->Intermediate_Hash[4] += e;
    // The block is used up, so SHA1Input starts filling again at byte 0.
    ctx->Message_Block_Index = 0;
}

}  // namespace

void MD5Init(MD5_CTX* ctx) {
    ctx->i[0] = ctx->i[1] = 0;
    ctx->buf[0] = 0x67452301;
    ctx->buf[1] = 0xefcdab89;
    ctx->buf[2] = 0x98badcfe;
    ctx->buf[3] = 0x10325476;
    std::memset(ctx->in, 0, sizeof ctx->in);
    std::memset(ctx->digest, 0, sizeof ctx->digest);
}

void MD5Update(MD5_CTX* ctx, const void* data, unsigned int length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Bytes already waiting in ctx->in, taken from the old bit count; this must be read before the
    // count is advanced below.
    unsigned int used = (ctx->i[0] >> 3) & 0x3F;
    const uint32_t bitsLow = ctx->i[0] + (uint32_t(length) << 3);
    if (bitsLow < ctx->i[0]) ++ctx->i[1];  // carry into the high word
    // The shift by 3 above loses the top three bits of length, which belong to the high word:
    // 0x20000000 bytes add 0 to the low word and 1 here.
    ctx->i[1] += uint32_t(length) >> 29;
    ctx->i[0] = bitsLow;
    // Tops up the block and transforms it as soon as it is full, so at most 63 bytes remain for
    // the next call.
    while (length > 0) {
        const unsigned int take = length < 64 - used ? length : 64 - used;
        std::memcpy(ctx->in + used, p, take);
        used += take;
        p += take;
        length -= take;
        if (used == 64) {
            Md5Transform(ctx->buf, ctx->in);
            used = 0;
        }
    }
}

void MD5Final(MD5_CTX* ctx) {
    // The message length is saved now because the padding also goes through MD5Update, which
    // advances the count.
    uint8_t bits[8];
    for (int k = 0; k < 4; ++k) {
        bits[k] = uint8_t(ctx->i[0] >> (8 * k));
        bits[k + 4] = uint8_t(ctx->i[1] >> (8 * k));
    }
    const unsigned int used = (ctx->i[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length, and always adds at least one byte.
    // With 3 bytes waiting it adds 53, ending the block at 64; with 56 waiting it adds 64, the
    // whole of kPadding, and spills into a second block.
    const unsigned int padLength = used < 56 ? 56 - used : 120 - used;
    static const uint8_t kPadding[64] = {0x80};
    MD5Update(ctx, kPadding, padLength);
    MD5Update(ctx, bits, 8);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) ctx->digest[4 * k + j] = uint8_t(ctx->buf[k] >> (8 * j));
}

void SHA1Reset(SHA1Context* ctx) {
    ctx->Length_Low = ctx->Length_High = 0;
    ctx->Message_Block_Index = 0;
    ctx->Intermediate_Hash[0] = 0x67452301;
    ctx->Intermediate_Hash[1] = 0xEFCDAB89;
    ctx->Intermediate_Hash[2] = 0x98BADCFE;
    ctx->Intermediate_Hash[3] = 0x10325476;
    ctx->Intermediate_Hash[4] = 0xC3D2E1F0;
    std::memset(ctx->Message_Block, 0, sizeof ctx->Message_Block);
    ctx->Computed = 0;
    ctx->Corrupted = 0;
}

void SHA1Input(SHA1Context* ctx, const void* data, unsigned int length) {
    if (length == 0) return;
    // Once the result is computed the hash words already include the padding, so further input
    // cannot extend the message. The corrupted mark makes later SHA1Result calls return false
    // until SHA1Reset.
    if (ctx->Computed) {
        ctx->Corrupted = 1;
        return;
    }
    if (ctx->Corrupted) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length-- && !ctx->Corrupted) {
        ctx->Message_Block[ctx->Message_Block_Index++] = *p++;
        ctx->Length_Low += 8;
        // Length_Low grows in steps of 8 and so reaches exactly 0 when it wraps, which is the
        // moment to carry.
        if (ctx->Length_Low == 0) {
            ++ctx->Length_High;
            if (ctx->Length_High == 0) ctx->Corrupted = 1;  // more than 2^64 bits
        }
        if (ctx->Message_Block_Index == 64) Sha1ProcessBlock(ctx);
    }
}

bool SHA1Result(SHA1Context* ctx) {
    if (ctx->Corrupted) return false;
    if (!ctx->Computed) {
        int idx = ctx->Message_Block_Index;
        // There is always room for this byte, because SHA1Input processes a block as soon as it
        // holds 64 and so leaves the index at 63 or less.
        ctx->Message_Block[idx++] = 0x80;
        // The length needs bytes 56 to 63. After 55 message bytes idx is 56 and one block is
        // enough; after 56 it is 57, so this block is filled with zeros and processed, and the
        // length goes into another.
        if (idx > 56) {
            while (idx < 64) ctx->Message_Block[idx++] = 0;
            Sha1ProcessBlock(ctx);
            idx = 0;
        }
        while (idx < 56) ctx->Message_Block[idx++] = 0;
        // The bit length goes in highest byte first: a 3-byte message has 24 bits, so byte 63 is
        // 0x18 and the seven before it are 0.
        for (int k = 0; k < 4; ++k) {
            ctx->Message_Block[56 + k] = uint8_t(ctx->Length_High >> (24 - 8 * k));
            ctx->Message_Block[60 + k] = uint8_t(ctx->Length_Low >> (24 - 8 * k));
        }
        Sha1ProcessBlock(ctx);
        std::memset(ctx->Message_Block, 0, sizeof ctx->Message_Block);
        ctx->Length_Low = ctx->Length_High = 0;
        // Later calls skip the padding and return true with the same hash words; padding twice
        // would change the digest.
        ctx->Computed = 1;
    }
    return true;
}
