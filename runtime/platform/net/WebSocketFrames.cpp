// RFC 6455 frames: encoding, the sending of messages on a server connection,
// and the decoding of frames that arrive on a server connection.
#include "runtime/platform/net/WebSocketFrames.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Console.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketClient.h"

void WebSocket_RandomBytes(uint8_t* out, int count) {
    if (RAND_bytes(out, count) != 1) {
        // The generator failed to seed: never fall back to a guessable value
        // silently; the bytes are still drawn from the kernel.
        FILE* f = std::fopen("/dev/urandom", "rb");
        size_t got = f ? std::fread(out, 1, static_cast<size_t>(count), f) : 0;
        if (f) std::fclose(f);
        if (got != static_cast<size_t>(count)) dbg_csol.Output("WebSocket: no random bytes available\n");
    }
}

namespace {

// Masking keys are drawn in batches: one call of the generator serves many
// frames, and every key still comes from it.
void NextMaskKey(uint8_t key[4]) {
    // 4096 bytes serve 1024 keys of four bytes. The pool and its position are per thread, so no
    // lock is needed and no two threads hand out the same bytes of a batch.
    constexpr int kBatch = 4096;
    thread_local uint8_t pool[kBatch];
    // Starting at the full mark makes the first call on each thread fill the pool before it takes
    // a key.
    thread_local int used = kBatch;
    if (used + 4 > kBatch) {
        WebSocket_RandomBytes(pool, kBatch);
        used = 0;
    }
    std::memcpy(key, pool + used, 4);
    used += 4;
}

}  // namespace

namespace WebSocketUtil {

int EncodedSize(int length, bool mask) {
    // The payload length picks the header form: up to 125 fits the second byte, up to 65535 takes
    // two more bytes, anything longer takes eight more. A masked 200-byte payload therefore needs
    // 4 + 4 + 200 = 208 bytes.
    int header = length <= 125 ? 2 : length <= 65535 ? 4 : 10;
    return header + (mask ? 4 : 0) + length;
}

bool EncodeWSPacket(uint8_t* destination, int* size, const uint8_t* data, int length, bool mask, bool text) {
    int needed = EncodedSize(length, mask);
    // Nothing has been written at this point, so a caller can grow its buffer to the reported size
    // and simply call again.
    if (*size < needed) {
        *size = needed;
        return false;
    }
    uint8_t* p = destination;
    *p++ = text ? 0x81 : 0x82;
    uint8_t maskBit = mask ? 0x80 : 0;
    if (length <= 125) {
        *p++ = static_cast<uint8_t>(maskBit | length);
    } else if (length <= 65535) {
        *p++ = maskBit | 126;
        *p++ = static_cast<uint8_t>(length >> 8);
        *p++ = static_cast<uint8_t>(length);
    } else {
        *p++ = maskBit | 127;
        // Widened first because the loop shifts by up to 56 bits, which is undefined on a 32-bit
        // int. The bytes go out highest first.
        uint64_t l = static_cast<uint64_t>(length);
        for (int i = 7; i >= 0; --i) *p++ = static_cast<uint8_t>(l >> (i * 8));
    }
    if (mask) {
        uint8_t key[4];
        NextMaskKey(key);
        std::memcpy(p, key, 4);
        p += 4;
        // The length check lets an empty message come with a null data pointer.
        if (length > 0) std::memcpy(p, data, static_cast<size_t>(length));
        // XOR is its own inverse, so the routine that removes a mask also applies one. It works on
        // the copy in the destination and leaves the caller's data untouched.
        UnmaskWSPayload(p, static_cast<size_t>(length), key);
    } else if (length > 0) {
        std::memcpy(p, data, static_cast<size_t>(length));
    }
    *size = needed;
    return true;
}

}  // namespace WebSocketUtil

// Fields are filled in as they are read, so after a return of 0 or kWSFrameMalformed the header
// may be partly written. Use it only when the result is positive.
int ReadWSFrameHeader(const uint8_t* p, size_t available, WSFrameHeader* header) {
    if (available < 2) return 0;
    header->fin = (p[0] & 0x80) != 0;
    header->opcode = p[0] & 0x0F;
    header->masked = (p[1] & 0x80) != 0;
    uint64_t length = p[1] & 0x7F;
    size_t at = 2;
    if (length == 126) {
        if (available < 4) return 0;
        // Network byte order: bytes 0x01 0x00 give 256.
        length = static_cast<uint64_t>(p[2]) << 8 | p[3];
        at = 4;
    } else if (length == 127) {
        if (available < 10) return 0;
        length = 0;
        for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
        if (length >> 63) return kWSFrameMalformed;
        at = 10;
    }
    if (header->masked) {
        // The key sits behind the length bytes, so a masked frame with a short length needs 6
        // bytes before its header counts as complete, and one with a 64-bit length needs 14.
        if (available < at + 4) return 0;
        std::memcpy(header->key, p + at, 4);
        at += 4;
    }
    header->length = length;
    header->headerSize = static_cast<int>(at);
    return header->headerSize;
}

