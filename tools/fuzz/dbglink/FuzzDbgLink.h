// Feeds one byte string to the debugger link as a packet a connected
// debugger sent. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes what the commands read (a buffer, a map, a list and a struct) once,
// before the first input (the runtime's value tables set up by the caller).
void FuzzDbgLinkSetUp();
// Runs the bytes as one packet through the dispatcher with a connection that
// keeps the replies, the link's state put back before and after. The size
// word (bytes 8 to 11) is set to the packet's real size, as the server's
// framing guarantees. Every reply must carry its own size. Returns the number
// of replies sent.
int FuzzDbgLinkOnce(const uint8_t* data, size_t size);
