// Framed packets on streams and datagrams, and the client half of the
// framed connection's handshake.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketClient.h"

// Turns raw bytes into messages and back, and runs the client's half of the handshake. UnpackKTS
// takes one message per call off the range between cursor and end, keeping an unfinished stream
// packet in m_packetAcc until later bytes complete it. SendPacket puts the same 12-byte header
// before outgoing data. ProcessKTSHandshake advances m_handshakeStep from 0 to 1 to 3: it checks
// the server's identification, answers with the login, then checks the reply.
void BuildLoginPacket(uint8_t out[kLoginSize]) {
    PutLE32(out, kLoginWord1);
    PutLE32(out + 4, kLoginWord2);
    PutLE32(out + 8, kLoginSize);
    PutLE32(out + 12, 0);
}

void BuildReplyPacket(uint8_t out[kReplySize]) {
    PutLE32(out, kReplyWord1);
    PutLE32(out + 4, kReplyWord2);
    PutLE32(out + 8, kReplySize);
}

// On true, message points into the caller's bytes or into m_packetAcc.block, so it lasts only as
// long as those do, and the cursor stands behind it for the next call.
bool zvSocket::UnpackKTS(uint8_t** cursor, uint8_t** end, uint8_t** message, int* length) {
    // The rest of a discarded oversized packet.
    if (m_packetAcc.skip > 0) {
        // If a 100012-byte packet came with 1012 bytes present, skip is 99000. A read of 60000 is
        // then swallowed whole, and the next one resumes 39000 bytes in.
        int64_t skip = std::min<int64_t>(m_packetAcc.skip, *end - *cursor);
        *cursor += skip;
        m_packetAcc.skip -= skip;
        if (*cursor == *end) return false;
    }
    // Bytes kept from an earlier read go first.
    if (m_packetAcc.used > 0 && !(*cursor >= m_packetAcc.block && *cursor < m_packetAcc.block + m_packetAcc.capacity)) {
        m_packetAcc.Append(*cursor, *end - *cursor);
        *cursor = m_packetAcc.block;
        *end = m_packetAcc.block + m_packetAcc.used;
        // The bytes now belong to the cursor's range, and keep stores again what stays unfinished.
        // With the old count, bytes already handed out could reappear before the next read.
        m_packetAcc.used = 0;
    }
    const bool stream = IsStreamKind();
    int64_t available = *end - *cursor;
    // Sees available by reference, so oversized packets dropped by the loop are already deducted.
    // A stream's rest waits for more bytes; a datagram has no continuation, so its rest goes out
    // as a message.
    auto keep = [&]() {
        if (!stream) {
            if (available <= 0) return false;
            *message = *cursor;
            *length = static_cast<int>(available);
            *cursor = *end;
            return true;
        }
        m_packetAcc.Keep(*cursor, available);
        *cursor = *end;
        return false;
    };

    if (m_pOwningServer && m_state == eSocketState_Login) {
        // A login of which 10 of 16 bytes have come is held back on a stream until the other 6
        // arrive.
        if (available < kLoginSize) return keep();
        *message = *cursor;
        *length = kLoginSize;
        *cursor += kLoginSize;
        return true;
    }
    if (m_pOwningServer && m_state == eSocketState_Upgrade) {
        if (available <= 0) return false;
        *message = *cursor;
        *length = static_cast<int>(available);
        *cursor = *end;
        return true;
    }
    if (m_raw && stream) {
        if (available <= 0) return false;
        *message = *cursor;
        *length = static_cast<int>(available);
        *cursor = *end;
        return true;
    }

    while (available >= kPacketHeaderSize) {
        uint32_t magic = GetLE32(*cursor);
        uint32_t headerSize = GetLE32(*cursor + 4);
        int32_t size = static_cast<int32_t>(GetLE32(*cursor + 8));
        bool framed = magic == kPacketMagic && headerSize == kPacketHeaderSize;
        bool debugger = magic == kDebuggerPacketMagic && headerSize == kDebuggerHeaderSize;
        // A debugger packet's size counts its header: less than that cannot be one.
        bool malformed = (!framed && !debugger) || size < 0 || (debugger && size < kDebuggerHeaderSize);
        if (malformed) {
            // After a bad header a stream gives no hint where the next packet starts, so the whole
            // range is dropped. A datagram has its own boundary and is passed on unframed.
            if (stream) {
                dbg_csol.Output(
                    "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n",
                    m_socketId);
                *cursor = *end;
                return false;
            }
            *message = *cursor;
            *length = static_cast<int>(available);
            *cursor = *end;
            return true;
        }
        // Held in 64 bits because a size near the int32_t limit plus 12 would overflow. A framed
        // size of 5 gives 17; a debugger size of 60 is already the total.
        int64_t total = framed ? static_cast<int64_t>(size) + kPacketHeaderSize : size;
        // Tested before completeness, so an oversized message is not gathered in m_packetAcc: it
        // is stepped over, or its missing part is left to skip.
        if (size > m_maxMessageSize) {
            dbg_csol.Output(
                "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase message "
                "size limit\n",
                size, m_socketId);
            if (available >= total) {
                *cursor += total;
                available -= total;
                continue;
            }
            m_packetAcc.skip = total - available;
            m_packetAcc.used = 0;
            *cursor = *end;
            return false;
        }
        if (available < total) break;
        if (framed) {
            *message = *cursor + kPacketHeaderSize;
            *length = size;
        } else {
            *message = *cursor;
            *length = size;
        }
        *cursor += total;
        return true;
    }
    return keep();
}

