/*
 * Feeds a WAV file's sample bytes to the shared streaming code in whole frames. Opening is
 * asynchronous: Open asks the host, and OnLoad or OnError later moves the stream to open or
 * failed. From then on frame numbers and file offsets are converted through the header fields in
 * m_wav, so reads, seeks and tells need an open file. Every way of closing goes through CloseFile.
 */
#include "runtime/audio/zval/decode/WavFileStream.h"

#include <algorithm>
#include <cstdio>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/BufferQueue.h"

namespace {

constexpr int kBitsPerByte = 8;

// Rate, channels and duration from an opened header.
void FillMetadata(const WavFile& wav, AssetMetadata& metadata) {
    metadata.sampleRate = int32_t(wav.GetSampleRate());
    metadata.channels = wav.GetChannels();
    // Bytes divided by bytes per second: 176400 bytes at block align 4 and 44100 Hz last 1.0
    // second.
    metadata.duration = double(wav.GetDataSize()) / (double(wav.GetBlockAlign()) * double(wav.GetSampleRate()));
}

}  // namespace

WavFileStream::WavFileStream(std::string path) : m_path(std::move(path)) {}

WavFileStream::~WavFileStream() { CloseFile(); }

void WavFileStream::Open() {
    // Set before the request, since the callback may run inside fopen and its new state must not
    // be overwritten.
    SetState(kOpening);
    zval::fopen(m_path.c_str(), this, &OnLoad, &OnError);
}

void WavFileStream::OnLoad(zval::OpenFile* file, void* source) {
    auto* stream = static_cast<WavFileStream*>(source);
    if (!stream->m_wav.Open(file)) {
        // A failed header read has cleared m_wav's file pointer, so CloseFile would not close this
        // file.
        zval::fclose(file);
        stream->CloseWithFailure(stream->m_wav.GetError());
        return;
    }
    stream->m_sourceData = file;
    stream->SetState(kOpen);
    FillMetadata(stream->m_wav, stream->m_metadata);
    const int64_t frames = int64_t(stream->m_wav.GetDataSize()) / stream->m_wav.GetBlockAlign();
    stream->m_totalFrames = stream->m_loopEnd = stream->m_sourceSize = frames;
}

void WavFileStream::OnError(void* source) {
    static_cast<WavFileStream*>(source)->CloseWithFailure("Failed to open file stream\n");
}

void WavFileStream::CloseFile() {
    if (m_wav.IsOpen()) zval::fclose(m_wav.GetFile());
    m_wav.Clear();
    m_sourceData = nullptr;
}

void WavFileStream::CloseWithSuccess() {
    CloseFile();
    SetState(kClosed);
}

// The text is taken by value because callers pass m_wav's own error, which CloseFile clears.
void WavFileStream::CloseWithFailure(std::string error) {
    CloseFile();
    m_error = std::move(error);
    SetState(kFailed);
}

void WavFileStream::SetAttributes(DecodingBuffer& buffer) const {
    buffer.SetAttributes(int(m_wav.GetSampleRate()), m_wav.GetChannels(), m_wav.GetBitsPerSample() / kBitsPerByte);
}

int64_t WavFileStream::LimitRead(int64_t want) const {
    // With 1000 frames in total, position 990 and 4-byte frames, at most 40 bytes are left; past
    // the end the answer is 0, not negative.
    return std::min(want, std::max<int64_t>(0, m_totalFrames - m_position) * FrameSize());
}

int64_t WavFileStream::ReadBytes(uint8_t* into, int64_t want) {
    return int64_t(zval::fread(into, 1, size_t(want), m_wav.GetFile()));
}

int64_t WavFileStream::TellFrame() {
    // With data at offset 44 and 4-byte blocks, file position 444 is frame 100; a partial block
    // rounds down.
    return (zval::ftell(m_wav.GetFile()) - int64_t(m_wav.GetDataOffset())) / m_wav.GetBlockAlign();
}

bool WavFileStream::SeekFrame(int64_t frame) {
    // Inside the data chunk: the offset never reaches the header or wraps.
    frame = std::clamp<int64_t>(frame, 0, m_totalFrames);
    const int64_t offset = int64_t(m_wav.GetDataOffset()) + frame * FrameSize();
    if (zval::fseek(m_wav.GetFile(), offset, SEEK_SET) != 0) m_wav.SetError("Failed to seek in the file stream\n");
    if (!m_wav.GetError().empty()) {
        CloseWithFailure(m_wav.GetError());
        return false;
    }
    return true;
}

void WavFileStream::TimeSeek(double seconds) {
    if (!m_wav.IsOpen()) return;
    const int64_t frame = FrameAt(seconds);
    if (frame == m_position) return;
    // A failed seek has closed the file and cleared the header, so TellFrame must not run after
    // it.
    if (!SeekFrame(frame)) return;
    m_position = TellFrame();
    CheckState();
}

void WavFileStream::PeekMetadata(const char* path, AssetMetadata* metadata) {
    auto onLoad = [](zval::OpenFile* file, void* user) {
        WavFile wav;
        if (!wav.Open(file)) {
            zval::fclose(file);
            zval::log::_prelog(zval::log::kError, "Error: Failed to open file stream: %s\n", wav.GetError().c_str());
            return;
        }
        FillMetadata(wav, *static_cast<AssetMetadata*>(user));
        zval::fclose(file);
    };
    auto onError = [](void*) { zval::log::_prelog(zval::log::kError, "Error: Failed to open file stream\n"); };
    // The metadata pointer travels as the user argument and must stay valid until the callback; a
    // failure leaves it unwritten.
    zval::fopen(path, metadata, onLoad, onError);
}
