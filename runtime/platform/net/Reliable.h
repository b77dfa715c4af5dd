// Reliable datagrams on UDP sockets that asked for them: each datagram sent
// reliably carries a checksum and a packet id and is kept, and sent again
// every few seconds, until its receiver acknowledges the id; the receiver
// checks the checksum, drops ids it has seen and acknowledges the new ones
// about once a second. Delivery is at least once, without duplicates and
// without order. Everything here runs under "SocketMutex".
//
// Datagram (little-endian): checksum (CRC-32 of every byte from offset 4 on),
// type (0 unreliable, 1 reliable data, 2 acknowledgement; low byte read),
// packet id (types 1 and 2), then the payload, or for type 2 the ids being
// acknowledged. A type 0 payload starts at offset 8.
#pragma once

#include <cstdint>

class IBuffer;

inline constexpr int kRelyHeaderSize = 12;
inline constexpr int kRelyUnreliableHeaderSize = 8;
inline constexpr int kRelyAckRingSize = 255;

enum : uint32_t {
    eRelyType_Unreliable = 0,
    eRelyType_Reliable = 1,
    eRelyType_Ack = 2,
};

// A sent packet waiting for its acknowledgement, in send order.
struct SRelyEntry {
    int32_t id = 0;
    // The whole datagram, header included; owned. Kept out of the script
    // buffer table, where a script could free or reuse it.
    uint8_t* datagram = nullptr;
    int32_t length = 0;
    char* address = nullptr;
    int32_t port = 0;
    int32_t socket = -1;
    int64_t sent = 0;  // microseconds of the last send
    SRelyEntry* next = nullptr;
    SRelyEntry* previous = nullptr;
};

// One peer (address, port, receiving socket): the ring of the last ids it
// sent, which suppresses repeats, and the ids still to be acknowledged.
struct SRelyAck {
    char* address = nullptr;
    int32_t port = 0;
    int32_t socket = -1;
    uint32_t ids[kRelyAckRingSize] = {};
    uint8_t readIndex = 0;
    uint8_t writeIndex = 0;
    // Ids waiting: the two indices alone cannot tell a full ring from an
    // empty one.
    int32_t waiting = 0;
    SRelyAck* next = nullptr;
    SRelyAck* previous = nullptr;
    int64_t lastAck = 0;  // microseconds
};

extern SRelyEntry* g_reliableHead;
extern SRelyEntry* g_reliableTail;
extern SRelyAck* g_ack_head;
extern SRelyAck* g_ack_tail;
// Ids of every reliable data and acknowledgement packet sent, on any socket.
extern uint32_t g_nextPacketId;
// Seconds: a pending packet older than this is sent again (3).
extern float g_rely_resend_time;
// Seconds: waiting ids are acknowledged once the peer's last acknowledgement
// is older than this (1).
extern float g_ack_send_time;

// Sends `size` bytes of the buffer as reliable data and lists the datagram
// as pending: the size, or a negative result (-1 for a size outside the
// buffer, which sends nothing).
int RelySendReliable(int socketId, const char* address, int port, IBuffer* buffer, int size);
// Sends the buffer's used bytes as a type 0 datagram; the send's result.
int RelySendUnreliable(int socketId, const char* address, int port, IBuffer* buffer);
// Sends an acknowledgement of the ids in the buffer (4 bytes each) and lists
// it as pending; the send's result.
int RelySendAckPacket(int socketId, const char* address, int port, int idBuffer);
// Sends `length` bytes of a buffer (-1: its used length) unframed from the
// slot's socket: the datagram's length, or a negative result.
int RelySendData(int socketId, const char* address, int port, int bufferIndex, int length);
// Checks a datagram that arrived on a reliable socket: the offset of the
// payload to deliver, or -1 when there is nothing to deliver.
int RelyFilterIncomingPacket(int socketId, const uint8_t* data, int length, const char* address, int port);
// The per-frame step: acknowledgements that are due, and at most one resend.
void RelyTick();
// "resend_time" (30 s or less) and "ack_send_time" (10 s or less), keys in
// any case, values decimal seconds. False when refused.
bool RelyConfig(const char* key, const char* value);

// Pending packets.
void RelyAddPacket(SRelyEntry* entry);
// Takes over a malloc'd datagram.
SRelyEntry* RelyAddPacket(int socketId, const char* address, int port, uint8_t* datagram, int length, int id);
SRelyEntry* RelyFindPacket(int id);
void RelyRemovePacket(SRelyEntry* entry);
void RelyDeletePacket(SRelyEntry* entry);
bool RelyDeletePacket(int id);
void RelyClearList();
int RelyPendingCount();

// Peers and their acknowledgements.
SRelyAck* RelyAckFindClient(const char* address, int port, int socketId);
int RelyAckNumPackets(const SRelyAck* record);
void RelyAckClearPackets(SRelyAck* record);
// A new buffer of the waiting ids in ring order, or -1 when none wait.
int RelyAckBuildPacket(const SRelyAck* record);
void RelyAckSendToClient(SRelyAck* record);
// Records an id received from a peer: true when it is new.
bool RelyAckAdd(int socketId, const char* address, int port, uint32_t id);

// Frees both lists and restores the counter and the times (shut-down).
void RelyReset();