int zvSocket::SendPacket(const void* data, int length) {
    if (Network_DebugOutput()) {
        dbg_csol.Output("WRI : ");
        debug_display_buffer(&dbg_csol, static_cast<const uint8_t*>(data), length);
    }
    int size = length + kPacketHeaderSize;
    EnsureSendBuffer(size);
    if (m_sendSize < size) return -1;
    PutLE32(m_pSendBuffer, kPacketMagic);
    PutLE32(m_pSendBuffer + 4, kPacketHeaderSize);
    PutLE32(m_pSendBuffer + 8, static_cast<uint32_t>(length));
    if (length > 0) std::memcpy(m_pSendBuffer + kPacketHeaderSize, data, static_cast<size_t>(length));
    return Write(m_pSendBuffer, size);
}

// Gives 2 when destination is filled, 1 when the data is not there yet and 0 on a mismatch. A
// WebSocket message must have exactly the wanted size, while a stream with 10 of 18 bytes waiting
// is left unread.
int zvSocket::ReadKTSHandshakeData(void* destination, int size) {
    if (m_pWSClient) {
        uint8_t* data = nullptr;
        int length = 0;
        bool text = false;
        if (!m_pWSClient->ReceiveMessage(&data, &length, &text)) return 1;
        if (length != size) return 0;
        std::memcpy(destination, data, static_cast<size_t>(size));
        return 2;
    }
    if (Peek() < size) return 1;
    return Read(destination, size, 0) == size ? 2 : 0;
}

int zvSocket::ProcessKTSHandshakeData1() {
    uint8_t identification[kIdentificationSize];
    int r = ReadKTSHandshakeData(identification, kIdentificationSize);
    if (r == 1) {
        // The difference is in microseconds and the limit in milliseconds, hence the division.
        if ((Timing_Time() - m_stepStart) / 1000 > g_network_connect_timeout) {
            dbg_csol.Output("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", m_socketId,
                            static_cast<long long>(m_stepStart), static_cast<long long>(Timing_Time()));
            return 0;
        }
        return 1;
    }
    // All 18 bytes count, the closing zero included. The r test comes first because the array may
    // be unset when the read failed.
    if (r == 0 || std::memcmp(identification, kIdentificationText, kIdentificationSize) != 0) {
        dbg_csol.Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", m_socketId);
        return 0;
    }
    uint8_t login[kLoginSize];
    BuildLoginPacket(login);
    if (m_pWSClient)
        m_pWSClient->SendWSPacket(login, kLoginSize, false);
    else
        Write(login, kLoginSize);
    dbg_csol.Output("Socket(%d): Handshake step 1 completed.\n", m_socketId);
    // Restarting the clock gives the reply its own full time limit.
    m_stepStart = Timing_Time();
    m_handshakeStep = 3;
    return 2;
}

int zvSocket::ProcessKTSHandshakeData2() {
    uint8_t reply[kReplySize];
    int r = ReadKTSHandshakeData(reply, kReplySize);
    if (r == 1) {
        if ((Timing_Time() - m_stepStart) / 1000 > g_network_connect_timeout) {
            dbg_csol.Output("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", m_socketId,
                            static_cast<long long>(m_stepStart), static_cast<long long>(Timing_Time()));
            return 0;
        }
        return 1;
    }
    // A failed read may leave the array unset, so zeros are used and logged instead.
    uint32_t w1 = r == 2 ? GetLE32(reply) : 0;
    uint32_t w2 = r == 2 ? GetLE32(reply + 4) : 0;
    uint32_t size = r == 2 ? GetLE32(reply + 8) : 0;
    if (r == 0 || w1 != kReplyWord1 || w2 != kReplyWord2 || size != kReplySize) {
        dbg_csol.Output("ProcessKTSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", static_cast<int>(w1),
                        static_cast<int>(w2), static_cast<int>(size));
        dbg_csol.Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", m_socketId);
        return 0;
    }
    dbg_csol.Output("ProcessKTSHandshakeData2 returning true %d\n", m_socketId);
    dbg_csol.Output("Socket(%d): Handshake completed.\n", m_socketId);
    return 2;
}

// Returns 0 for failure, 1 to be called again and 2 when finished. Step 3 keeps its number on
// success, so a further call would wait for another reply.
int zvSocket::ProcessKTSHandshake() {
    switch (m_handshakeStep) {
        case 0:
            m_stepStart = Timing_Time();
            if (!m_handshakeWanted2) {
                dbg_csol.Output("ProcessKTSHandshake shouldn't happen %d\n", m_socketId);
                return 2;
            }
            dbg_csol.Output("Starting KTS handshake for socket(%d) at t=%lld\n", m_socketId,
                            static_cast<long long>(m_stepStart));
            m_handshakeStep = 1;
            return 1;
        case 1: {
            int r = ProcessKTSHandshakeData1();
            // Finishing step 1 only means that the login was sent, so its 2 becomes 1 and the
            // caller keeps going.
            return r == 2 ? 1 : r;
        }
        case 3:
            return ProcessKTSHandshakeData2();
        default:
            return 1;
    }
}