void UnmaskWSPayload(uint8_t* payload, size_t length, const uint8_t key[4]) {
    // Eight bytes at a time: the key repeats every four, so a doubled key
    // lines up with every multiple of eight.
    const uint8_t doubled[8] = {key[0], key[1], key[2], key[3], key[0], key[1], key[2], key[3]};
    // Key and payload are both loaded with memcpy, so the result is the same for either byte order
    // and the payload needs no alignment.
    uint64_t wide;
    std::memcpy(&wide, doubled, 8);
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t v;
        std::memcpy(&v, payload + i, 8);
        v ^= wide;
        std::memcpy(payload + i, &v, 8);
    }
    // The wide loop stops at a multiple of eight, so the key starts over at its first byte here.
    // With 11 bytes, one wide step covers 0 to 7 and bytes 8, 9 and 10 take key bytes 0, 1 and 2.
    for (; i < length; ++i) payload[i] ^= key[i & 3];
}

int zvSocket::SendWSPacket(const void* data, int length, bool framed, bool text) {
    if (!m_pOwningServer && !m_pWSClient) return -1;
    const uint8_t* payload = static_cast<const uint8_t*>(data);
    int payloadLength = length;
    std::vector<uint8_t> wrapped;
    if (framed) {
        // With `framed`, the payload is preceded by a packet header of little-endian 32-bit
        // values: magic, header size and payload length. Both then travel as one WebSocket
        // message.
        wrapped.resize(static_cast<size_t>(length) + kPacketHeaderSize);
        PutLE32(wrapped.data(), kPacketMagic);
        PutLE32(wrapped.data() + 4, kPacketHeaderSize);
        PutLE32(wrapped.data() + 8, static_cast<uint32_t>(length));
        if (length > 0) std::memcpy(wrapped.data() + kPacketHeaderSize, data, static_cast<size_t>(length));
        payload = wrapped.data();
        payloadLength = static_cast<int>(wrapped.size());
    }
    if (m_pOwningServer) {
        // The first attempt uses the send buffer as it is. If it is too small, `size` comes back
        // as the needed amount, the buffer is grown and the frame is encoded again. Frames from a
        // server go out unmasked, as RFC 6455 requires.
        int size = m_sendSize;
        if (!WebSocketUtil::EncodeWSPacket(m_pSendBuffer, &size, payload, payloadLength, false, text)) {
            EnsureSendBuffer(size);
            // Growing may not have worked, so the capacity is checked again before the second
            // encode.
            if (m_sendSize < size) return -1;
            WebSocketUtil::EncodeWSPacket(m_pSendBuffer, &size, payload, payloadLength, false, text);
        }
        // Success reports the caller's length, not the larger number of bytes written with the
        // headers.
        return Write(m_pSendBuffer, size) == size ? length : -1;
    }
    m_pWSClient->SendWSPacket(payload, payloadLength, text);
    return length;
}

namespace {

// The end of a request's header block (behind its empty line), or -1.
int64_t RequestEnd(const uint8_t* p, int64_t n) {
    // Lines may end in "\r\n" or a bare "\n". In "GET / HTTP/1.1\r\n\r\n" the newline at index 15
    // is followed by "\r\n", so the result is 18, the count of bytes up to and including the empty
    // line.
    for (int64_t i = 0; i < n; ++i) {
        if (p[i] != '\n') continue;
        if (i + 1 < n && p[i + 1] == '\n') return i + 2;
        if (i + 2 < n && p[i + 1] == '\r' && p[i + 2] == '\n') return i + 3;
    }
    return -1;
}

}  // namespace

