// MD5 (RFC 1321) and SHA-1 (RFC 3174) digests over byte streams, with the
// context records the digest built-ins keep between calls.
#pragma once

#include <cstdint>

struct MD5_CTX {
    uint32_t i[2];       // bit count, low word first
    uint32_t buf[4];     // state
    uint8_t in[64];      // input block
    uint8_t digest[16];  // the result after MD5Final
};

void MD5Init(MD5_CTX* ctx);
void MD5Update(MD5_CTX* ctx, const void* data, unsigned int length);
// Pads and leaves the 16-byte digest in ctx->digest.
void MD5Final(MD5_CTX* ctx);

struct SHA1Context {
    uint32_t Intermediate_Hash[5];
    uint32_t Length_Low;  // in bits
    uint32_t Length_High;
    uint8_t Message_Block[64];
    int32_t Message_Block_Index;
    int32_t Computed;
    int32_t Corrupted;
};

void SHA1Reset(SHA1Context* ctx);
// Ignores a length of 0; marks the context corrupted when used after the result
// was computed or when the bit length overflows 64 bits.
void SHA1Input(SHA1Context* ctx, const void* data, unsigned int length);
// False for a corrupted context; otherwise pads once and leaves the digest in
// the five intermediate hash words.
bool SHA1Result(SHA1Context* ctx);
