// WavFile: the RIFF parser of uncompressed WAV files read through the
// engine's file layer. Open walks the chunks of an open file until it has
// the "fmt " fields (checked against the formats the engine plays: PCM, one
// or two channels, 8 or 16 bits, the usual rates) and the "data" chunk,
// and leaves the file at the first sample. A "data" size that runs past the
// end of the file is taken as running to the end of the file, so the frame
// count never promises samples the file does not hold. On a failure the
// error text says why and the file pointer is cleared; the caller closes
// the file.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/audio/zval/Files.h"

class WavFile {
public:
    // Reads the header of the open file; false (with the error text) when it
    // is not a WAV file the engine plays.
    bool Open(zval::OpenFile* file);
    // Forgets the header fields, the file and the error text (the caller
    // closes the file).
    void Clear();

    bool IsOpen() const { return m_file != nullptr; }
    zval::OpenFile* GetFile() const { return m_file; }
    const std::string& GetError() const { return m_error; }
    void SetError(std::string text) { m_error = std::move(text); }

    uint16_t GetChannels() const { return m_channels; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint16_t GetBlockAlign() const { return m_blockAlign; }
    uint16_t GetBitsPerSample() const { return m_bitsPerSample; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint32_t GetDataOffset() const { return m_dataOffset; }

    // The texts of the failures.
    static constexpr const char* kNoRiffHeader = "Failed to read RIFF header\n";
    static constexpr const char* kNotRiff = "File is not of RIFF format\n";
    static constexpr const char* kBadRiffSize = "RIFF chunk size is invalid\n";
    static constexpr const char* kNotWave = "File is not of WAV format\n";
    static constexpr const char* kNoFmt = "Failed to find 'fmt' subchunk\n";
    static constexpr const char* kNoData = "Failed to find 'data' subchunk\n";
    static constexpr const char* kShortFmt = "Failed to read 'fmt' subchunk\n";
    static constexpr const char* kNotPcm = "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n";
    static constexpr const char* kBadChannels = "Invalid 'fmt' subchunk: Number of channels is not supported\n";
    static constexpr const char* kBadRate = "Invalid 'fmt' subchunk: Sample rate is not supported\n";
    static constexpr const char* kBadBits = "Invalid 'fmt' subchunk: Bit depth is not supported\n";
    static constexpr const char* kBadByteRate = "Invalid 'fmt' subchunk: Byte rate is invalid\n";
    static constexpr const char* kBadBlockAlign = "Invalid 'fmt' subchunk: Block align is invalid\n";

private:
    // Walks the chunks after the RIFF header; true once "fmt " and "data" are read.
    bool ReadChunks();
    bool ReadFmt(uint32_t size);
    // The first failed check of the fmt fields, or null.
    const char* CheckFmt() const;
    bool Fail(const char* text);

    uint32_t m_riffId = 0;
    uint32_t m_riffSize = 0;
    uint32_t m_formType = 0;
    uint16_t m_audioFormat = 0;
    uint16_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_byteRate = 0;
    uint16_t m_blockAlign = 0;
    uint16_t m_bitsPerSample = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_dataOffset = 0;
    zval::OpenFile* m_file = nullptr;
    std::string m_error;
};