// Collects input in the m_frameAcc block until a whole request is there, then hands it out as one
// message. The message points into that block, so it must be used before the block is filled
// again.
bool zvSocket::GatherUpgradeRequest(uint8_t** cursor, uint8_t** end, uint8_t** message, int* length, bool* text) {
    if (m_dropPending) {
        *cursor = *end;
        return false;
    }
    if (*cursor >= m_frameAcc.block && *cursor < m_frameAcc.block + m_frameAcc.capacity)
        m_frameAcc.Keep(*cursor, *end - *cursor);
    else
        m_frameAcc.Append(*cursor, *end - *cursor);
    *cursor = *end;
    uint8_t* block = m_frameAcc.block;
    const int64_t used = m_frameAcc.used;
    if (used <= 0) return false;
    int64_t take = RequestEnd(block, used);
    if (take < 0) {
        // What cannot be a request, and a request past the limit, are handed
        // on at once to be refused; a request still coming is waited for.
        const bool get = std::memcmp(block, "GET", static_cast<size_t>(std::min<int64_t>(used, 3))) == 0;
        // With fewer than three bytes only those present are compared, so a lone "GE" still counts
        // as a possible request and is waited for.
        if (get && used <= kUpgradeRequestLimit) return false;
        take = used;
    }
    *message = block;
    *length = static_cast<int>(take);
    *text = false;
    // The rest stays in the block and is read as frames once the state has moved on.
    *cursor = block + take;
    *end = block + used;
    // From here `cursor` and `end` describe the leftover bytes. Leaving the old count in place
    // would have them held twice.
    m_frameAcc.used = 0;
    return true;
}

