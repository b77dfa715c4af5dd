// Ogg Vorbis sounds: the memory stream's read functions, metadata and whole
// decodes, loops inside a buffer, refused files, and a streamed voice fed
// through the decoding threads into the device mix.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/decode/VorbisStream.h"
#include "runtime/audio/zval/engine/Engine.h"
#include "tests/runtime/audio/EngineFixture.h"
#include "tests/runtime/audio/StreamFixture.h"

namespace {

using audiotest::MemoryFiles;
using audiotest::SineOgg;

constexpr int kRate = 44100;

// Here `index` counts single samples, not frames: channel c of stereo frame f is at f * 2 + c. The
// copy through memcpy avoids reading the byte buffer through an int16_t pointer.
int16_t SampleAt(DecodingBuffer& buffer, int64_t index) {
    int16_t sample = 0;
    std::memcpy(&sample, buffer.GetData() + index * 2, sizeof sample);
    return sample;
}

class VorbisStreams : public audiotest::StreamTest {};

TEST_F(VorbisStreams, TheMemoryReadFunctionsStayInsideTheData) {
    const std::vector<uint8_t> data(100, 7);
    VorbisMemoryStream stream(data.data(), int64_t(data.size()));
    struct Row {
        int whence;
        int64_t offset;
        int result;
        long position;
    };
    // The rows run in order on one stream, each from the position the last one left. A target
    // outside the data fails but still moves to the nearer end: 60 - 61 gives -1 and position 0,
    // and one past the end gives -1 and position 100. An unknown whence fails and moves nothing,
    // so 40 stays. The last row would overflow if 40 and INT64_MAX were simply added; it must land
    // on 100 instead.
    const Row rows[] = {
        {SEEK_END, 0, 0, 100},  {SEEK_SET, 50, 0, 50}, {SEEK_CUR, 10, 0, 60},
        {SEEK_CUR, -61, -1, 0}, {SEEK_SET, 99, 0, 99}, {SEEK_END, 1, -1, 100},
        {SEEK_SET, 40, 0, 40},  {7, 5, -1, 40},        {SEEK_CUR, INT64_MAX, -1, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "whence " << row.whence << " offset " << row.offset);
        EXPECT_EQ(VorbisMemoryStream::VorbisSeek(&stream, row.offset, row.whence), row.result);
        EXPECT_EQ(VorbisMemoryStream::VorbisTell(&stream), row.position);
    }
    // From 90 there are 10 of the 100 bytes left, fewer than the 64 asked for. The element size is
    // 1, so the returned count is in bytes, and the next read reports the end with 0.
    VorbisMemoryStream::VorbisSeek(&stream, 90, SEEK_SET);
    uint8_t into[64] = {};
    EXPECT_EQ(VorbisMemoryStream::VorbisRead(into, 1, sizeof into, &stream), 10u) << "only what is left";
    EXPECT_EQ(VorbisMemoryStream::VorbisRead(into, 1, sizeof into, &stream), 0u);
    EXPECT_EQ(VorbisMemoryStream::VorbisClose(&stream), 0);
}

TEST_F(VorbisStreams, AStreamKnowsItsSoundAndDecodesItWhole) {
    const std::vector<uint8_t> ogg = SineOgg(kRate, 2, 0.5, 440.0, 0.5);
    AssetMetadata metadata;
    ASSERT_TRUE(VorbisMemoryStream::PeekMetadata(ogg.data(), int64_t(ogg.size()), metadata));
    EXPECT_EQ(metadata.sampleRate, kRate);
    EXPECT_EQ(metadata.channels, 2);
    EXPECT_NEAR(metadata.duration, 0.5, 1e-9);

    std::unique_ptr<DecodingBuffer> decoded = VorbisMemoryStream::DecodeStream(ogg.data(), int64_t(ogg.size()));
    ASSERT_NE(decoded, nullptr);
    // 22,050 frames of two 2-byte samples are 88,200 bytes. The buffer is expected to be exactly
    // that large, which is why the next check wants no unused space.
    EXPECT_EQ(decoded->GetUsedSize(), int64_t(kRate / 2) * 2 * 2);
    EXPECT_EQ(decoded->GetUnusedSize(), 0);
    EXPECT_EQ(decoded->GetFormat(), AL_FORMAT_STEREO16);
    EXPECT_EQ(decoded->GetSampleRate(), kRate);
    // A quarter period in: the sine's crest, in both channels.
    const int64_t crest = kRate / 440 / 4;
    // With integer division the crest is at frame 44100 / 440 / 4 = 25, so its two samples are at
    // 50 and 51. An amplitude of 0.5 is 16,384 of the 16-bit scale; the margin of 400 leaves room
    // for the lossy coding and for the crest falling slightly off a whole frame.
    EXPECT_NEAR(SampleAt(*decoded, crest * 2), 16384, 400);
    EXPECT_NEAR(SampleAt(*decoded, crest * 2 + 1), 16384, 400);
    // A DecodingBuffer does not own the memory it covers, as the fixture's buffers over vectors
    // show, so the samples of a whole decode are released separately, and before the buffer that
    // points to them goes.
    zval::free(decoded->GetData());
    EXPECT_FALSE(audiotest::Logged("Warning: Memory stream did not finish where expected\n"));

    // Forty bytes end inside the first Ogg page: 27 bytes of page header, one segment length and
    // 12 of the 30 bytes of the Vorbis identification packet. There is no complete header to read,
    // so both entry points must refuse the data.
    const std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + 40);
    EXPECT_EQ(VorbisMemoryStream::DecodeStream(cut.data(), int64_t(cut.size())), nullptr);
    EXPECT_FALSE(VorbisMemoryStream::PeekMetadata(cut.data(), int64_t(cut.size()), metadata));
    EXPECT_EQ(audiotest::LoggedLines().size(), 2u) << "each failure is logged";
}

