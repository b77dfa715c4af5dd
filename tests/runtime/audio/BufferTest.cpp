// Core buffers: attaching borrowed data with its checks, queries, loop
// points from seconds, deletion, and the sample conversions.
#include <gtest/gtest.h>

#include <vector>

#include "tests/runtime/audio/CoreFixture.h"

namespace {

// Ids from NewBuffer go into CoreTest's m_buffers, which TearDown deletes while the context is
// still current. A test that calls zvalGenBuffers itself has to delete those ids itself.
class Buffers : public audiotest::CoreTest {
protected:
    uint32_t NewBuffer() {
        uint32_t id = 0;
        zvalGenBuffers(1, &id);
        m_buffers.push_back(id);
        return id;
    }
    // A buffer keeps the pointer it is given, not a copy, so this vector must not be resized while
    // a buffer is attached to it.
    std::vector<uint8_t> m_bytes = std::vector<uint8_t>(1000);
};

// A stereo 16-bit frame takes 4 bytes, so 600 bytes give 150 frames, while 602 leave 2 bytes over
// and are refused. Fresh data loops as a whole, from frame 0 to 150.
TEST_F(Buffers, DataMustBeWholeFramesOfATwoChannelFormat) {
    const uint32_t id = NewBuffer();
    zvalBufferData(id, AL_FORMAT_STEREO16, m_bytes.data(), 600, 44100);
    ASSERT_EQ(zvalGetError(), AL_NO_ERROR);
    const ALbuffer* buffer = alcFindBuffer(id);
    EXPECT_EQ(buffer->sampleCount, 150u);
    EXPECT_EQ(buffer->loopStart, 0u);
    EXPECT_EQ(buffer->loopEnd, 150u);

    struct Row {
        uint32_t id;
        int32_t format;
        int32_t size;
        int32_t error;
    };
    const Row rows[] = {
        {id, AL_FORMAT_STEREO16, 602, AL_INVALID_VALUE},  // not whole frames
        {0, AL_FORMAT_STEREO16, 600, AL_INVALID_VALUE},   // id 0 is a value error, not a name error
        {id + 100, AL_FORMAT_STEREO16, 600, AL_INVALID_VALUE},
        {id, AL_FORMAT_STEREO16, 0, AL_INVALID_VALUE},
        {id, AL_FORMAT_QUAD16, 600, AL_INVALID_ENUM},  // more than two channels
        {id, 0x1234, 600, AL_INVALID_ENUM},
    };
    for (const Row& row : rows) {
        // Pointer and rate differ from those of the accepted call, so a refused call that had
        // already stored either one would show up below.
        zvalBufferData(row.id, row.format, m_bytes.data() + 8, row.size, 22050);
        EXPECT_EQ(zvalGetError(), row.error) << row.size;
        EXPECT_EQ(buffer->sampleCount, 150u) << "the buffer is unchanged";
        EXPECT_EQ(buffer->data, m_bytes.data());
        EXPECT_EQ(buffer->frequency, 44100);
    }
}

TEST_F(Buffers, QueriesReportTheFormatAndRefuseUnknownNames) {
    const uint32_t id = NewBuffer();
    zvalBufferData(id, AL_FORMAT_MONO_FLOAT32, m_bytes.data(), 400, 22050);
    int32_t value = 0;
    zvalGetBufferi(id, AL_BITS, &value);
    EXPECT_EQ(value, 32);
    zvalGetBufferi(id, AL_CHANNELS, &value);
    EXPECT_EQ(value, 1);
    zvalGetBufferi(id, AL_SIZE, &value);
    EXPECT_EQ(value, 400);
    zvalGetBufferi(id, AL_FREQUENCY, &value);
    EXPECT_EQ(value, 22050);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    zvalGetBufferi(0, AL_BITS, &value);
    EXPECT_EQ(zvalGetError(), AL_INVALID_NAME);
    zvalGetBufferi(id, AL_GAIN, &value);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);
    zvalGetBufferi(id, AL_BITS, nullptr);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(zvalIsBuffer(id), 1);
    EXPECT_EQ(zvalIsBuffer(0), 0);
}

