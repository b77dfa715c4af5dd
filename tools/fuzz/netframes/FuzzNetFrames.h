// Feeds one byte string, cut into reads, to the socket's decoders: framed
// packets on a stream and as a datagram, WebSocket frames on a server
// connection (and the framed packets inside them), and the WebSocket client's
// decoder behind an accepted upgrade. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses where the rest is cut into reads. Returns the number
// of messages the decoders handed out.
int FuzzNetFramesOnce(const uint8_t* data, size_t size);