TEST_F(VorbisStreams, ALoopThatEndsInsideABufferGoesOnFromItsStartInTheSameBuffer) {
    // At 441 Hz a period is exactly 100 frames, and the loop of 2,205 frames is 22.05 periods. The
    // sine is therefore out of phase at the loop end: decoding straight on would put a sample near
    // 5,000 where a jump back to the start gives one near 0, so the comparison below can tell the
    // two apart.
    const std::vector<uint8_t> ogg = SineOgg(kRate, 1, 0.5, 441.0, 0.5);
    VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
    stream.Open();
    ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
    stream.SetLoopState(true);
    stream.SetLoopEnd(0.05);  // frame 2205 of a buffer of 8192 mono frames
    ASSERT_EQ(stream.GetLoopEndFrame(), 2205);
    DecodingBuffer& buffer = Buffer();
    stream.Read(buffer);
    EXPECT_EQ(buffer.GetUnusedSize(), 0) << "the buffer is filled through the loop";
    // A waypoint pairs a frame in the buffer with the stream frame that plays there. The first
    // marks where the buffer begins, the second the jump from the loop end back to frame 0. The
    // 8,192 frames hold three whole loops, so more jumps may follow at 4,410 and 6,615.
    ASSERT_GE(buffer.GetWaypoints().size(), 2u);
    EXPECT_EQ(buffer.GetWaypoints()[0], std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(buffer.GetWaypoints()[1], std::make_pair(int64_t(2205), int64_t(0)));
    for (int64_t i = 0; i < 2205; i += 97) EXPECT_NEAR(SampleAt(buffer, 2205 + i), SampleAt(buffer, i), 2) << i;
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
    // Three loops take 6,615 frames and leave 1,577 for the fourth, so the position must have
    // wrapped with the loop and not have counted on to 8,192.
    EXPECT_LE(stream.GetPosition(), 2205);
}

TEST_F(VorbisStreams, AFileOfOtherBytesIsRefusedAndClosed) {
    // The fixed seed gives the same bytes in each run, since the standard defines this generator's
    // output.
    std::mt19937 random(1234);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise) byte = uint8_t(random());
    MemoryFiles::Add("noise.ogg", noise);
    VorbisFileStream stream("noise.ogg");
    stream.Open();
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kFailed);
    EXPECT_EQ(stream.GetError(), "Bitstream/page/packet is not Vorbis data.\n");
    // The stream is still in scope at this point, so the one close comes from the failed Open and
    // not from the destructor.
    EXPECT_EQ(MemoryFiles::Opens(), 1);
    EXPECT_EQ(MemoryFiles::Closes(), 1);

    VorbisFileStream missing("nowhere.ogg");
    missing.Open();
    EXPECT_EQ(missing.GetError(), "Failed to open file stream\n");
}

