// Text encodings of the run-time library: Base64 (RFC 4648 alphabet and
// padding), URL percent-encoding, quote removal and the one-byte-key decoder.
#pragma once

#include <cstdint>

// The key the stored texts are combined with; whatever produces texts for
// DecodeString combines them with the same byte.
inline constexpr uint8_t kDecodeStringKey = 0x5A;
// The longest text DecodeString decodes; longer ones are cut to this length.
inline constexpr int kDecodeStringMax = 4095;

// Writes the Base64 text of `count` bytes and a terminating zero into `out`.
// The buffer must hold 4 * ceil(count / 3) + 1 bytes; a smaller one gets
// nothing and raises an error. Returns false then.
bool base64_encode(const void* data, int count, char* out, int outSize);
// Decodes `text` up to its first "=" or character outside the alphabet into
// at most `outSize` bytes. With `terminate`, a final partial group is kept
// only while a byte stays free after it, and a zero follows when it fits.
// Returns the number of data bytes written.
int base64_decode(const char* text, int outSize, uint8_t* out, bool terminate);
// The number of bytes `text` decodes to; 0 for an empty text.
int base64_decoded_length(const char* text);
// A new text (the caller frees it with the memory manager) with every byte
// but letters, digits and "-._~" written as "%XX".
char* urlEncode(const char* text);
// Replaces every double quote of `text` by a space; returns `text`.
char* RemoveQuotes(char* text);
// `text` combined byte by byte with the key, in the next of four rotating
// buffers: the result stays valid until the fourth following call.
const char* DecodeString(const char* text);

extern char g_DecodeStringBuffer[4][kDecodeStringMax + 1];
extern int g_DecodeStringIndex;
