// Decoding a 2048 x 2048 texture page as PNG, JPEG and the engine's own
// format (plain and bzip2-compressed), in decoded megabytes a second; and
// the mip chain and halving of such a page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/images/HalfTexture.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"

namespace {

// Builds one square RGBA page, encodes it in memory in each format, and times the readers turning
// those files back into pixels. The page and the encoded files are function-local statics, made
// once on first use and kept for later runs; every benchmark reaches them before its timed loop,
// so making them is not measured. The decode benchmarks differ only in the file and the read and
// release functions they hand to Decode. The halving and mip benchmarks take the raw page instead.
constexpr int kSide = 2048;

// A texture page: flat sprite areas, gradients and a noisy band, as atlases hold.
const std::vector<uint8_t>& Page() {
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        uint32_t seed = 12345;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                uint8_t* px = &p[(size_t(y) * kSide + x) * 4];
                // Squares of 128 pixels form diagonal bands: x = 300, y = 130 gives (2 + 1) % 4 =
                // 3, the fully transparent case.
                const int cell = (x / 128 + y / 128) % 4;
                if (cell == 0) {
                    px[0] = 200, px[1] = 40, px[2] = 90, px[3] = 255;
                } else if (cell == 1) {
                    px[0] = uint8_t(x), px[1] = uint8_t(y), px[2] = 128, px[3] = 255;
                } else if (cell == 2) {
                    seed = seed * 1103515245 + 12345;
                    px[0] = uint8_t(seed >> 16), px[1] = uint8_t(seed >> 8), px[2] = uint8_t(seed >> 24), px[3] = 255;
                } else {
                    px[0] = px[1] = px[2] = px[3] = 0;
                }
            }
        return p;
    }();
    return page;
}