TEST_F(VorbisStreams, AFileStreamReadsItsHeaderAndClosesItsFileWithItself) {
    MemoryFiles::Add("tone.ogg", SineOgg(22050, 1, 0.25, 300.0, 0.3));
    AssetMetadata metadata;
    // Reading the metadata opens the file on its own, before a stream exists; the count of closes
    // at the end of the test covers this use too.
    VorbisFileStream::PeekMetadata("tone.ogg", &metadata);
    EXPECT_EQ(metadata.sampleRate, 22050);
    EXPECT_NEAR(metadata.duration, 5513.0 / 22050, 1e-9) << "0.25 s is 5,512.5 frames, rounded up";
    {
        // The scope destroys the stream before opens and closes are compared. Reaching the end of
        // the sound is not what this test relies on to close the file.
        VorbisFileStream stream("tone.ogg");
        stream.Open();
        ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
        EXPECT_EQ(ReadToEnd(stream).size(), 5513u * 2);
        EXPECT_EQ(stream.GetState(), CompressedAudioStream::kEnded);
    }
    EXPECT_EQ(MemoryFiles::Closes(), MemoryFiles::Opens());
}

// The Ogg page checksum (polynomial 0x04c11db7, not reflected, from zero).
uint32_t OggChecksum(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // Not reflected means that a byte enters at the top of the register and is worked off from
        // its highest bit. The usual reflected CRC-32 would give another value, and a decoder
        // would drop the page as damaged.
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The sound with a copy of its last page appended that claims it ends at
// `granule`: the length the header gives is then the copy's, shorter than the
// audio the pages hold.
std::vector<uint8_t> WithLastPageClaiming(std::vector<uint8_t> ogg, int64_t granule) {
    // Byte offsets in an Ogg page header. The table of segment lengths starts right after the
    // fixed 27 bytes, with one byte per segment, and the page body follows the table.
    constexpr size_t kGranuleAt = 6, kSequenceAt = 18, kChecksumAt = 22, kSegmentsAt = 26, kHeader = 27;
    size_t last = 0;
    // Pages carry no total length, so the walk adds it up: segments of 255, 255 and 10 bytes make
    // a page of 27 + 3 + 520 = 550. It needs whole pages from offset 0 on, as SineOgg writes them.
    // When it stops, `last` is the start of the final page.
    for (size_t at = 0; at < ogg.size();) {
        last = at;
        const uint8_t segments = ogg[at + kSegmentsAt];
        size_t body = 0;
        for (int i = 0; i < segments; ++i) body += ogg[at + kHeader + size_t(i)];
        at += kHeader + segments + body;
    }
    std::vector<uint8_t> page(ogg.begin() + std::ptrdiff_t(last), ogg.end());
    // The format stores the granule position and the checksum with the low byte first; the plain
    // copies here and below match that on a little-endian host.
    std::memcpy(page.data() + kGranuleAt, &granule, sizeof granule);
    // The copy has to follow the page it was made from, as a repeated number would look like a
    // break in the sequence. Changing the lowest byte is enough while the number is below 255.
    page[kSequenceAt] = uint8_t(page[kSequenceAt] + 1);
    // The checksum covers the whole page with its own field taken as zero. It must be computed
    // last, after the granule position and the sequence number are in place.
    std::memset(page.data() + kChecksumAt, 0, 4);
    const uint32_t checksum = OggChecksum(page.data(), page.size());
    std::memcpy(page.data() + kChecksumAt, &checksum, sizeof checksum);
    ogg.insert(ogg.end(), page.begin(), page.end());
    return ogg;
}

// Found by fuzz_vorbis: such a stream was read past the frames its header
// promised (to frame 912 of 332 here) while the whole decode stopped at 332.
TEST_F(VorbisStreams, AStreamEndsAtTheLengthItsHeaderGivesAsTheWholeDecodeDoes) {
    // 0.05 s at 8,000 Hz is 400 frames of real audio, 68 more than the copied page admits. Both
    // ways of decoding must give 332 frames, or 664 bytes of 16-bit mono.
    const std::vector<uint8_t> ogg = WithLastPageClaiming(SineOgg(8000, 1, 0.05, 440.0, 0.5), 332);
    VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
    stream.Open();
    ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
    ASSERT_EQ(stream.GetTotalFrames(), 332);
    EXPECT_EQ(ReadToEnd(stream).size(), 332u * 2);
    EXPECT_EQ(stream.GetPosition(), 332);
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kEnded);

    std::unique_ptr<DecodingBuffer> decoded = VorbisMemoryStream::DecodeStream(ogg.data(), int64_t(ogg.size()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetUsedSize(), 332 * 2);
    zval::free(decoded->GetData());
}

class VorbisVoices : public audiotest::EngineTest {
protected:
    // Whether the next period has its frames: a second buffer queued on the
    // source or filled and waiting, or the end of the stream.
    bool Ahead(const CNoise* voice) {
        ALsource* source = Source(voice->sourceIndex);
        BufferQueue* queue = source->decodeQueue;
        // Without a decode queue there is nothing to wait for, and answering false would keep the
        // caller waiting until its deadline.
        if (queue == nullptr) return true;
        int chain = 0;
        // Counts the buffers linked from the one the source is on, that one included.
        for (const ALbuffer* buffer = source->buffer; buffer != nullptr; buffer = buffer->queueNext) ++chain;
        // One buffer playing and one filled make 2, enough for a period that runs across the
        // border between them. Once the stream has ended or the decoder is done no second buffer
        // will come, so the flags have to end the wait as well.
        return chain >= 2 || chain + queue->GetFilledCount() >= 2 ||
               (queue->GetFlags() & (BufferQueue::EndOfStream | BufferQueue::DecoderDone)) != 0;
    }
};

TEST_F(VorbisVoices, AStreamedSineReachesTheDeviceWhole) {
    UseDevice(AL_FORMAT_STEREO_FLOAT32, kRate);  // no resampling: every decoded frame is one output frame
    const double amplitude = 0.5;
    const int32_t id = AddAsset("sine", kAssetKindCompressed, 0, SineOgg(kRate, 2, 2.0, 440.0, amplitude));
    CNoise* voice = PlayOnVoice(id);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->streamed, 1);

    double energy = 0.0;
    int64_t sounding = 0;
    // The test runs against real decoding threads. The deadline turns a decoder that stalls into a
    // failed check on the source's state instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (State(voice->sourceIndex) != AL_STOPPED && std::chrono::steady_clock::now() < deadline) {
        // As a device's clock would: a period is due once the decoder has kept ahead of it.
        while (!Ahead(voice) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_device->Render(1024);
        for (int frame = 0; frame < 1024; ++frame) {
            const float left = m_device->Sample(frame, 0), right = m_device->Sample(frame, 1);
            // Energy is summed over both channels, but a frame counts as sounding once, when
            // either channel is not zero. Silence rendered after the end adds to neither, so the
            // size of the last period does not matter.
            energy += double(left) * left + double(right) * right;
            sounding += left != 0.0f || right != 0.0f;
        }
    }
    ASSERT_EQ(State(voice->sourceIndex), AL_STOPPED) << "the stream plays to its end";
    // 2 s make 88,200 frames. The margin of 441 allows for sine samples that come out as exactly
    // zero, while a lost or repeated buffer of 4,096 stereo frames would exceed it.
    EXPECT_NEAR(double(sounding), 2.0 * kRate, 0.01 * kRate) << "every frame of the sound, once";
    // A voice at the listener reaches each of two speakers at 1/sqrt(2) (the
    // ambient share of the panning): the source's RMS times that.
    const double rms = std::sqrt(energy / (2.0 * 2.0 * kRate));
    // The energy is divided by the samples in the sound, 2 s of two channels or 176,400, not by
    // those rendered. One square root turns the amplitude into an RMS value and the other is the
    // speaker's share: 0.5 / 2 = 0.25.
    const double expected = amplitude / std::sqrt(2.0) / std::sqrt(2.0);
    EXPECT_NEAR(rms, expected, 0.01 * expected);

    // The task finishes once the source lets go, and the queue goes back to the pool.
    DecodingTaskList done;
    // Completion happens on another thread after the source has stopped, so the test polls, for
    // about two seconds at least, before it gives up.
    for (int wait = 0; wait < 2000 && done.empty(); ++wait) {
        done = Engine::GetDecodingThreadPool().GetCompletedTasks();
        if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front()->GetState(), DecodingTask::kFinished);
    EXPECT_EQ(done.front()->GetId(), voice->handle);
    BufferQueuePool* pool = Engine::GetBufferQueuePool();
    EXPECT_EQ(pool->GetAvailableCount(), pool->GetQueueCount());
}

