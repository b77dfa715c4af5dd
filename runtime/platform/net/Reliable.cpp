/*
 * Adds numbered, checksummed and acknowledged delivery on top of datagram sockets. Reliable
 * packets and acknowledgements are sent once and put on the pending list, where RelyTick resends
 * them until an acknowledgement naming their id arrives or a resend fails. Incoming datagrams go
 * through RelyFilterIncomingPacket, which notes each new id in a per-peer ring; the ring is sent
 * back when it fills or when g_ack_send_time has passed. The lists are shared state under the
 * recursive SocketMutex, so functions here can call each other while holding it.
 */
#include "runtime/platform/net/Reliable.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"

// Ordered by time of last send, oldest at the head, because new and resent entries both join at
// the tail. RelyTick depends on this when it looks only at the head.
SRelyEntry* g_reliableHead = nullptr;
SRelyEntry* g_reliableTail = nullptr;
SRelyAck* g_ack_head = nullptr;
SRelyAck* g_ack_tail = nullptr;
// One counter numbers both reliable packets and acknowledgements, since the receiver records both
// kinds of id in the same ring.
uint32_t g_nextPacketId = 1;
float g_rely_resend_time = 3.0f;
float g_ack_send_time = 1.0f;

namespace {

// The copy comes from malloc, so it must be released with std::free, not delete. Null becomes an
// empty text, matching how RelyAckFindClient treats a null address.
char* CopyText(const char* text) { return strdup(text ? text : ""); }

double SecondsSince(int64_t micros) {
    // A clock that stepped back counts as age 0. An age of 1500000 microseconds gives 1.5.
    const int64_t age = Timing_Time() - micros;
    return age > 0 ? static_cast<double>(age) / 1000000.0 : 0.0;
}

// The socket a slot sends datagrams from, or null.
zvSocket* DatagramSocket(int socketId) {
    if (socketId < 0 || socketId >= kSocketSlotCount) return nullptr;
    SocketSlot& slot = g_SocketPool[socketId];
    if (!slot.inUse || !slot.socket || slot.socket->IsStreamKind()) return nullptr;
    return slot.socket;
}

// The socket is looked up by id at each send, so a pending entry holds no pointer to a socket that
// may since have been deleted.
int SendBytes(int socketId, const char* address, int port, const uint8_t* data, int length) {
    zvSocket* socket = DatagramSocket(socketId);
    if (!socket || !address) return -1;
    return socket->SendUDPPacket(address, port, data, length, false);
}

// A new malloc'd datagram of the type, with its id, body and checksum; null
// when none could be made.
uint8_t* BuildDatagram(uint32_t type, uint32_t id, const uint8_t* body, int bodyLength, int* total) {
    // Keeps the sum of body and header within int.
    if (bodyLength < 0 || bodyLength > 0x7FFFFFFF - kRelyHeaderSize) return nullptr;
    *total = bodyLength + kRelyHeaderSize;
    auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(*total)));
    if (!out) return nullptr;
    PutLE32(out + 4, type);
    PutLE32(out + 8, id);
    if (bodyLength > 0) std::memcpy(out + kRelyHeaderSize, body, static_cast<size_t>(bodyLength));
    // Written last because it covers everything behind itself: type, id and body. The receiver
    // computes it over the same range, from offset 4.
    PutLE32(out, CalcCRC(out + 4, *total - 4));
    return out;
}

void AppendAck(SRelyAck* record) {
    record->previous = g_ack_tail;
    record->next = nullptr;
    if (g_ack_tail)
        g_ack_tail->next = record;
    else
        g_ack_head = record;
    g_ack_tail = record;
}

}  // namespace

// ---- Pending packets -------------------------------------------------------

void RelyAddPacket(SRelyEntry* entry) {
    // The entry must not be on the list already, as its links are overwritten; RelyTick unlinks it
    // before adding it again.
    SOCKET_AutoMutex lock;
    entry->next = nullptr;
    entry->previous = g_reliableTail;
    if (g_reliableTail)
        g_reliableTail->next = entry;
    else
        g_reliableHead = entry;
    g_reliableTail = entry;
}

