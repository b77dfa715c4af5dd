// WAV sounds: the RIFF walk of streamed files (what opens, what is refused
// and with which text, where the data ends), the loop points of a stream,
// and the in-memory loader's core buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/zval/decode/WavFile.h"
#include "runtime/audio/zval/decode/WavFileStream.h"
#include "runtime/audio/zval/decode/WavImage.h"
#include "tests/runtime/audio/CoreFixture.h"
#include "tests/runtime/audio/StreamFixture.h"

namespace {

using audiotest::MemoryFiles;
using audiotest::WavBytes;
using audiotest::WavSpec;

class WavStreams : public audiotest::StreamTest {
protected:
    // The stream is returned whether or not it opened, so a caller must check its state. Calls
    // share one file name, and the bytes of the latest call are the ones its stream reads.
    std::unique_ptr<WavFileStream> OpenFile(const std::vector<uint8_t>& bytes) {
        MemoryFiles::Add("sound.wav", bytes);
        auto stream = std::make_unique<WavFileStream>("sound.wav");
        stream->Open();
        return stream;
    }
};

// A plain PCM fmt chunk has 16 bytes; the 18-byte form adds a field for the size of an extension.
WavSpec Spec(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t fmtSize = 16) {
    WavSpec spec;
    spec.rate = rate;
    spec.channels = channels;
    spec.bits = bits;
    spec.fmtSize = fmtSize;
    return spec;
}

TEST_F(WavStreams, HeadersOpenOrFailWithTheirTexts) {
    WavSpec dataFirst;
    dataFirst.dataFirst = true;
    WavSpec floats;
    floats.format = 3;
    struct Row {
        const char* what;
        WavSpec spec;
        const char* error;  // null: opens
        int64_t frames;
    };
    // Each spec holds 1,000 frames, and the frame count is the data size over the frame size:
    // 16-bit stereo is 4,000 bytes at 4 each, 8-bit stereo 2,000 at 2. A refused row must give the
    // text of its own defect, so its other fields stay valid.
    const Row rows[] = {
        {"22050 Hz 16-bit mono, 16-byte fmt", Spec(22050, 1, 16), nullptr, 2000 / 2},
        {"44100 Hz 16-bit stereo, 18-byte fmt", Spec(44100, 2, 16, 18), nullptr, 4000 / 4},
        {"8-bit stereo at 5512 Hz", Spec(5512, 2, 8), nullptr, 2000 / 2},
        {"8000 Hz", Spec(8000, 1, 16), WavFile::kBadRate, 0},
        {"24-bit", Spec(22050, 1, 24), WavFile::kBadBits, 0},
        {"3 channels", Spec(22050, 3, 16), WavFile::kBadChannels, 0},
        {"float samples", floats, WavFile::kNotPcm, 0},
        {"data before fmt", dataFirst, WavFile::kNoFmt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto stream = OpenFile(WavBytes(row.spec));
        if (row.error == nullptr) {
            ASSERT_EQ(stream->GetState(), CompressedAudioStream::kOpen) << stream->GetError();
            EXPECT_EQ(stream->GetTotalFrames(), row.frames);
            // Until a loop end is set, the loop reaches to the end of the sound.
            EXPECT_EQ(stream->GetLoopEndFrame(), row.frames);
            EXPECT_EQ(stream->GetMetadata().sampleRate, int32_t(row.spec.rate));
            EXPECT_EQ(stream->GetMetadata().channels, row.spec.channels);
            EXPECT_DOUBLE_EQ(stream->GetMetadata().duration, double(row.spec.frames) / row.spec.rate);
        } else {
            EXPECT_EQ(stream->GetState(), CompressedAudioStream::kFailed);
            EXPECT_EQ(stream->GetError(), row.error);
        }
    }
    EXPECT_EQ(MemoryFiles::Closes(), MemoryFiles::Opens()) << "refused files, and the files of streams let go";
}

TEST_F(WavStreams, DamagedHeadersAreRefused) {
    const std::vector<uint8_t> good = WavBytes(WavSpec());
    // Overwrites bytes in a copy, so a row differs from the good file in one field and keeps its
    // size. The length is passed because the replacement bytes contain zeros, which would end a C
    // string early.
    auto with = [&](size_t at, const char* bytes, size_t length) {
        std::vector<uint8_t> changed = good;
        std::memcpy(changed.data() + at, bytes, length);
        return changed;
    };
    // The RIFF header takes 12 bytes and the fmt chunk 8 + 16, so the data chunk starts at 36. A
    // cut at 30 leaves 10 of the 16 fmt bytes.
    const std::vector<uint8_t> noData(good.begin(), good.begin() + 36);  // RIFF header and fmt chunk only
    const std::vector<uint8_t> shortFmt(good.begin(), good.begin() + 30);
    // Numbers in the rows are written low byte first, and the escapes without an x are octal: \16
    // is 14, two bytes short of the smallest fmt chunk.
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } rows[] = {
        {"empty", {}, WavFile::kNoRiffHeader},
        {"not RIFF", with(0, "RIFX", 4), WavFile::kNotRiff},
        {"RIFF size 3", with(4, "\3\0\0\0", 4), WavFile::kBadRiffSize},
        {"not WAVE", with(8, "AVI ", 4), WavFile::kNotWave},
        {"no data chunk", noData, WavFile::kNoData},
        {"fmt cut short", shortFmt, WavFile::kShortFmt},
        {"fmt size 14", with(16, "\16\0\0\0", 4), WavFile::kShortFmt},
        {"byte rate off by one", with(28, "\x89\xAC\0\0", 4), WavFile::kBadByteRate},
        {"block align 4", with(32, "\4\0", 2), WavFile::kBadBlockAlign},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto stream = OpenFile(row.bytes);
        EXPECT_EQ(stream->GetState(), CompressedAudioStream::kFailed);
        EXPECT_EQ(stream->GetError(), row.error);
    }
    auto missing = std::make_unique<WavFileStream>("nowhere.wav");
    missing->Open();
    EXPECT_EQ(missing->GetError(), "Failed to open file stream\n");
}

TEST_F(WavStreams, OnlyTheDataChunkPlaysThenTheStreamEnds) {
    WavSpec spec = Spec(22050, 2, 16);
    // The sound takes three reads, of 4,096, 4,096 and 808 frames, so the end of the data chunk
    // falls inside a partly filled buffer. Reading on into the LIST chunk would add bytes and
    // break the comparison.
    spec.frames = 9000;  // more than one buffer of 4096 stereo frames
    spec.listAfterData = true;
    auto stream = OpenFile(WavBytes(spec));
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
    EXPECT_EQ(ReadToEnd(*stream), audiotest::WavSamples(spec)) << "the LIST chunk is not played";
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    EXPECT_EQ(stream->GetPosition(), 9000);
}

TEST_F(WavStreams, ADataSizePastTheEndOfTheFileEndsWhereTheFileDoes) {
    WavSpec spec = Spec(22050, 1, 16);
    // The extra 1,000 bytes are declared in the header but not written: 3,000 bytes promised,
    // 2,000 present. The total, the samples read and the duration must all follow what is present.
    spec.extraDataSize = 1000;
    auto stream = OpenFile(WavBytes(spec));
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
    EXPECT_EQ(stream->GetTotalFrames(), 1000) << "the frames the file holds, not the 1,500 declared";
    EXPECT_EQ(ReadToEnd(*stream), audiotest::WavSamples(spec));
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    EXPECT_DOUBLE_EQ(stream->GetMetadata().duration, 1000.0 / 22050.0);
}

TEST_F(WavStreams, LoopPointsStayInsideTheStream) {
    auto stream = OpenFile(WavBytes(Spec(22050, 1, 16)));  // 1,000 frames
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
    struct Step {
        const char* what;
        bool start;
        double seconds;
        int64_t loopStart, loopEnd;
    };
    const double frame = 1.0 / 22050.0;
    // The steps build on each other. A start past the loop end but inside the sound is pulled to
    // one frame before that end, 661 to 440. A start at or past the total becomes 999 and leaves
    // the end at 441, below it. An end not above the start, 100 against 999, falls back to the
    // total. An end of 0 s also means the total, while a negative one gives frame 1, the shortest
    // loop from 0.
    const Step steps[] = {
        {"end 0 s: the total", false, 0.0, 0, 1000},
        {"end at frame 441", false, 441 * frame, 0, 441},
        {"start between the loop end and the total", true, 661 * frame, 440, 441},
        {"start at the total", true, 1000 * frame, 999, 441},
        {"start past the total", true, 5.0, 999, 441},
        {"end at or below the start", false, 100 * frame, 999, 1000},
        {"start before 0", true, -1.0, 0, 1000},
        {"end negative", false, -1.0, 0, 1},
        {"end past the total", false, 10.0, 0, 1000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.start) {
            stream->SetLoopStart(step.seconds);
        } else {
            stream->SetLoopEnd(step.seconds);
        }
        EXPECT_EQ(stream->GetLoopStartFrame(), step.loopStart);
        EXPECT_EQ(stream->GetLoopEndFrame(), step.loopEnd);
    }
}

TEST_F(WavStreams, ASeekBackOrALoopOpensAnEndedStreamAgain) {
    auto stream = OpenFile(WavBytes(Spec(22050, 1, 16)));
    ReadToEnd(*stream);
    ASSERT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    // Seeking back to frame 500 makes the ended stream readable again, with the other 500 frames
    // still to come.
    stream->TimeSeek(500.0 / 22050.0);
    EXPECT_EQ(stream->GetPosition(), 500);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
    EXPECT_EQ(ReadToEnd(*stream).size(), 500u * 2);
    // The stream has run to its end again, so its position is 1,000, just outside a loop over
    // frames 0 to 999. Setting the loop start alone must not reopen it; the seek to 0 does that
    // before looping is turned on.
    stream->SetLoopStart(0.0);
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded) << "the position is not inside the loop";
    stream->TimeSeek(0.0);
    stream->SetLoopState(true);
    DecodingBuffer& buffer = Buffer(4000);  // 2,000 frames: the 1,000-frame loop twice
    stream->Read(buffer);
    EXPECT_EQ(buffer.GetUsedSize(), 4000);
    // One waypoint is for the start of the buffer, one for the jump after 1,000 frames, and one
    // for the second loop end, which coincides with the end of the buffer.
    ASSERT_EQ(buffer.GetWaypoints().size(), 3u);
    EXPECT_EQ(buffer.GetWaypoints()[1], std::make_pair(int64_t(1000), int64_t(0)));
    // 2,000 bytes are one pass of the loop, so this compares the first pass with the second.
    EXPECT_EQ(std::memcmp(buffer.GetData(), buffer.GetData() + 2000, 2000), 0) << "the loop plays the same samples";
}

