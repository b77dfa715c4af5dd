// RFC 6455 frames: the encoder and the header reader that both decoders use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace WebSocketUtil {

// Writes one whole-message frame (FIN, opcode 1 for text or 2 for binary) of
// `length` bytes into `destination`. When *size is smaller than the frame
// needs, stores the needed size in *size and returns false; otherwise writes
// it, stores its size and returns true. A masked frame takes a random key.
bool EncodeWSPacket(uint8_t* destination, int* size, const uint8_t* data, int length, bool mask, bool text);
// The size of the frame EncodeWSPacket writes.
int EncodedSize(int length, bool mask);

}  // namespace WebSocketUtil

// A frame's header.
struct WSFrameHeader {
    bool fin = false;
    int opcode = 0;
    bool masked = false;
    uint64_t length = 0;
    int headerSize = 0;  // with the masking key
    uint8_t key[4] = {};
};
// What ReadWSFrameHeader answers for a header no frame may have: a 64-bit
// length with its top bit set. Nothing after it can be found again, so the
// connection it came on ends.
constexpr int kWSFrameMalformed = -1;
// Reads the header at p: its size when all of it is there, 0 while it is
// not, kWSFrameMalformed for an impossible one. A header read whole has a
// length below 2^63, so length + header size never wraps.
int ReadWSFrameHeader(const uint8_t* p, size_t available, WSFrameHeader* header);
// XORs the payload with the key, byte i with key byte (i mod 4).
void UnmaskWSPayload(uint8_t* payload, size_t length, const uint8_t key[4]);

// Random bytes for keys and masks from the TLS library's generator.
void WebSocket_RandomBytes(uint8_t* out, int count);