// Takes over the malloc'd datagram, which RelyDeletePacket later frees, but makes its own copy of
// the address.
SRelyEntry* RelyAddPacket(int socketId, const char* address, int port, uint8_t* datagram, int length, int id) {
    auto* entry = new SRelyEntry;
    entry->id = id;
    entry->datagram = datagram;
    entry->length = length;
    entry->address = CopyText(address);
    entry->port = port;
    entry->socket = socketId;
    entry->sent = Timing_Time();
    RelyAddPacket(entry);
    return entry;
}

SRelyEntry* RelyFindPacket(int id) {
    SOCKET_AutoMutex lock;
    for (SRelyEntry* e = g_reliableHead; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

// Only unlinks; the entry stays allocated so that it can be listed again. The comparisons with
// head and tail leave the list intact when the entry is not on it.
void RelyRemovePacket(SRelyEntry* entry) {
    SOCKET_AutoMutex lock;
    if (entry->previous)
        entry->previous->next = entry->next;
    else if (g_reliableHead == entry)
        g_reliableHead = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else if (g_reliableTail == entry)
        g_reliableTail = entry->previous;
    entry->next = entry->previous = nullptr;
}

void RelyDeletePacket(SRelyEntry* entry) {
    if (!entry) return;
    RelyRemovePacket(entry);
    std::free(entry->datagram);
    std::free(entry->address);
    delete entry;
}

bool RelyDeletePacket(int id) {
    SOCKET_AutoMutex lock;
    SRelyEntry* entry = RelyFindPacket(id);
    // Normal when an id is acknowledged after its packet has already been removed.
    if (!entry) return false;
    RelyDeletePacket(entry);
    return true;
}

void RelyClearList() {
    SOCKET_AutoMutex lock;
    while (g_reliableHead) RelyDeletePacket(g_reliableHead);
}

int RelyPendingCount() {
    SOCKET_AutoMutex lock;
    int n = 0;
    for (SRelyEntry* e = g_reliableHead; e; e = e->next) ++n;
    return n;
}

// ---- Sending ---------------------------------------------------------------

int RelySendData(int socketId, const char* address, int port, int bufferIndex, int length) {
    // Sends the buffer's bytes bare, without header, id or resending. A length of -1 stands for
    // the used size.
    IBuffer* buffer = GetIBuffer(bufferIndex);
    if (!buffer) return -1;
    if (length == -1) length = buffer->UsedSize();
    if (length < 0 || length > buffer->Size()) return -1;
    return SendBytes(socketId, address, port, buffer->Data(), length);
}

int RelySendReliable(int socketId, const char* address, int port, IBuffer* buffer, int size) {
    SOCKET_AutoMutex lock;
    // Only the buffer's own bytes go out.
    if (!buffer || size < 0 || size > buffer->Size()) return -1;
    const uint32_t id = g_nextPacketId++;
    int length = 0;
    uint8_t* datagram = BuildDatagram(eRelyType_Reliable, id, buffer->Data(), size, &length);
    if (!datagram) return -1;
    const int sent = SendBytes(socketId, address, port, datagram, length);
    // Listed whatever the send gave: a failed first send is retried like a lost one.
    RelyAddPacket(socketId, address, port, datagram, length, static_cast<int>(id));
    // The header is taken off the result in both directions, so a full send of a 20-byte body
    // gives 20 and a send error of -1 gives -1 minus the header size.
    if (sent < 0) return sent - kRelyHeaderSize;
    if (sent <= kRelyHeaderSize) return -4;
    return sent - kRelyHeaderSize;
}

// No id is spent and nothing is listed, so a lost datagram of this type is not sent again.
int RelySendUnreliable(int socketId, const char* address, int port, IBuffer* buffer) {
    SOCKET_AutoMutex lock;
    if (!buffer) return -1;
    const int used = buffer->UsedSize();
    std::vector<uint8_t> out(static_cast<size_t>(used) + kRelyUnreliableHeaderSize);
    PutLE32(out.data() + 4, eRelyType_Unreliable);
    if (used > 0) std::memcpy(out.data() + kRelyUnreliableHeaderSize, buffer->Data(), static_cast<size_t>(used));
    PutLE32(out.data(), CalcCRC(out.data() + 4, static_cast<int>(out.size()) - 4));
    return SendBytes(socketId, address, port, out.data(), static_cast<int>(out.size()));
}

int RelySendAckPacket(int socketId, const char* address, int port, int idBuffer) {
    SOCKET_AutoMutex lock;
    IBuffer* ids = GetIBuffer(idBuffer);
    if (!ids) return -1;
    const uint32_t id = g_nextPacketId++;
    int length = 0;
    uint8_t* datagram = BuildDatagram(eRelyType_Ack, id, ids->Data(), ids->UsedSize(), &length);
    if (!datagram) return -1;
    const int r = SendBytes(socketId, address, port, datagram, length);
    // The acknowledgement is itself pending until the peer confirms its id, so losing it only
    // delays the ids it carries.
    RelyAddPacket(socketId, address, port, datagram, length, static_cast<int>(id));
    return r;
}

// ---- Acknowledgements ------------------------------------------------------

SRelyAck* RelyAckFindClient(const char* address, int port, int socketId) {
    SOCKET_AutoMutex lock;
    // The local socket is part of the key: one peer reached through two sockets has two records,
    // each with its own ring.
    for (SRelyAck* r = g_ack_head; r; r = r->next)
        if (r->port == port && r->socket == socketId && std::strcmp(r->address, address ? address : "") == 0) return r;
    return nullptr;
}

int RelyAckNumPackets(const SRelyAck* record) { return record ? record->waiting : 0; }

void RelyAckClearPackets(SRelyAck* record) {
    // The ids stay in the ring after being acknowledged, so RelyAckAdd still recognises a late
    // duplicate until the slot is overwritten.
    record->readIndex = record->writeIndex;
    record->waiting = 0;
}

int RelyAckBuildPacket(const SRelyAck* record) {
    const int n = RelyAckNumPackets(record);
    if (n <= 0) return -1;
    const int index = CreateBuffer(n * 4, eBuffer_Format_Fast, 1);
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer) return -1;
    // Starts at the oldest waiting id and wraps: with readIndex on the last slot and two waiting,
    // it takes that slot and then slot 0.
    int at = record->readIndex;
    for (int i = 0; i < n; ++i) {
        PutLE32(buffer->Data() + i * 4, record->ids[at]);
        at = (at + 1) % kRelyAckRingSize;
    }
    // The ids were written straight into the data, so the used size is set by hand;
    // RelySendAckPacket takes it as the body length.
    buffer->m_UsedSize = n * 4;
    return index;
}

void RelyAckSendToClient(SRelyAck* record) {
    SOCKET_AutoMutex lock;
    const int ids = RelyAckBuildPacket(record);
    if (ids < 0) return;
    RelySendAckPacket(record->socket, record->address, record->port, ids);
    // The datagram has its own copy of the ids, so the buffer can go at once.
    FreeIBuffer(ids);
    RelyAckClearPackets(record);
    record->lastAck = Timing_Time();
}

bool RelyAckAdd(int socketId, const char* address, int port, uint32_t id) {
    SOCKET_AutoMutex lock;
    SRelyAck* record = RelyAckFindClient(address, port, socketId);
    if (!record) {
        record = new SRelyAck;
        record->address = CopyText(address);
        record->port = port;
        record->socket = socketId;
        record->lastAck = Timing_Time();
        AppendAck(record);
    } else {
        // Searches the whole ring, not just the waiting part, to catch ids that were already
        // acknowledged.
        for (uint32_t seen : record->ids) {
            if (seen == id) {
                dbg_csol.Output("Already received packet %d from %s:%d\n", static_cast<int>(id), address, port);
                return false;
            }
        }
    }
    record->ids[record->writeIndex] = id;
    record->writeIndex = static_cast<uint8_t>((record->writeIndex + 1) % kRelyAckRingSize);
    // A full ring is acknowledged at once: one more id would overwrite one
    // that was never acknowledged.
    if (++record->waiting >= kRelyAckRingSize) RelyAckSendToClient(record);
    return true;
}

// ---- Receiving -------------------------------------------------------------

int RelyFilterIncomingPacket(int socketId, const uint8_t* data, int length, const char* address, int port) {
    // Returns the offset at which the payload starts, or -1 when there is nothing to pass on,
    // which includes every acknowledgement.
    SOCKET_AutoMutex lock;
    const uint32_t type = length >= kRelyUnreliableHeaderSize ? (GetLE32(data + 4) & 0xFF) : 0xFF;
    const bool hasId = type == eRelyType_Reliable || type == eRelyType_Ack;
    // Must precede the checksum and the id, which read bytes that a shorter datagram lacks.
    if (length < kRelyUnreliableHeaderSize || (hasId && length < kRelyHeaderSize)) {
        dbg_csol.Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return -1;
    }
    if (CalcCRC(data + 4, length - 4) != GetLE32(data)) {
        dbg_csol.Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return -1;
    }
    switch (type) {
        case eRelyType_Ack: {
            // A repeated acknowledgement stops here, as its ids were handled the first time.
            if (!RelyAckAdd(socketId, address, port, GetLE32(data + 8))) return -1;
            // Only whole ids: a ragged tail is not read.
            for (int at = kRelyHeaderSize; at + 4 <= length; at += 4)
                RelyDeletePacket(static_cast<int>(GetLE32(data + at)));
            return -1;
        }
        case eRelyType_Reliable:
            // A duplicate gives -1, so a resent message is not delivered twice while its id is
            // still in the ring.
            return RelyAckAdd(socketId, address, port, GetLE32(data + 8)) ? kRelyHeaderSize : -1;
        case eRelyType_Unreliable:
            return kRelyUnreliableHeaderSize;
        default:
            dbg_csol.Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
            return -1;
    }
}

// ---- The per-frame step and settings ----------------------------------------

void RelyTick() {
    SOCKET_AutoMutex lock;
    for (SRelyAck* r = g_ack_head; r; r = r->next)
        if (r->waiting > 0 && SecondsSince(r->lastAck) > g_ack_send_time) RelyAckSendToClient(r);

    while (SRelyEntry* entry = g_reliableHead) {
        // The head was sent longest ago, so if it is not due, none behind it is.
        if (!(SecondsSince(entry->sent) > g_rely_resend_time)) break;
        RelyRemovePacket(entry);
        if (SendBytes(entry->socket, entry->address, entry->port, entry->datagram, entry->length) < 0) {
            // A socket that is gone: the entry is dropped for good.
            RelyDeletePacket(entry);
            continue;
        }
        // With a fresh time the entry goes to the tail, which keeps the list in order. The loop
        // then ends, so a tick makes at most one successful resend.
        entry->sent = Timing_Time();
        RelyAddPacket(entry);
        break;
    }
}

bool RelyConfig(const char* key, const char* value) {
    if (!key || !value) return false;
    // strtod reports a range error through errno but does not clear an older value.
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    // The whole text must be a number.
    if (end == value || *end != 0 || errno != 0 || seconds != seconds) return false;
    SOCKET_AutoMutex lock;
    if (strcasecmp(key, "resend_time") == 0) {
        if (seconds > 30) return false;
        g_rely_resend_time = static_cast<float>(seconds);
        return true;
    }
    if (strcasecmp(key, "ack_send_time") == 0) {
        if (seconds > 10) return false;
        g_ack_send_time = static_cast<float>(seconds);
        return true;
    }
    return false;
}

void RelyReset() {
    SOCKET_AutoMutex lock;
    RelyClearList();
    while (SRelyAck* r = g_ack_head) {
        // The next link is read before its record is deleted.
        g_ack_head = r->next;
        std::free(r->address);
        delete r;
    }
    g_ack_tail = nullptr;
    g_nextPacketId = 1;
    g_rely_resend_time = 3.0f;
    g_ack_send_time = 1.0f;
}