// The engine's own format: runs, remembered pixels, small differences and whole colours.
Bytes EncodeQoif(const std::vector<uint8_t>& rgba, int w, int h) {
    Bytes out;
    Put32(out, kQoifMagic);
    Put16(out, uint32_t(w));
    Put16(out, uint32_t(h));
    Put32(out, 0);
    // The starting pixel is opaque black and the table all zeros; a decoder has to start from the
    // same state, or the first codes would mean other pixels.
    uint8_t current[4] = {0, 0, 0, 255};
    uint8_t table[64][4] = {};
    int run = 0;
    auto flush = [&] {
        while (run > 0) {
            // One byte holds a run of at most 32, stored as n - 1: 70 repeats become 32, 32 and 6,
            // written as 0x5F, 0x5F and 0x45.
            const int n = std::min(run, 32);
            out.push_back(uint8_t(0x40 | (n - 1)));
            run -= n;
        }
    };
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint8_t* px = &rgba[i * 4];
        if (std::memcmp(px, current, 4) == 0) {
            ++run;
            continue;
        }
        // The pending run goes out before this pixel's code, since codes must follow pixel order.
        flush();
        // A slot is 0 to 63, so its byte can't be taken for a run (0x40) or a difference (0x80).
        // Pixel 200, 40, 90, 255 XORs to 69 and lands in slot 5.
        const int slot = (px[0] ^ px[1] ^ px[2] ^ px[3]) & 63;
        if (std::memcmp(table[slot], px, 4) == 0) {
            out.push_back(uint8_t(slot));
        } else {
            // The cast to int8_t wraps, so a red step from 255 to 0 counts as +1 and still fits
            // the one-byte form.
            const int dr = int8_t(px[0] - current[0]), dg = int8_t(px[1] - current[1]), db = int8_t(px[2] - current[2]);
            if (px[3] == current[3] && dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
                // Two bits per channel: differences of +1, -2 and 0 give 0x80 | 0x10 | 0x08 =
                // 0x98.
                out.push_back(uint8_t(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
            } else {
                out.push_back(0xFF);
                out.insert(out.end(), px, px + 4);
            }
            std::memcpy(table[slot], px, 4);
        }
        std::memcpy(current, px, 4);
    }
    // Writes a run that reaches the last pixel, which no later pixel would flush.
    flush();
    return out;
}

// Times read together with release, so buffers don't pile up over the passes. Throughput counts
// decoded bytes, 16 MiB a pass, whatever the size of the file.
void Decode(benchmark::State& state, const Bytes& file, uint8_t* (*read)(const Bytes&, int*, int*),
            void (*release)(uint8_t*)) {
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* pixels = read(file, &w, &h);
        if (!pixels) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        release(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
    state.counters["encoded_bytes"] = double(file.size());
}

void BM_DecodePNG(benchmark::State& state) {
    static const Bytes file = EncodePngRgba(kSide, kSide, Page());
    Decode(
        state, file, [](const Bytes& f, int* w, int* h) { return ReadPNGFile(f.data(), int(f.size()), w, h, false); },
        [](uint8_t*) { FreePNGFile(); });
}

void BM_DecodeJPEG(benchmark::State& state) {
    static const Bytes file = [] {
        Bytes rgb(size_t(kSide) * kSide * 3);
        const auto& page = Page();
        // JPEG has no alpha: three of every four bytes are kept, and transparent cells turn into
        // plain black.
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i) std::memcpy(&rgb[i * 3], &page[i * 4], 3);
        return EncodeJpeg(kSide, kSide, 3, rgb);
    }();
    Decode(
        state, file, [](const Bytes& f, int* w, int* h) { return ReadJPEGFile(f.data(), int(f.size()), w, h, false); },
        [](uint8_t* p) { FreeJPEGFile(p); });
}

const Bytes& PlainQoif() {
    static const Bytes file = EncodeQoif(Page(), kSide, kSide);
    return file;
}

void BM_DecodeQOIF(benchmark::State& state) {
    Decode(
        state, PlainQoif(),
        [](const Bytes& f, int* w, int* h) { return ReadQOIFFile(f.data(), int(f.size()), w, h, false); },
        [](uint8_t* p) { FreeQOIFFile(p); });
}

void BM_DecodeQOIFCompressed(benchmark::State& state) {
    static const Bytes file = [] {
        Bytes out;
        Put32(out, kQoifBzip2Magic);
        Put16(out, kSide);
        Put16(out, kSide);
        Put32(out, uint32_t(PlainQoif().size()));
        // The packed part is the whole plain file, its own header included; the outer header
        // carries the unpacked length.
        const Bytes packed = Bzip2(PlainQoif());
        out.insert(out.end(), packed.begin(), packed.end());
        return out;
    }();
    Decode(
        state, file, [](const Bytes& f, int* w, int* h) { return ReadQOIFFile(f.data(), int(f.size()), w, h, false); },
        [](uint8_t* p) { FreeQOIFFile(p); });
}

void BM_HalfTextureRGBA(benchmark::State& state) {
    std::vector<uint8_t> work(Page());
    for (auto _ : state) {
        state.PauseTiming();
        // Halving writes into its own source, so the page is restored, untimed, before each pass.
        std::memcpy(work.data(), Page().data(), work.size());
        state.ResumeTiming();
        HalfTextureRGBA(kSide / 2, kSide / 2, work.data(), kSide, kSide, work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_GenerateMips(benchmark::State& state) {
    std::string whyNot;
    auto context = HeadlessGLContext::Create(64, 64, &whyNot);
    if (!context || !context->MakeCurrent()) {
        state.SkipWithError(("no headless OpenGL context: " + whyNot).c_str());
        return;
    }
    Texture texture;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, Page().data());
    for (auto _ : state) {
        GenerateMips(&texture, kSide, kSide, 4, Page().data());
        // Waits until OpenGL has finished, or the loop could time little more than the queuing of
        // commands.
        glFinish();
    }
    glDeleteTextures(1, &name);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeQOIF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeQOIFCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfTextureRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateMips)->Unit(benchmark::kMillisecond);
