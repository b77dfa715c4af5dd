// Base64, URL percent-encoding, quote removal and the keyed text decoder.
#include "runtime/core/values/TextEncodings.h"

#include <array>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"

// Converts bytes and zero-terminated texts to and from encoded forms. Base64 works from one
// alphabet: the encoder indexes it directly, while the decoder and the length function use a
// reverse table derived from it at compile time. Results differ in ownership: the Base64 encoder
// and decoder write into the caller's buffer, urlEncode allocates a new text, and DecodeString
// hands out one of four shared buffers in turn. RemoveQuotes edits its argument in place.
char g_DecodeStringBuffer[4][kDecodeStringMax + 1];
int g_DecodeStringIndex = 0;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of each byte as a Base64 character; -1 for "=", the
// terminating zero and anything outside the alphabet.
constexpr std::array<int8_t, 256> MakeSixBits() {
    // Filled with -1 first because 0 is a real six-bit value, the one of 'A'.
    std::array<int8_t, 256> table{};
    for (int8_t& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
    return table;
}
constexpr std::array<int8_t, 256> kSixBits = MakeSixBits();

// The unsigned parameter keeps the index within 0 to 255, also for bytes a signed char would hold
// as negative.
int SixBits(unsigned char c) { return kSixBits[c]; }

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

bool base64_encode(const void* data, int count, char* out, int outSize) {
    if (count < 0) count = 0;
    // Counted in 64 bits so a large count cannot overflow. Five bytes give 4 * ((5 + 2) / 3) = 8
    // characters, so outSize must be at least 9.
    const int64_t encoded = 4 * ((int64_t{count} + 2) / 3);
    if (!out || encoded + 1 > outSize) {
        ZVError(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
            static_cast<int>(encoded), outSize);
        return false;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    char* o = out;
    int i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One or two bytes may remain; their missing bits count as zero. The single byte 0x4D makes v
    // 0x4D0000, whose top two groups are 19 and 16, written as "TQ==".
    const int left = count - i;
    if (left > 0) {
        uint32_t v = uint32_t{in[i]} << 16;
        if (left == 2) v |= uint32_t{in[i + 1]} << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    *o = '\0';
    return true;
}

int base64_decode(const char* text, int outSize, uint8_t* out, bool terminate) {
    if (!text || !out || outSize <= 0) return 0;
    int pos = 0;
    int group[4];
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
        const int bits = SixBits(*p);
        if (bits < 0) break;
        group[n++] = bits;
        if (n == 4) {
            const uint32_t v = (uint32_t(group[0]) << 18) | (uint32_t(group[1]) << 12) | (uint32_t(group[2]) << 6) |
                               uint32_t(group[3]);
            const uint8_t bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            // Bytes past outSize are dropped one by one, so a full group can be stored in part.
            for (uint8_t b : bytes)
                if (pos < outSize) out[pos++] = b;
            n = 0;
        }
    }
    // Two leftover characters carry one byte and three carry two; a single one holds just six bits
    // and is dropped.
    if (n >= 2) {
        uint32_t v = (uint32_t(group[0]) << 18) | (uint32_t(group[1]) << 12);
        if (n == 3) v |= uint32_t(group[2]) << 6;
        const uint8_t bytes[2] = {uint8_t(v >> 16), uint8_t(v >> 8)};
        for (int k = 0; k < n - 1; ++k) {
            // With a terminator wanted, a byte of the last group needs room for the zero after it.
            if (pos + (terminate ? 1 : 0) >= outSize) break;
            out[pos++] = bytes[k];
        }
    }
    if (terminate && pos < outSize) out[pos] = 0;
    return pos;
}

int base64_decoded_length(const char* text) {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    if (n == 0) return 0;
    // Full groups before the last count three bytes each without being inspected; the last group
    // adds one byte per valid character after its first. "TWE=" has last = 0 and counts 'W' and
    // 'E', giving 2.
    const size_t last = 4 * ((n - 1) / 4);
    int length = static_cast<int>(3 * ((n - 1) / 4));
    for (size_t i = last + 1; i < n && SixBits(static_cast<unsigned char>(text[i])) >= 0; ++i) ++length;
    return length;
}

char* urlEncode(const char* text) {
    if (!text) text = "";
    static constexpr char kHex[] = "0123456789ABCDEF";
    const size_t n = std::strlen(text);
    size_t need = 1;
    // The size is measured with the same test the writing loop uses, so the two must change
    // together. "a b" needs 1 + 1 + 3 + 1 = 6 bytes for "a%20b" and its zero.
    for (size_t i = 0; i < n; ++i) need += Unreserved(static_cast<unsigned char>(text[i])) ? 1 : 3;
    char* out = static_cast<char*>(MemoryManager::Alloc(need, __FILE__, __LINE__, false));
    char* o = out;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (Unreserved(c)) {
            *o++ = static_cast<char>(c);
        } else {
            *o++ = '%';
            *o++ = kHex[c >> 4];
            *o++ = kHex[c & 15];
        }
    }
    *o = '\0';
    return out;
}

char* RemoveQuotes(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (*p == '"') *p = ' ';
    return text;
}

const char* DecodeString(const char* text) {
    char* out = g_DecodeStringBuffer[g_DecodeStringIndex];
    // The mask wraps the index from 3 to 0, which works because the number of buffers is a power
    // of two.
    g_DecodeStringIndex = (g_DecodeStringIndex + 1) & 3;
    int i = 0;
    // The buffers are fixed; a longer text is cut rather than written past them.
    if (text)
        for (; i < kDecodeStringMax && text[i]; ++i) out[i] = static_cast<char>(text[i] ^ kDecodeStringKey);
    out[i] = '\0';
    return out;
}