class WavImages : public audiotest::CoreTest {};

TEST_F(WavImages, AnImageBecomesABufferOverItsSamplesOrIsRefused) {
    WavSpec stereo = Spec(32000, 2, 16);
    const std::vector<uint8_t> image = WavBytes(stereo);
    const uint32_t buffer = alutCreateBufferFromFileImage(image.data(), image.size());
    ASSERT_NE(buffer, 0u);
    int32_t frequency = 0, channels = 0, size = 0;
    zvalGetBufferi(buffer, AL_FREQUENCY, &frequency);
    zvalGetBufferi(buffer, AL_CHANNELS, &channels);
    zvalGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(frequency, 32000);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(size, 4000);
    // The samples start after 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
    // The buffer points into the image, so the image has to outlive it.
    EXPECT_EQ(alcFindBuffer(buffer)->data, image.data() + 44) << "the samples are read in place";
    // Deleted before the refusals are tried, so that the empty buffer list at the end speaks for
    // them alone.
    zvalDeleteBuffers(1, &buffer);

    WavSpec pastTheEnd = Spec(22050, 1, 8);
    // A data size past the end is refused here, where the streamed reader shortens the sound: this
    // buffer would otherwise cover memory beyond the image.
    pastTheEnd.extraDataSize = 10;
    WavSpec dataFirst;
    dataFirst.dataFirst = true;
    WavSpec floats;
    floats.format = 3;
    for (const WavSpec& spec : {pastTheEnd, dataFirst, floats, Spec(22050, 1, 24)}) {
        const std::vector<uint8_t> bad = WavBytes(spec);
        EXPECT_EQ(alutCreateBufferFromFileImage(bad.data(), bad.size()), 0u);
    }
    // Eleven bytes are one short of the RIFF header, so the image is refused before a chunk can be
    // read.
    EXPECT_EQ(alutCreateBufferFromFileImage(image.data(), 11), 0u);
    EXPECT_EQ(m_context->bufferHead, nullptr) << "no buffer is left behind by a refusal";
}

}  // namespace
