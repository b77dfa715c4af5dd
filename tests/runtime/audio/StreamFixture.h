// Streams read outside an engine: the memory file host installed and a file
// manager registered, so that file streams open; helpers read a stream to
// its end into buffers over the fixture's memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/zval/Files.h"
#include "runtime/audio/zval/decode/CompressedAudioStream.h"
#include "tests/runtime/audio/AudioFixture.h"
#include "tests/runtime/audio/SoundFiles.h"

namespace audiotest {

class StreamTest : public AudioTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A buffer of `bytes` over memory the fixture keeps (no core buffer).
    DecodingBuffer& Buffer(int64_t bytes = BufferQueue::BUFFER_SIZE);
    // Reads buffer after buffer until the stream is no longer open; every
    // byte read, in order.
    std::vector<uint8_t> ReadToEnd(CompressedAudioStream& stream);

    zval::FileManager m_files;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_blocks;
    std::vector<std::unique_ptr<DecodingBuffer>> m_buffers;
};

}  // namespace audiotest
