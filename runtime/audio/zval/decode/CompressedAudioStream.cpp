/*
 * Turns times in seconds into frame positions, limits the loop points, and fills decoding buffers
 * through the virtual calls a concrete stream supplies. Each loop setter ends in CheckState, so a
 * changed section can reopen an ended stream. Read takes its position from TellFrame after each
 * piece and stops on a full buffer, the end or a failure.
 */
#include "runtime/audio/zval/decode/CompressedAudioStream.h"

#include <algorithm>
#include <cmath>

#include "runtime/audio/core/sources/BufferQueue.h"

bool CompressedAudioStream::IsOpen() const {
    const int32_t state = GetState();
    return state == kOpen || state == kEnded;
}

int64_t CompressedAudioStream::FrameAt(double seconds) const {
    const double frames = std::trunc(double(m_metadata.sampleRate) * seconds);
    // NaN fails both comparisons below and would reach a conversion that is undefined for it.
    if (std::isnan(frames)) return 0;
    // Beyond the range of a frame index (and of the conversion) saturates.
    constexpr double kLimit = 9.0e18;
    if (frames >= kLimit) return int64_t(kLimit);
    if (frames <= -kLimit) return -int64_t(kLimit);
    return int64_t(frames);
}

void CompressedAudioStream::CheckState() {
    if (GetState() != kEnded) return;
    if (m_position < m_totalFrames || (m_loop && IsInLoopSection())) SetState(kOpen);
}

void CompressedAudioStream::SetLoopState(bool loop) {
    m_loop = loop;
    CheckState();
}

void CompressedAudioStream::SetLoopStart(double seconds) {
    int64_t frame = FrameAt(seconds);
    if (frame >= m_totalFrames) {
        frame = m_totalFrames < 2 ? 0 : m_totalFrames - 1;
    } else if (frame < 0) {
        frame = 0;
    } else if (frame >= m_loopEnd) {
        frame = m_loopEnd < 2 ? 0 : m_loopEnd - 1;
    }
    m_loopStart = frame;
    CheckState();
}

void CompressedAudioStream::SetLoopEnd(double seconds) {
    int64_t frame = FrameAt(seconds);
    // Frame 0 stands for the end of the stream, so an end of 0 seconds loops through to the last
    // frame.
    if (frame == 0 || frame > m_totalFrames) {
        frame = m_totalFrames;
    } else if (frame < 0) {
        frame = 1;
    } else if (m_loopStart >= frame) {
        frame = std::min(m_totalFrames, m_loopStart + 1);
    }
    m_loopEnd = frame;
    CheckState();
}

void CompressedAudioStream::Read(DecodingBuffer& buffer) {
    SetAttributes(buffer);
    const int64_t frameSize = FrameSize();
    if (frameSize <= 0) return;
    buffer.PushWaypoint(buffer.GetUsedSize() / frameSize, m_position);
    // Only whole frames are asked for: a decoder hands out nothing for less.
    while (buffer.GetUnusedSize() >= frameSize) {
        int64_t want = buffer.GetUnusedSize();
        // With 4-byte frames, 4096 free bytes and 100 frames left to the loop end, this asks for
        // 400 bytes.
        if (m_loop && IsInLoopSection()) want = frameSize * std::min(want / frameSize, m_loopEnd - m_position);
        want = LimitRead(want);
        const int64_t read = want > 0 ? ReadBytes(buffer.GetWritePtr(), want) : 0;
        if (read < 0) return;
        if (read == 0) {
            SetState(kEnded);
            return;
        }
        const int64_t before = m_position;
        buffer.WroteBytes(read);
        m_position = TellFrame();
        // A read that began at or past the loop end does not jump back; the stream plays on.
        if (m_loop && before < m_loopEnd && m_position >= m_loopEnd) {
            if (!SeekFrame(m_loopStart)) return;
            m_position = TellFrame();
            // The buffer's next frames come from the loop start, so they need a waypoint of their
            // own.
            buffer.PushWaypoint(buffer.GetUsedSize() / frameSize, m_position);
        }
    }
}
