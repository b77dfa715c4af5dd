/*
 * Checks the header of a RIFF/WAVE file and finds where its sample data lies, without reading the
 * samples. Open checks the outer header, then ReadChunks walks the chunks, handing a fmt chunk to
 * ReadFmt and CheckFmt and ending at the first data chunk. A failure at any step goes through
 * Fail, which keeps the first reason and returns false up the chain.
 */
#include "runtime/audio/zval/decode/WavFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kFmtFieldsSize = 16;  // the part of the fmt payload the engine reads
constexpr uint16_t kPcmFormat = 1;
constexpr uint32_t kMinimumRiffSize = 4;
constexpr uint32_t kSupportedRates[] = {5512, 11025, 22050, 32000, 44100, 48000};

// Puts the little-endian bytes together one by one, whatever the host's byte order: 44 AC 00 00
// (hex) gives 44100.
uint32_t U32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
uint16_t U16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
bool IsTag(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

bool ReadExactly(zval::OpenFile* file, uint8_t* into, size_t size) { return zval::fread(into, 1, size, file) == size; }

// The file's length, the position kept; -1 when the host cannot tell.
int64_t FileLength(zval::OpenFile* file) {
    const int64_t here = zval::ftell(file);
    if (here < 0 || zval::fseek(file, 0, SEEK_END) != 0) return -1;
    const int64_t end = zval::ftell(file);
    zval::fseek(file, here, SEEK_SET);
    return end;
}

}  // namespace

bool WavFile::Fail(const char* text) {
    // Only the first reason is kept. The file pointer is dropped, but the file is not closed here.
    if (m_error.empty()) m_error = text;
    m_file = nullptr;
    return false;
}

void WavFile::Clear() { *this = WavFile(); }

bool WavFile::Open(zval::OpenFile* file) {
    // Clears the error of an earlier Open too, which Fail would otherwise keep in place of the new
    // one.
    Clear();
    m_file = file;
    uint8_t header[kRiffHeaderSize];
    if (file == nullptr || !ReadExactly(file, header, sizeof header)) return Fail(kNoRiffHeader);
    // The fields are stored before they are checked, so they hold what the file said even after a
    // failure.
    m_riffId = U32(header);
    m_riffSize = U32(header + 4);
    m_formType = U32(header + 8);
    if (!IsTag(header, "RIFF")) return Fail(kNotRiff);
    if (m_riffSize < kMinimumRiffSize) return Fail(kBadRiffSize);
    if (!IsTag(header + 8, "WAVE")) return Fail(kNotWave);
    return ReadChunks();
}

bool WavFile::ReadChunks() {
    bool haveFmt = false;
    uint8_t header[kChunkHeaderSize];
    // Every pass reads a header of 8 bytes or ends, so the walk ends with the file.
    while (ReadExactly(m_file, header, sizeof header)) {
        const uint32_t size = U32(header + 4);
        if (IsTag(header, "fmt ")) {
            if (!ReadFmt(size)) return false;
            haveFmt = true;
        } else if (IsTag(header, "data")) {
            // The fmt chunk has to come before the data.
            if (!haveFmt) return Fail(kNoFmt);
            // The header has just been read, so this is the first byte of the samples: 12 + 8 + 16
            // + 8 = 44 in the plainest file.
            const int64_t offset = zval::ftell(m_file);
            const int64_t length = FileLength(m_file);
            if (offset < 0 || offset > int64_t(UINT32_MAX)) return Fail(kNoData);
            m_dataOffset = uint32_t(offset);
            m_dataSize = size;
            // A size past the end of the file runs to the end of the file.
            if (length >= offset && int64_t(size) > length - offset) m_dataSize = uint32_t(length - offset);
            return true;
        } else {
            // Chunks are padded to an even length, so a size of 5 skips 6 bytes. The sum is
            // 64-bit, so the largest size does not wrap to 0.
            const int64_t skip = int64_t(size) + (size & 1u);
            if (zval::fseek(m_file, skip, SEEK_CUR) != 0) break;
        }
    }
    return Fail(haveFmt ? kNoData : kNoFmt);
}

bool WavFile::ReadFmt(uint32_t size) {
    uint8_t fields[kFmtFieldsSize];
    // A payload shorter than the fields would read them out of the next chunk.
    if (size < kFmtFieldsSize || !ReadExactly(m_file, fields, sizeof fields)) return Fail(kShortFmt);
    m_audioFormat = U16(fields);
    m_channels = U16(fields + 2);
    m_sampleRate = U32(fields + 4);
    m_byteRate = U32(fields + 8);
    m_blockAlign = U16(fields + 12);
    m_bitsPerSample = U16(fields + 14);
    if (const char* failure = CheckFmt()) return Fail(failure);
    // Skips any extension and the pad byte, so that the next header is read from its start: a size
    // of 18 leaves 2 bytes, and 17 leaves 1 + 1.
    const int64_t rest = int64_t(size - kFmtFieldsSize) + (size & 1u);
    if (rest > 0 && zval::fseek(m_file, rest, SEEK_CUR) != 0) return Fail(kShortFmt);
    return true;
}

// Returns null when the format is accepted, otherwise the first reason that applies.
const char* WavFile::CheckFmt() const {
    if (m_audioFormat != kPcmFormat) return kNotPcm;
    if (m_channels != 1 && m_channels != 2) return kBadChannels;
    bool rateKnown = false;
    for (uint32_t rate : kSupportedRates) rateKnown = rateKnown || rate == m_sampleRate;
    if (!rateKnown) return kBadRate;
    if (m_bitsPerSample != 8 && m_bitsPerSample != 16) return kBadBits;
    // 44100 Hz in 16-bit stereo must claim 44100 * 2 * 16 / 8 = 176400 bytes per second, and a
    // block of 4 bytes below. The product is 64-bit, so it cannot wrap into a false match.
    if (uint64_t(m_byteRate) != uint64_t(m_sampleRate) * m_channels * m_bitsPerSample / 8) return kBadByteRate;
    if (m_blockAlign != m_bitsPerSample / 8 * m_channels) return kBadBlockAlign;
    return nullptr;
}
