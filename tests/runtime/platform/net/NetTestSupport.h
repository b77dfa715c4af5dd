// Loopback peers, console capture and event collection for the socket tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "runtime/platform/net/Socket.h"

// One networking event taken off the asynchronous queue: its map's entries
// as text ("%g" for numbers) and the bytes of its buffer.
struct NetEvent {
    int number = 0;
    std::map<std::string, std::string> values;
    std::vector<uint8_t> data;
};
// Takes every queued event off the queue (their maps destroyed).
std::vector<NetEvent> DrainNetworkEvents();

// Collects the debug console's lines while alive.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
};

// A blocking listening TCP socket on 127.0.0.1 at an ephemeral port.
class Listener {
public:
    Listener();
    ~Listener();
    int Port() const { return m_port; }
    // The accepted descriptor, or -1 after timeoutMs.
    int Accept(int timeoutMs = 5000);

private:
    int m_fd = -1;
    int m_port = 0;
};

// A host name the resolver refuses on the machine itself (a label longer
// than 63 characters), so no query leaves it.
std::string UnresolvableHost();
// A port on 127.0.0.1 where nothing listens.
int ClosedPort();
// Reads exactly `count` bytes (false on end of stream or after timeoutMs).
bool ReadExactly(int fd, void* out, size_t count, int timeoutMs = 5000);
bool WriteAll(int fd, const void* data, size_t count);
// Reads up to and including "\r\n\r\n".
std::string ReadHeaderBlock(int fd, int timeoutMs = 5000);
// The Sec-WebSocket-Accept value of a request's key.
std::string AcceptOfRequest(const std::string& request);
// A framed packet (12-byte header) around a payload.
std::vector<uint8_t> Framed(const std::string& payload);
// A frame: FIN, opcode, optional mask, payload.
std::vector<uint8_t> Frame(bool fin, int opcode, const std::string& payload, bool masked);
std::string Text(const uint8_t* data, int length);
// The parts one after another.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

// A client socket of `kind` in a slot of its own (freed with the slot).
zvSocket* NewSlotSocket(eSocketType kind);
