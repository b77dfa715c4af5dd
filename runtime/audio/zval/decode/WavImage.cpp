/*
 * Turns a WAV image in memory into a core buffer without copying the samples. Parse walks the
 * chunks and fills a PcmImage that points into the image, FormatOf maps its layout to a core
 * format, and the public function creates the buffer. Each failure ends in 0.
 */
#include "runtime/audio/zval/decode/WavImage.h"

#include <climits>
#include <cstring>

#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/sources/Buffer.h"

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kFmtFieldsSize = 16;
constexpr uint16_t kPcmFormat = 1;

uint32_t U32(const uint8_t* bytes) {
    // Little-endian whatever the host: bytes 44 AC 00 00 in hex give 44100.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
uint16_t U16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
bool IsTag(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

// The core format of PCM samples, or 0.
int32_t FormatOf(uint16_t channels, uint16_t bits) {
    if (channels == 1 && bits == 8) return AL_FORMAT_MONO8;
    if (channels == 1 && bits == 16) return AL_FORMAT_MONO16;
    if (channels == 2 && bits == 8) return AL_FORMAT_STEREO8;
    if (channels == 2 && bits == 16) return AL_FORMAT_STEREO16;
    return 0;
}

struct PcmImage {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    // Points into the caller's image and owns nothing.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The fmt fields and the data chunk of the image; false when it is not a
// PCM WAV image whose chunks fit in it.
bool Parse(const uint8_t* image, size_t length, PcmImage& pcm) {
    if (length < kRiffHeaderSize || !IsTag(image, "RIFF") || !IsTag(image + 8, "WAVE")) return false;
    bool haveFmt = false;
    size_t at = kRiffHeaderSize;
    // Holds only while at <= length, otherwise the unsigned subtraction would wrap to a huge
    // value.
    while (length - at >= kChunkHeaderSize) {
        const uint8_t* header = image + at;
        const uint32_t size = U32(header + 4);
        const size_t payload = at + kChunkHeaderSize;
        // Compared by subtraction, so a size near the 32-bit limit cannot overflow the sum.
        if (size > length - payload) return false;
        if (IsTag(header, "fmt ")) {
            // The fields read below end at byte 16 of the payload, so a shorter chunk would be
            // read past its end.
            if (size < kFmtFieldsSize || U16(image + payload) != kPcmFormat) return false;
            pcm.channels = U16(image + payload + 2);
            pcm.sampleRate = U32(image + payload + 4);
            pcm.bits = U16(image + payload + 14);
            haveFmt = true;
        } else if (IsTag(header, "data")) {
            // The samples cannot be described without the format, so "fmt " has to come first.
            if (!haveFmt) return false;
            pcm.data = image + payload;
            pcm.size = size;
            return true;
        }
        at = payload + size;
        if (size & 1u) ++at;  // the pad byte after an odd size
        // An odd-sized chunk ending exactly at the image's end puts at one past length once
        // padded.
        if (at > length) return false;
    }
    return false;
}

}  // namespace

uint32_t alutCreateBufferFromFileImage(const void* image, size_t length) {
    PcmImage pcm;
    if (image == nullptr || !Parse(static_cast<const uint8_t*>(image), length, pcm)) return 0;
    const int32_t format = FormatOf(pcm.channels, pcm.bits);
    // The core takes size and rate as signed 32-bit values, so larger ones would turn negative.
    if (format == 0 || pcm.size > uint32_t(INT32_MAX) || pcm.sampleRate > uint32_t(INT32_MAX)) return 0;
    uint32_t buffer = 0;
    zvalGenBuffers(1, &buffer);
    if (zvalGetError() != AL_NO_ERROR || buffer == 0) return 0;
    // The core reads the samples in place and never writes them.
    zvalBufferData(buffer, format, const_cast<uint8_t*>(pcm.data), int32_t(pcm.size), int32_t(pcm.sampleRate));
    if (zvalGetError() != AL_NO_ERROR) {
        // The id already exists here and would leak if it were not deleted.
        zvalDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}
