// Sound files the audio tests make for themselves: WAV images written field
// by field (so a test can damage any one of them), Ogg Vorbis sines encoded
// at run time by the oggsine tool (libvorbisenc), and a host file table over
// files held in memory, whose opens can be held back and whose closes are
// counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace audiotest {

// The layout of a WAV image. The defaults make a valid 16-bit mono file.
struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t frames = 1000;
    uint32_t fmtSize = 16;   // 18 adds the extension size field
    bool dataFirst = false;  // the data chunk before the fmt chunk
    bool listAfterData = false;
    uint32_t extraDataSize = 0;  // added to the declared data size, not written
    double frequency = 441.0;    // of the sine in the samples
};

// The image: header, chunks and a sine of amplitude 0.5 (a ramp of bytes for
// widths other than 8 and 16 bits).
std::vector<uint8_t> WavBytes(const WavSpec& spec);
// The bytes of the data chunk's samples as written by WavBytes.
std::vector<uint8_t> WavSamples(const WavSpec& spec);

// A sine of `seconds` at the rate, amplitude and frequency in every channel,
// encoded as Ogg Vorbis (quality 0.6) by the oggsine tool.
std::vector<uint8_t> SineOgg(int rate, int channels, double seconds, double frequency, double amplitude);

// The engine's file functions over files held in memory.
class MemoryFiles {
public:
    // Installs the table (ZVAL_SetFilesystemFunctions) with no files.
    static void Install();
    static void Add(const std::string& path, std::vector<uint8_t> bytes);
    // While held, opens wait until Release (or are never answered).
    static void HoldOpens(bool hold);
    static void ReleaseOpens();
    static int Opens();
    static int Closes();
};

}  // namespace audiotest
