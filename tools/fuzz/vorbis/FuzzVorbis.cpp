// One run of the Ogg Vorbis memory streams over arbitrary bytes, with the
// audio host's allocator, locks and threads at their defaults and its log
// quiet.
#include "tools/fuzz/vorbis/FuzzVorbis.h"

#include <memory>
#include <vector>

#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/audio/zval/decode/VorbisStream.h"

namespace {

// Streamed reads of one input: far more than a short sound fills, few
// enough that a loop does not hold the fuzzer.
constexpr int kMaxReads = 256;
constexpr int kBytesPerSample = 2;
constexpr int kSeekParts = 8;
constexpr int kLoopParts = 16;

void Log(int, const char*) {}

void InstallHost() {
    static constexpr zval_log_fns_t kQuiet = {Log};
    ZVAL_SetAllocatorFunctions(nullptr);
    ZVAL_SetMutexFunctions(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetLogFunctions(&kQuiet);
}

void Require(bool holds) {
    if (!holds) __builtin_trap();
}

// The whole decode: a block of exactly the frames decoded, never more than
// the header promised, and only for a sound whose header reads.
int64_t DecodeWhole(const uint8_t* data, int64_t size) {
    AssetMetadata metadata;
    const bool peeked = VorbisMemoryStream::PeekMetadata(data, size, metadata);
    std::unique_ptr<DecodingBuffer> decoded = VorbisMemoryStream::DecodeStream(data, size);
    if (decoded == nullptr) return -1;
    Require(peeked && metadata.channels > 0);
    const int64_t frameSize = int64_t(metadata.channels) * kBytesPerSample;
    const int64_t promised = int64_t(metadata.duration * metadata.sampleRate + 0.5);
    Require(decoded->GetUsedSize() % frameSize == 0);
    Require(decoded->GetUsedSize() / frameSize <= promised);
    Require(decoded->GetSampleRate() == metadata.sampleRate);
    const int64_t frames = decoded->GetUsedSize() / frameSize;
    zval::free(decoded->GetData());
    return frames;
}

// The stream a voice plays: seek, loop and read buffer after buffer; without
// a loop it never passes the frames the header promised.
void Stream(const uint8_t* data, int64_t size, uint8_t options) {
    VorbisMemoryStream stream(data, size);
    stream.Open();
    if (stream.GetState() != CompressedAudioStream::kOpen) return;
    const double duration = stream.GetMetadata().duration;
    const bool loop = (options & 1) != 0;
    stream.SetLoopState(loop);
    stream.SetLoopEnd(duration * ((options >> 4) + 1) / kLoopParts);
    stream.TimeSeek(duration * ((options >> 1) & 7) / kSeekParts);
    std::vector<uint8_t> block(static_cast<size_t>(BufferQueue::BUFFER_SIZE));
    DecodingBuffer buffer(block.data(), int64_t(block.size()), 0u);
    const int64_t frameSize = int64_t(stream.GetMetadata().channels) * kBytesPerSample;
    int64_t bytes = 0;
    for (int pass = 0; pass < kMaxReads && stream.GetState() == CompressedAudioStream::kOpen; ++pass) {
        buffer.Reset();
        stream.Read(buffer);
        bytes += buffer.GetUsedSize();
        if (!loop) Require(stream.GetPosition() <= stream.GetTotalFrames());
    }
    if (!loop) Require(bytes <= stream.GetTotalFrames() * frameSize);
}

}  // namespace

int64_t FuzzVorbisOnce(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    InstallHost();
    const uint8_t options = data[0];
    const int64_t frames = DecodeWhole(data + 1, int64_t(size - 1));
    Stream(data + 1, int64_t(size - 1), options);
    return frames;
}
