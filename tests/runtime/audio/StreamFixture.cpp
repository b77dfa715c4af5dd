/*
 * Registers the fixture's file manager with the engine for the length of a test, and owns the
 * decoding buffers and the memory under them until the fixture is destroyed.
 */
#include "tests/runtime/audio/StreamFixture.h"

namespace audiotest {

void StreamTest::SetUp() {
    AudioTest::SetUp();
    MemoryFiles::Install();
    zval::SetEngineFileManager(&m_files);
}

void StreamTest::TearDown() {
    zval::SetEngineFileManager(nullptr);
    AudioTest::TearDown();
}

DecodingBuffer& StreamTest::Buffer(int64_t bytes) {
    // Both lists hold pointers, so a returned reference and its data stay put when later calls
    // grow the vectors.
    m_blocks.push_back(std::make_unique<std::vector<uint8_t>>(size_t(bytes)));
    m_buffers.push_back(std::make_unique<DecodingBuffer>(m_blocks.back()->data(), bytes, 0u));
    return *m_buffers.back();
}

std::vector<uint8_t> StreamTest::ReadToEnd(CompressedAudioStream& stream) {
    std::vector<uint8_t> all;
    DecodingBuffer& buffer = Buffer();
    // A bound far above any test sound: a stream that never ends fails the test.
    for (int pass = 0; pass < 10000 && stream.GetState() == CompressedAudioStream::kOpen; ++pass) {
        // One buffer serves all passes: its bytes must be copied out before the next reset.
        buffer.Reset();
        stream.Read(buffer);
        all.insert(all.end(), buffer.GetData(), buffer.GetData() + buffer.GetUsedSize());
    }
    return all;
}

}  // namespace audiotest
