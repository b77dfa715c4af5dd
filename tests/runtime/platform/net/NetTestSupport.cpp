/*
 * Gives the socket tests loopback peers, ready-made bytes to send and a readable view of what came
 * out. Console text flows through a global hook into one string guarded by a mutex, so two
 * captures alive at once would share it, and the end of either removes the hook. Queued events are
 * copied into plain maps and bytes before the queue is cleared, so tests can keep them. The
 * descriptor helpers loop over partial transfers and report failure through their result.
 */
#include "tests/runtime/platform/net/NetTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"

namespace {

std::mutex s_linesMutex;
std::string s_lines;

void Collect(const char* text) {
    std::lock_guard<std::mutex> lock(s_linesMutex);
    s_lines += text;
}

std::string ValueText(const RValue* v) {
    if (!v) return "";
    if (KIND_OF(v) == KIND_STRING) return RValueStringText(v);
    // A reference keeps its index in the low 32 bits. As plain decimal text it can be turned back
    // into a buffer index with std::stoi when events are drained.
    if (KIND_OF(v) == KIND_REF) return std::to_string(static_cast<int32_t>(v->v64 & 0xFFFFFFFF));
    char text[64];
    // Other kinds are read as a double. "%g" keeps six significant digits, so port 65535 stays
    // exact while 1234567 would become 1.23457e+06.
    std::snprintf(text, sizeof(text), "%g", v->val);
    return text;
}

}  // namespace

ConsoleCapture::ConsoleCapture() {
    std::lock_guard<std::mutex> lock(s_linesMutex);
    s_lines.clear();
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = Collect;
}

ConsoleCapture::~ConsoleCapture() {
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
}

std::string ConsoleCapture::Text() const {
    std::lock_guard<std::mutex> lock(s_linesMutex);
    return s_lines;
}

std::vector<NetEvent> DrainNetworkEvents() {
    std::vector<NetEvent> events;
    {
        HTTP_AutoMutex lock;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) {
            int mapIndex = -1;
            NetEvent e;
            // The entry's handler builds the map, stores its index in mapIndex and returns the
            // event number. Without a handler the index stays -1, and an entry that yields no map
            // is skipped.
            e.number = r->m_pProcess ? r->m_pProcess(r, r->m_pUserData, &mapIndex) : 0;
            CDS_Map* map = GetDsMap(mapIndex);
            if (!map) continue;
            for (int i = 0; i < map->Size(); ++i) {
                const RValue* key = map->KeyAt(i);
                if (KIND_OF(key) != KIND_STRING) continue;
                e.values[RValueStringText(key)] = ValueText(map->ValueAt(i));
            }
            // The map holds just the buffer's index, so the bytes are copied out here.
            if (e.values.count("buffer")) {
                if (IBuffer* b = GetIBuffer(std::stoi(e.values["buffer"])))
                    e.data.assign(b->Data(), b->Data() + b->UsedSize());
            }
            DestroyDsMap(mapIndex, false);
            events.push_back(std::move(e));
        }
    }
    // Runs after the scope above has released the queue's lock.
    Http_FreeAll();
    return events;
}

Listener::Listener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    // On failure the port stays 0 and the test is marked as failed, but the constructor still
    // returns, so the test body runs on.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(m_fd, 8) != 0) {
        ADD_FAILURE() << "cannot listen on loopback";
        return;
    }
    socklen_t length = sizeof(a);
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
}

Listener::~Listener() {
    if (m_fd >= 0) ::close(m_fd);
}

int Listener::Accept(int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return -1;
    return ::accept(m_fd, nullptr, nullptr);
}

std::string UnresolvableHost() { return std::string(70, 'a') + ".invalid"; }

// Binding to port 0 makes the system choose a free port. Its number is read back before the socket
// closes, and as listen is not called, connecting there is refused.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool ReadExactly(int fd, void* out, size_t count, int timeoutMs) {
    auto* p = static_cast<uint8_t*>(out);
    size_t got = 0;
    while (got < count) {
        pollfd pf{fd, POLLIN, 0};
        // The time-out applies to each wait and not to the whole read, so a peer that trickles
        // bytes can keep this going for longer than timeoutMs.
        if (::poll(&pf, 1, timeoutMs) <= 0) return false;
        ssize_t n = ::recv(fd, p + got, count - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error result; without it SIGPIPE
        // would end the test program.
        ssize_t n = ::send(fd, p, count, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

std::string ReadHeaderBlock(int fd, int timeoutMs) {
    std::string block;
    char c;
    while (block.size() < 65536 && block.find("\r\n\r\n") == std::string::npos) {
        // Reading byte by byte leaves whatever follows the blank line in the socket for the next
        // reader. On a time-out or end of stream the part read so far is returned.
        if (!ReadExactly(fd, &c, 1, timeoutMs)) break;
        block += c;
    }
    return block;
}

std::string AcceptOfRequest(const std::string& request) {
    size_t at = request.find("Sec-WebSocket-Key: ");
    if (at == std::string::npos) return "";
    // 19 is the length of "Sec-WebSocket-Key: ", so the key runs from there to the end of its
    // line.
    at += 19;
    std::string key = request.substr(at, request.find("\r\n", at) - at);
    std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, text.data(), static_cast<unsigned>(text.size()));
    SHA1Result(&ctx);
    uint8_t digest[20];
    // The hash comes as five 32-bit words, each written high byte first. The 20 bytes encode to 28
    // characters, which fit the 32-byte array with their terminator.
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<uint8_t>(ctx.Intermediate_Hash[i] >> (24 - 8 * b));
    char out[32];
    base64_encode(digest, 20, out, sizeof(out));
    return out;
}

std::vector<uint8_t> Framed(const std::string& payload) {
    std::vector<uint8_t> out(12 + payload.size());
    PutLE32(out.data(), kPacketMagic);
    PutLE32(out.data() + 4, 12);
    // The size word leaves the header out: "bb" gives a size of 2 in a packet of 14 bytes.
    PutLE32(out.data() + 8, static_cast<uint32_t>(payload.size()));
    std::memcpy(out.data() + 12, payload.data(), payload.size());
    return out;
}

std::vector<uint8_t> Frame(bool fin, int opcode, const std::string& payload, bool masked) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>((fin ? 0x80 : 0) | opcode));
    uint8_t m = masked ? 0x80 : 0;
    size_t n = payload.size();
    // The shortest of the three length forms is used: 5 takes one byte, 300 is written as 126,
    // 0x01, 0x2C, and 65536 as 127 followed by eight bytes, high byte first.
    if (n <= 125) {
        out.push_back(static_cast<uint8_t>(m | n));
    } else if (n <= 65535) {
        out.push_back(m | 126);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(m | 127);
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
    }
    // A fixed key makes masked frames the same on every run. Payload byte i is combined with key
    // byte i modulo 4.
    const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) out.insert(out.end(), key, key + 4);
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(payload[i]) ^ (masked ? key[i & 3] : 0));
    return out;
}

std::string Text(const uint8_t* data, int length) {
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

zvSocket* NewSlotSocket(eSocketType kind) {
    const int id = AllocSocket();
    auto* s = new zvSocket(kind, kClientMaxMessageSize);
    s->m_socketId = id;
    // Once in the pool, the socket is reached through its id, and FreeSocket on that slot is what
    // disposes of it.
    g_SocketPool[id].socket = s;
    return s;
}
