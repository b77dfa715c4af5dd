// One packet of a hostile debugger: whatever it holds, the dispatcher reads
// it within its bytes and every reply it sends states its true size.
#include "tools/fuzz/dbglink/FuzzDbgLink.h"

#include <cstring>
#include <vector>

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgServer.h"

namespace {

// Bytes of a reply's own header: magic, size, command.
constexpr size_t kReplyHeader = 12;
// Where a request keeps its size word.
constexpr size_t kSizeWord = 8;

class KeepingSocket : public DbgSocket {
public:
    int Write(const void* data, unsigned length) override {
        const auto* b = static_cast<const uint8_t*>(data);
        replies.emplace_back(b, b + length);
        return int(length);
    }
    std::vector<std::vector<uint8_t>> replies;
};

}  // namespace

void FuzzDbgLinkSetUp() {
    CreateBuffer(64, eBuffer_Format_Grow, 1);
    CreateDsMap();
    CreateDsList();
    static ZVObjectBase* kept = JS_NewStandardObject();
    kept->Add("x", 1.0, 0);
    AddGlobalObject(kept);
}

int FuzzDbgLinkOnce(const uint8_t* data, size_t size) {
    std::vector<uint8_t> packet(data, data + size);
    if (packet.size() >= kSizeWord + 4) {
        const uint32_t real = uint32_t(packet.size());
        std::memcpy(packet.data() + kSizeWord, &real, 4);
    }
    DbgLink_Reset();
    DbgBreakpoints_Reset();
    KeepingSocket socket;
    ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
    for (const std::vector<uint8_t>& reply : socket.replies) {
        if (reply.size() < kReplyHeader) __builtin_trap();
        uint32_t stated = 0;
        std::memcpy(&stated, reply.data() + 4, 4);
        if (stated != reply.size()) __builtin_trap();
    }
    DbgLink_Reset();
    DbgBreakpoints_Reset();
    return int(socket.replies.size());
}