// Yields at most one message per call; on true, bytes behind it may remain between `cursor` and
// `end` for another call. Each false return leaves `cursor` at `end`, with an unfinished frame
// kept in m_frameAcc. The message points either into the input, for a single frame, or into
// m_pWSMessage, for a fragmented one, so it must be consumed before the next call.
bool zvSocket::UnpackWS(uint8_t** cursor, uint8_t** end, uint8_t** message, int* length, bool* text) {
    KESTOVA_ASSERT(m_kind == eSocketType_ws);
    // A connection on its way out reads nothing more.
    if (m_dropPending) {
        *cursor = *end;
        return false;
    }
    // These bytes are the remaining payload of an oversized frame and must go before any header is
    // looked for, or payload would be parsed as frames. With 100 left to skip and 40 arriving, 60
    // remain for the next call.
    if (m_frameAcc.skip > 0) {
        int64_t skip = std::min<int64_t>(m_frameAcc.skip, *end - *cursor);
        *cursor += skip;
        m_frameAcc.skip -= skip;
        if (*cursor == *end) return false;
    }
    if (m_state == eSocketState_Upgrade) return GatherUpgradeRequest(cursor, end, message, length, text);
    // The start of a frame kept earlier is joined with the new input so that it parses as one run.
    // Input that already lies in the block is not appended to itself.
    if (m_frameAcc.used > 0 && !(*cursor >= m_frameAcc.block && *cursor < m_frameAcc.block + m_frameAcc.capacity)) {
        m_frameAcc.Append(*cursor, *end - *cursor);
        *cursor = m_frameAcc.block;
        *end = m_frameAcc.block + m_frameAcc.used;
        m_frameAcc.used = 0;
    }
    while (*cursor < *end) {
        size_t available = static_cast<size_t>(*end - *cursor);
        WSFrameHeader h;
        const int header = ReadWSFrameHeader(*cursor, available, &h);
        if (header == 0) break;
        if (header == kWSFrameMalformed) {
            // No later frame can be found in what follows: the server lets
            // the connection go (a connected client's game hears of it as a
            // disconnection).
            dbg_csol.Output("Socket(%d): Malformed WebSocket frame (header is 0x%x), closing the connection\n",
                            m_socketId, (*cursor)[0]);
            // Later calls see this flag first and swallow their input without parsing it.
            m_dropPending = true;
            m_frameAcc.used = 0;
            m_frameAcc.skip = 0;
            m_wsMessageLength = 0;
            *cursor = *end;
            return false;
        }
        uint8_t* payload = *cursor + h.headerSize;
        // Every frame, control frames too, is bounded: a peer cannot make
        // this side keep an arbitrary amount of bytes.
        if (h.length > static_cast<uint64_t>(m_maxMessageSize)) {
            dbg_csol.Output(
                "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase message "
                "size limit\n",
                h.length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(h.length), m_socketId);
            uint64_t total = h.length + static_cast<uint64_t>(h.headerSize);
            if (total <= available) {
                *cursor += total;
                continue;
            }
            // Only the header was needed to decide, so the payload is never stored. A 14-byte
            // header announcing 1,000,000 bytes with 4096 available leaves 995,918 to skip.
            uint64_t rest = total - available;
            m_frameAcc.skip = rest > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(rest);
            // A data frame takes the message it belongs to with it, and unless it was the final
            // one, the continuations that follow are dropped too. A control frame leaves a message
            // in assembly alone.
            if (h.opcode == 0 || h.opcode == 1 || h.opcode == 2) {
                m_wsMessageLength = 0;
                m_wsDiscarding = !h.fin;
            }
            *cursor = *end;
            return false;
        }
        // Written as a subtraction, which cannot go below zero because the complete header lies
        // within `available`.
        if (h.length > available - static_cast<size_t>(h.headerSize)) break;
        size_t frameSize = static_cast<size_t>(h.headerSize) + h.length;
        int payloadLength = static_cast<int>(h.length);
        // Unmasking happens in place and only once the whole frame is there. Doing it on a partial
        // frame that is kept and parsed again would apply the key twice.
        if (h.masked) UnmaskWSPayload(payload, h.length, h.key);
        switch (h.opcode) {
            case 0:
            case 1:
            case 2: {
                if (h.opcode != 0) {
                    m_textMessage = h.opcode == 1;
                    m_wsDiscarding = false;
                    // An unfragmented message is handed out directly from the input, without a
                    // copy.
                    if (h.fin) {
                        *message = payload;
                        *length = payloadLength;
                        *text = m_textMessage;
                        *cursor += frameSize;
                        return true;
                    }
                    m_wsMessageLength = 0;
                }
                *cursor += frameSize;
                // Continuations of a dropped message are consumed up to and including its final
                // frame.
                if (m_wsDiscarding) {
                    if (h.fin) m_wsDiscarding = false;
                    continue;
                }
                // Summed in 64 bits so that two large 32-bit lengths cannot overflow. The limit
                // covers the assembled message: with a limit of 1000, two fragments of 600 bytes
                // each pass alone but are dropped together at 1200.
                int64_t grown = static_cast<int64_t>(m_wsMessageLength) + payloadLength;
                if (grown > m_maxMessageSize) {
                    dbg_csol.Output(
                        "WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase "
                        "message size limit\n",
                        static_cast<int>(std::min<int64_t>(grown, 0x7FFFFFFF)), m_socketId);
                    m_wsMessageLength = 0;
                    m_wsDiscarding = !h.fin;
                    continue;
                }
                if (grown > m_wsMessageCapacity) {
                    // The result goes into a local first because a failed realloc leaves the old
                    // block allocated; m_pWSMessage still owns it and only the current message is
                    // lost.
                    auto* block = static_cast<uint8_t*>(std::realloc(m_pWSMessage, static_cast<size_t>(grown)));
                    if (!block) {
                        m_wsMessageLength = 0;
                        m_wsDiscarding = !h.fin;
                        continue;
                    }
                    m_pWSMessage = block;
                    m_wsMessageCapacity = static_cast<int32_t>(grown);
                }
                // An empty first fragment can arrive while m_pWSMessage is still null, so no copy
                // is made for it.
                if (payloadLength > 0)
                    std::memcpy(m_pWSMessage + m_wsMessageLength, payload, static_cast<size_t>(payloadLength));
                m_wsMessageLength = static_cast<int32_t>(grown);
                if (h.fin) {
                    *message = m_pWSMessage;
                    *length = m_wsMessageLength;
                    *text = m_textMessage;
                    // Only the length is reset. The bytes stay in place for the caller, and the
                    // block is reused for the next fragmented message.
                    m_wsMessageLength = 0;
                    return true;
                }
                continue;
            }
            case 8:
                // The status code is the first two payload bytes, highest first: 0x03 0xE8 prints
                // as 1000.
                if (payloadLength >= 2)
                    dbg_csol.Output("Socket(%d): Connection closed, error code %d.\n", m_socketId,
                                    payload[0] << 8 | payload[1]);
                else
                    dbg_csol.Output("Socket(%d): Connection closed, no error.\n", m_socketId);
                *cursor = *end;
                return false;
            case 9: {
                uint8_t pong[2] = {static_cast<uint8_t>(((*cursor)[0] & 0xF0) | 0x0A), 0};
                Write(pong, 2);
                *cursor += frameSize;
                continue;
            }
            case 10:
                *cursor += frameSize;
                continue;
            default:
                dbg_csol.Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", m_socketId,
                                h.opcode, (*cursor)[0], static_cast<int>(available));
                *cursor = *end;
                return false;
        }
    }
    // What is left is empty or the start of one incomplete frame, still masked; it is parsed again
    // from its header once more bytes arrive.
    m_frameAcc.Keep(*cursor, *end - *cursor);
    *cursor = *end;
    return false;
}