TEST_F(Buffers, LoopPointsStayInsideTheDataAndAtLeastOneFrameLong) {
    const uint32_t id = NewBuffer();
    // 44100 frames of 2 bytes make exactly one second, so a time in seconds times 44100 is the
    // frame number.
    std::vector<uint8_t> bytes(44100 * 2);
    zvalBufferData(id, AL_FORMAT_MONO16, bytes.data(), int32_t(bytes.size()), 44100);
    ALbuffer* buffer = alcFindBuffer(id);
    buffer->SetLoopStart(0.5);
    EXPECT_EQ(buffer->loopStart, 22050u);
    buffer->SetLoopEnd(0);
    EXPECT_EQ(buffer->loopEnd, 44100u) << "0 seconds selects the end of the data";
    // 0.25 s is frame 11025, below the start at 22050, so the end is raised to 22051.
    buffer->SetLoopEnd(0.25);
    EXPECT_EQ(buffer->loopEnd, 22051u) << "one frame above the start";
    buffer->SetLoopStart(-1);
    EXPECT_EQ(buffer->loopStart, 22050u) << "a negative time takes the last frame before the end";
    buffer->SetLoopEnd(5);
    EXPECT_EQ(buffer->loopEnd, 44100u);
    // The section is half open: the start belongs to it and the end does not, which makes its
    // length 44100 - 22050 = 22050.
    EXPECT_TRUE(buffer->IsInLoopSection(22050));
    EXPECT_FALSE(buffer->IsInLoopSection(44100));
    EXPECT_EQ(buffer->LoopSectionLength(), 22050u);
}

TEST_F(Buffers, DeletingKeepsTheOthersInOrderAndIgnoresUnknownNames) {
    uint32_t ids[3] = {};
    zvalGenBuffers(3, ids);
    EXPECT_EQ(ids[1], ids[0] + 1);
    // The second entry, and the single call after it, name an id that is already gone; neither may
    // raise an error or disturb the list.
    const uint32_t twice[2] = {ids[1], ids[1]};
    zvalDeleteBuffers(2, twice);
    zvalDeleteBuffers(1, &ids[1]);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(zvalIsBuffer(ids[1]), 0);
    // Taking out the middle entry must join its neighbours in both directions, so the next and the
    // previous links are both checked.
    EXPECT_EQ(m_context->bufferHead->id, ids[0]);
    EXPECT_EQ(m_context->bufferHead->next->id, ids[2]);
    EXPECT_EQ(m_context->bufferTail->id, ids[2]);
    EXPECT_EQ(m_context->bufferTail->previous->id, ids[0]);
    zvalDeleteBuffers(3, ids);
    EXPECT_EQ(m_context->bufferHead, nullptr);
    EXPECT_EQ(m_context->bufferTail, nullptr);
}

TEST_F(Buffers, SamplesConvertToFloat) {
    const uint8_t bytes[] = {0, 128, 255};
    float out[3] = {};
    ConvertData(out, bytes, 1, 3);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.0f);
    // Both extremes must come out exact. Dividing by 128 throughout would turn 255 into 127/128,
    // about 0.992; the 16-bit case below has the same uneven range.
    EXPECT_EQ(out[2], 1.0f);
    const int16_t shorts[] = {-32768, 0, 32767};
    ConvertData(out, shorts, 2, 3);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[2], 1.0f);
    const double doubles[] = {0.25, -0.5, 1.0};
    ConvertData(out, doubles, 8, 3);
    EXPECT_EQ(out[1], -0.5f);
    // 7 lies outside the range of the converted samples, so any write by the next two calls would
    // be seen.
    out[0] = 7.0f;
    ConvertData(out, bytes, 3, 3);
    ConvertData(out, nullptr, 2, 3);
    EXPECT_EQ(out[0], 7.0f) << "other widths and no source write nothing";

    // This buffer belongs to no context; the outcome comes back as the return value and leaves
    // zvalGetError untouched.
    ALbuffer buffer;
    EXPECT_EQ(LoadAndConvertData(&buffer, m_bytes.data(), 602, 44100, AL_FORMAT_STEREO16), AL_INVALID_VALUE);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR) << "not recorded";
    EXPECT_EQ(LoadAndConvertData(&buffer, m_bytes.data(), 600, 44100, AL_FORMAT_STEREO16), AL_NO_ERROR);
    EXPECT_EQ(buffer.sampleCount, 150u);
}

}  // namespace
