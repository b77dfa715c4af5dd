// WavFileStream: a streamed WAV file, read through WavFile's header from
// the engine's file layer. Its frames are the data chunk's blocks; a read
// never goes past the data chunk, so chunks after it (LIST and the like)
// are never played.
#pragma once

#include <string>

#include "runtime/audio/zval/decode/CompressedAudioStream.h"
#include "runtime/audio/zval/decode/WavFile.h"

class WavFileStream : public CompressedAudioStream {
public:
    explicit WavFileStream(std::string path);
    ~WavFileStream() override;

    // Asks the host to open the file; the stream stays opening until it calls back.
    void Open() override;
    void CloseWithSuccess() override;
    void CloseWithFailure(std::string error) override;
    void TimeSeek(double seconds) override;

    // The header's rate, channels and duration, written when the host's open
    // calls back (with the default host, before this returns).
    static void PeekMetadata(const char* path, AssetMetadata* metadata);

protected:
    int64_t FrameSize() const override { return m_wav.GetBlockAlign(); }
    void SetAttributes(DecodingBuffer& buffer) const override;
    // Never past the end of the data chunk.
    int64_t LimitRead(int64_t want) const override;
    int64_t ReadBytes(uint8_t* into, int64_t want) override;
    int64_t TellFrame() override;
    bool SeekFrame(int64_t frame) override;

private:
    static void OnLoad(zval::OpenFile* file, void* stream);
    static void OnError(void* stream);
    // Closes the file, if open, and forgets the header.
    void CloseFile();

    std::string m_path;
    WavFile m_wav;
};
