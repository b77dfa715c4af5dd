// Feeds one byte string to the netplay library's readers of what arrives from
// the network: a peer's datagram (with the encoded inputs an input message
// carries) or a relay server's datagram. Used by the fuzzer and by its corpus
// test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the reader (even: peer message, odd: relay message);
// the rest is the datagram. A datagram that is read is written back and read
// again, and must come out the same; an input message's inputs are decoded
// as a receiving peer decodes them. Returns 1 when the datagram was read,
// 0 when it was refused.
int FuzzNetplayOnce(const uint8_t* data, size_t size);