// A streamed voice hands its start to its decoding task as messages: the
// request's offset, else the sound's own start position, and its loop flag.
TEST_F(VorbisVoices, AStreamedVoiceStartsWhereItsRequestOrItsSoundSaysAndLoopsWhenAsked) {
    UseDevice(AL_FORMAT_STEREO_FLOAT32, kRate);
    const int32_t id = AddAsset("sine", kAssetKindCompressed, 0, SineOgg(kRate, 2, 1.0, 440.0, 0.5));
    // An offset of -1 means that the request gives none, and the sound's start position applies.
    // The sound lasts 1 s, so what is heard is 1 minus the start: 0.75 leaves 0.25. In the fourth
    // case the request's 0.25 wins over the sound's 0.5 and leaves 0.75.
    struct Case {
        const char* name;
        float offset, startPosition;
        bool loop;
        double heardSeconds;  // before the voice stops; 0: still playing after 2.5 s
    } const cases[] = {
        {"from the start", -1.0f, 0.0f, false, 1.0},
        {"at the request's offset", 0.75f, 0.0f, false, 0.25},
        {"at the sound's start position", -1.0f, 0.5f, false, 0.5},
        {"the request's offset over the start position", 0.25f, 0.5f, false, 0.75},
        {"looping", -1.0f, 0.0f, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one asset, so its start position is set anew each time, before the
        // decoding task is built from the asset.
        Asset(id).startPosition = c.startPosition;
        AudioPlaybackProperties props(id, 0.0, c.loop);
        props.offset = c.offset;
        CNoise* voice = Audio_GetSoundSourceToPlay(id, props.priority);
        ASSERT_NE(voice, nullptr);
        // The task is built from the voice, so the properties must be loaded first; the source is
        // started after the task has been handed over.
        voice->LoadProps(props);
        voice->streamed = 1;
        Engine::DelegateDecodingTask(std::make_unique<DecodingTask>(Asset(id), *voice));
        zvalSourcePlay(g_pAudioSources[voice->sourceIndex]);
        voice->active = 1;

        int64_t sounding = 0;
        int periods = 0;
        // 2.5 * 44,100 / 1,024 is cut to 107 periods, or 109,568 frames. That is well past the
        // longest sound that ends, 1 s, and it bounds the looping case, which does not stop by
        // itself.
        const int limit = int(2.5 * kRate / 1024);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (State(voice->sourceIndex) != AL_STOPPED && periods < limit &&
               std::chrono::steady_clock::now() < deadline) {
            while (!Ahead(voice) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_device->Render(1024);
            ++periods;
            for (int frame = 0; frame < 1024; ++frame) sounding += m_device->Sample(frame, 0) != 0.0f;
        }
        if (c.heardSeconds == 0.0) {
            EXPECT_NE(State(voice->sourceIndex), AL_STOPPED) << "a looping stream goes on";
            // More than 88,200 sounding frames is over twice the length of the sound, which one
            // pass through it cannot give.
            EXPECT_GT(sounding, 2 * kRate);
        } else {
            EXPECT_EQ(State(voice->sourceIndex), AL_STOPPED);
            EXPECT_NEAR(double(sounding), c.heardSeconds * kRate, 0.01 * kRate);
        }
        // The looping voice is still playing here. Stopping the source and retiring the voice lets
        // the task finish, and the wait keeps the next case from starting beside a task of this
        // one.
        zvalSourceStop(g_pAudioSources[voice->sourceIndex]);
        Audio_SetNoiseInactive(voice);
        for (int wait = 0; wait < 2000 && Engine::GetDecodingThreadPool().GetCompletedTasks().empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(VorbisVoices, ADecodeOnLoadAssetBecomesOneBufferThatFreesItsSamples) {
    const int32_t id = AddAsset("whole", kAssetKindDecodeOnLoad, 0, SineOgg(kRate, 1, 0.25, 440.0, 0.5));
    const cAudio_Sound& sound = Asset(id);
    ASSERT_NE(sound.coreBuffer, 0u);
    ASSERT_TRUE(zvalIsBuffer(sound.coreBuffer));
    int32_t size = 0;
    zvalGetBufferi(sound.coreBuffer, AL_SIZE, &size);
    // 0.25 s is 11,025 mono frames of 2 bytes, so 22,050 bytes.
    EXPECT_EQ(size, kRate / 4 * 2);
    // The decoded samples are the buffer's own to free, unlike those of a buffer laid over a file
    // image, which belong to the image.
    EXPECT_TRUE(alcFindBuffer(sound.coreBuffer)->ownsData);
    EXPECT_TRUE(audiotest::Logged("Decoding whole...\n"));
}

}  // namespace
