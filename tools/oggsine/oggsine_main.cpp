// oggsine: writes a sine as an Ogg Vorbis file with libvorbisenc, for the
// audio tests and benchmarks, which make their sounds at run time. A program
// of its own: the engine's integer decoder exports functions under the same
// names as libvorbis, so encoder and decoder cannot share a process.
//
//   oggsine RATE CHANNELS SECONDS FREQUENCY AMPLITUDE OUTPUT
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr float kQuality = 0.6f;
constexpr int kChunkFrames = 1024;
constexpr int kSerial = 12345;

void Append(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished block into pages.
void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<unsigned char>& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) Append(out, page);
        }
    }
}

// The sine in every channel, encoded; empty when the encoder refuses the format.
std::vector<unsigned char> Encode(int rate, int channels, double seconds, double frequency, double amplitude) {
    std::vector<unsigned char> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, kQuality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerial);

    ogg_packet identification, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) Append(out, page);

    const long total = std::lround(seconds * rate);
    for (long done = 0; done < total;) {
        const int frames = int(total - done < kChunkFrames ? total - done : kChunkFrames);
        float** buffer = vorbis_analysis_buffer(&dsp, frames);
        for (int i = 0; i < frames; ++i) {
            const double value = amplitude * std::sin(2.0 * M_PI * frequency * double(done + i) / rate);
            for (int c = 0; c < channels; ++c) buffer[c][i] = float(value);
        }
        vorbis_analysis_wrote(&dsp, frames);
        Drain(dsp, block, stream, out);
        done += frames;
    }
    vorbis_analysis_wrote(&dsp, 0);
    Drain(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page)) Append(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: oggsine RATE CHANNELS SECONDS FREQUENCY AMPLITUDE OUTPUT\n");
        return 2;
    }
    const std::vector<unsigned char> ogg =
        Encode(std::atoi(argv[1]), std::atoi(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
    if (ogg.empty()) {
        std::fprintf(stderr, "oggsine: the encoder refused the format\n");
        return 1;
    }
    FILE* file = std::fopen(argv[6], "wb");
    if (file == nullptr) {
        std::perror(argv[6]);
        return 1;
    }
    const bool written = std::fwrite(ogg.data(), 1, ogg.size(), file) == ogg.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
