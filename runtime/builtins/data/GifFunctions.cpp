// The GIF writer built-ins and the colour quantiser.
#include "runtime/builtins/data/GifFunctions.h"

#include <gif_lib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/ImageLimits.h"

namespace {

constexpr int kInitialBufferSize = 16384;
constexpr int kQuantiseSample = 30;

// Open GIFs by id; a null entry is free.
std::vector<GifFileType*> g_gifs;

using resultset::SetNumber;

struct FixedPalette {
    uint8_t rgb[256 * 3];
    FixedPalette() {
        static constexpr uint8_t kBlue[4] = {31, 95, 159, 223};
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b) {
                    const int i = r * 32 + g * 4 + b;
                    rgb[i * 3 + 0] = uint8_t(std::floor((r + 0.5) * 255.0 / 8.0));
                    rgb[i * 3 + 1] = uint8_t(std::floor((g + 0.5) * 255.0 / 8.0));
                    rgb[i * 3 + 2] = kBlue[b];
                }
    }
};

const FixedPalette& Palette() {
    static const FixedPalette palette;
    return palette;
}

ColorMapObject* MakeMap(const uint8_t* rgb) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = rgb[i * 3 + 0];
        colours[i].Green = rgb[i * 3 + 1];
        colours[i].Blue = rgb[i * 3 + 2];
    }
    return GifMakeMapObject(256, colours);
}

int BufferOf(const GifFileType* gif) { return int(reinterpret_cast<intptr_t>(gif->UserData)); }

// giflib's output: every block goes to the end of the GIF's buffer.
int WriteGif(GifFileType* gif, const GifByteType* bytes, int length) {
    if (length <= 0) return 0;
    IBuffer* buffer = GetIBuffer(BufferOf(gif));
    if (!buffer) return 0;
    return buffer->WriteArray(eBuffer_U8, bytes, length) < 0 ? 0 : length;
}

GifFileType* OpenGif(int id) {
    if (id < 0 || size_t(id) >= g_gifs.size()) return nullptr;
    return g_gifs[size_t(id)];
}

int TakeFreeSlot() {
    for (size_t i = 0; i < g_gifs.size(); ++i)
        if (!g_gifs[i]) return int(i);
    const size_t old = g_gifs.size();
    g_gifs.resize(old == 0 ? 1 : old * 2, nullptr);
    return int(old);
}

// giflib frees a GIF it writes or closes, but not the GIF's frames (their
// colour maps, pixels and extension blocks): they are the caller's to free.
void FreeFrames(SavedImage* frames, int count) {
    for (int i = 0; i < count; ++i) {
        GifFreeMapObject(frames[i].ImageDesc.ColorMap);
        std::free(frames[i].RasterBits);
        GifFreeExtensions(&frames[i].ExtensionBlockCount, &frames[i].ExtensionBlocks);
    }
    std::free(frames);
}

// Encodes the GIF into its buffer and frees the slot; the buffer id, or -1.
int Encode(int id) {
    GifFileType* gif = OpenGif(id);
    if (!gif) return -1;
    const int buffer = BufferOf(gif);
    g_gifs[size_t(id)] = nullptr;
    SavedImage* frames = gif->SavedImages;
    const int count = gif->ImageCount;
    // Writing the screen description puts a copy of the screen's colour map in
    // its place (the copy goes with the GIF): the original is freed here once
    // the GIF is written.
    ColorMapObject* screenMap = gif->SColorMap;
    const bool written = EGifSpew(gif) == GIF_OK;
    if (!written) dbg_csol.Output("gif_save: the GIF could not be written completely\n");
    FreeFrames(frames, count);
    if (written) GifFreeMapObject(screenMap);
    return buffer;
}

void AddBlock(SavedImage* image, int code, int length, const void* bytes) {
    GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, code, length,
                         static_cast<unsigned char*>(const_cast<void*>(bytes)));
}

}  // namespace

int GifFixedPaletteIndex(uint32_t colour) {
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    return (r * 8 / 256) * 32 + (g * 8 / 256) * 4 + (b * 4 / 256);
}

const uint8_t* GifFixedPalette() { return Palette().rgb; }

int Gif_OpenCount() {
    int open = 0;
    for (GifFileType* gif : g_gifs) open += gif ? 1 : 0;
    return open;
}

void Gif_DiscardAll() {
    for (GifFileType*& gif : g_gifs) {
        if (!gif) continue;
        const int buffer = BufferOf(gif);
        FreeFrames(gif->SavedImages, gif->ImageCount);
        gif->SavedImages = nullptr;
        gif->ImageCount = 0;
        // Closing writes the trailer: with no buffer behind it nothing is written.
        gif->UserData = reinterpret_cast<void*>(intptr_t(-1));
        int error = 0;
        EGifCloseFile(gif, &error);
        gif = nullptr;
        FreeIBuffer(buffer);
    }
    g_gifs.clear();
}

// ---- built-ins -----------------------------------------------------------------

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 2) return ZVError("gif_open: must specify dimensions for gif");
    const int width = ZVGetInt32(args, 0);
    const int height = ZVGetInt32(args, 1);
    // The frames are made in memory at this size: the image readers' limits hold.
    if (!ImageSizeAcceptable(width, height)) {
        dbg_csol.Output("gif_open: dimensions %d x %d are not a size a GIF can be made at\n", width, height);
        return;
    }
    const int background = argc >= 3 ? GifFixedPaletteIndex(uint32_t(ZVGetInt32(args, 2))) : 0;
    const int buffer = CreateBuffer(kInitialBufferSize, eBuffer_Format_Grow, 1);
    if (buffer < 0) return;
    int error = 0;
    GifFileType* gif = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), WriteGif, &error);
    if (!gif) {
        FreeIBuffer(buffer);
        return;
    }
    // Always the newer format, whatever the frames' blocks ask for.
    EGifSetGifVersion(gif, true);
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = background;
    gif->ExtensionBlockCount = 0;
    gif->ExtensionBlocks = nullptr;
    gif->SColorMap = MakeMap(Palette().rgb);
    const int id = TakeFreeSlot();
    g_gifs[size_t(id)] = gif;
    SetNumber(result, id);
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 3) return;
    const int id = ZVGetInt32(args, 0);
    const int surface = ZVGetInt32(args, 1);
    const int delay = ZVGetInt32(args, 2);
    int offsetX = 0, offsetY = 0;
    if (argc >= 5) {
        offsetX = ZVGetInt32(args, 3);
        offsetY = ZVGetInt32(args, 4);
    }
    const bool quantise = argc < 6 || ZVGetInt32(args, 5) != 0;
    GifFileType* gif = OpenGif(id);
    const BufferSurfaceHooks& surfaces = Buffer_SurfaceHooks();
    if (!gif || !surfaces.exists || !surfaces.exists(surface)) return;
    const int format = surfaces.colourFormat ? surfaces.colourFormat(surface) : -1;
    if (format != eTextureFormat_A8R8G8B8) {
        dbg_csol.Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                        GetSurfaceFormatName(format), "surface_rgba8unorm");
        return;
    }
    const int sw = surfaces.width(surface), sh = surfaces.height(surface);
    const int w = gif->SWidth, h = gif->SHeight;
    struct Pixels {
        uint8_t* p;
        ~Pixels() { std::free(p); }
    } grabbed{surfaces.grabRect ? surfaces.grabRect(surface) : nullptr};
    if (!grabbed.p) return;
    auto inside = [&](int c, int r) {
        const int64_t x = int64_t(c) + offsetX, y = int64_t(r) + offsetY;
        return x >= 0 && y >= 0 && x < sw && y < sh;
    };
    auto source = [&](int c, int r) {
        uint32_t v;
        std::memcpy(&v, grabbed.p + (size_t(r + offsetY) * size_t(sw) + size_t(c + offsetX)) * 4, 4);
        return v;
    };
    std::vector<uint8_t> raster(size_t(w) * size_t(h), uint8_t(gif->SBackGroundColor));
    std::vector<uint8_t> map(Palette().rgb, Palette().rgb + 256 * 3);
    if (!quantise) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (inside(c, r))
                    raster[size_t(r) * size_t(w) + size_t(c)] = uint8_t(GifFixedPaletteIndex(source(c, r)));
    } else {
        std::vector<uint32_t> frame(size_t(w) * size_t(h), 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (inside(c, r)) frame[size_t(r) * size_t(w) + size_t(c)] = source(c, r);
        NeuQuant quantiser(kQuantiseSample);
        if (!quantiser.SetPixels(frame.data(), int(frame.size()))) return;
        quantiser.Learn();
        quantiser.BuildColourMap();
        for (int i = 0; i < 256; ++i) quantiser.ColourAt(i, &map[size_t(i) * 3]);
        for (size_t i = 0; i < frame.size(); ++i) {
            const uint32_t p = frame[i];
            raster[i] = uint8_t(quantiser.Search(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
        }
    }
    SavedImage* image = GifMakeSavedImage(gif, nullptr);
    if (!image) return;
    image->ImageDesc.Left = 0;
    image->ImageDesc.Top = 0;
    image->ImageDesc.Width = w;
    image->ImageDesc.Height = h;
    image->ImageDesc.Interlace = false;
    image->ImageDesc.ColorMap = MakeMap(map.data());
    image->RasterBits = static_cast<GifByteType*>(std::malloc(raster.size()));
    if (image->RasterBits) std::memcpy(image->RasterBits, raster.data(), raster.size());
    static const char kLoopName[] = "NETSCAPE2.0";
    static const uint8_t kLoopForever[3] = {1, 0, 0};
    AddBlock(image, APPLICATION_EXT_FUNC_CODE, 11, kLoopName);
    AddBlock(image, CONTINUE_EXT_FUNC_CODE, 3, kLoopForever);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    AddBlock(image, GRAPHICS_EXT_FUNC_CODE, int(length), block);
    SetNumber(result, 0);
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 2 || !OpenGif(ZVGetInt32(args, 0))) return;
    const std::string name = ZVGetString(args, 1);
    const int buffer = Encode(ZVGetInt32(args, 0));
    if (IBuffer* b = GetIBuffer(buffer)) b->Save(name.c_str(), 0, -1);
    FreeIBuffer(buffer);
    SetNumber(result, 0);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 1) return;
    SetNumber(result, Encode(ZVGetInt32(args, 0)));
}

// ---- the quantiser -----------------------------------------------------------------

namespace {

constexpr int kCycles = 100;
constexpr int kReserved = 3;
constexpr int kMaxPos = 255;
constexpr int kInitRadius = 32;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusDec = 30;
constexpr int kInitAlpha = 1 << 10;
constexpr double kAlphaBias = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;
constexpr int kMinPixels = 502;
constexpr int kPrimes[4] = {499, 491, 487, 503};

}  // namespace

NeuQuant::NeuQuant(int sample) : m_sample(sample) {
    if (sample < 1 || sample > 30) ZVError("Sample must be 1..30");
}

bool NeuQuant::SetPixels(const uint32_t* pixels, int count) {
    if (count <= kMinPixels) {
        ZVError("Gif too small");
        return false;
    }
    m_pixels = pixels;
    m_count = count;
    for (int c = 0; c < 3; ++c) {
        m_network[0][c] = 0.0;
        m_network[1][c] = 255.0;
    }
    for (int i = 0; i < kNetSize - kReserved; ++i) {
        const double grey = i * 255.0 / (kNetSize - kReserved);
        for (int c = 0; c < 3; ++c) m_network[i + kReserved][c] = grey;
    }
    for (int i = 0; i < kNetSize; ++i) {
        m_freq[i] = 1.0 / kNetSize;
        m_bias[i] = 0.0;
    }
    const uint32_t first = pixels[0];
    m_network[2][0] = double((first >> 16) & 0xFF);
    m_network[2][1] = double((first >> 8) & 0xFF);
    m_network[2][2] = double(first & 0xFF);
    return true;
}

int NeuQuant::Contest(double b, double g, double r) {
    double bestDistance = 3.4028234663852886e38;
    double bestBiasDistance = bestDistance;
    int best = -1, bestBias = -1;
    for (int i = kReserved; i < kNetSize; ++i) {
        const double* n = m_network[i];
        const double distance = std::fabs(n[0] - b) + std::fabs(n[1] - g) + std::fabs(n[2] - r);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
        const double biasDistance = distance - m_bias[i];
        if (biasDistance < bestBiasDistance) {
            bestBiasDistance = biasDistance;
            bestBias = i;
        }
        m_freq[i] -= kBeta * m_freq[i];
        m_bias[i] += kBetaGamma * m_freq[i];
    }
    m_freq[best] += kBeta;
    m_bias[best] -= kBetaGamma;
    return bestBias;
}

void NeuQuant::Alter(int i, double alpha, double b, double g, double r) {
    double* n = m_network[i];
    n[0] -= alpha * (n[0] - b);
    n[1] -= alpha * (n[1] - g);
    n[2] -= alpha * (n[2] - r);
}

void NeuQuant::AlterNeighbours(int radius, int i, double alpha, double b, double g, double r) {
    const int lo = i - radius > kReserved - 1 ? i - radius : kReserved - 1;
    const int hi = i + radius < kNetSize ? i + radius : kNetSize;
    const double r2 = double(radius) * double(radius);
    int j = i + 1, k = i - 1, q = 0;
    while (j < hi || k > lo) {
        const double a = alpha * (r2 - double(q) * double(q)) / r2;
        ++q;
        if (j < hi) Alter(j++, a, b, g, r);
        if (k > lo) Alter(k--, a, b, g, r);
    }
}

void NeuQuant::Learn() {
    const int samples = m_count / m_sample;
    // Small frames have fewer than 100 samples: the schedule still moves on.
    int delta = samples / kCycles;
    if (delta < 1) delta = 1;
    int step = kPrimes[0];
    for (int p = 0; p < 3 && m_count % step == 0; ++p) step = kPrimes[p + 1];
    const int alphaDec = 30 + (m_sample - 1) / 3;
    int alpha = kInitAlpha;
    int biasRadius = kInitRadius << kRadiusBiasShift;
    int radius = biasRadius >> kRadiusBiasShift;
    if (radius <= 1) radius = 0;
    int position = 0;
    for (int i = 0; i < samples;) {
        const uint32_t p = m_pixels[position];
        const double b = double((p >> 16) & 0xFF), g = double((p >> 8) & 0xFF), r = double(p & 0xFF);
        bool reserved = false;
        for (int n = 0; n < kReserved && !reserved; ++n)
            reserved = m_network[n][0] == b && m_network[n][1] == g && m_network[n][2] == r;
        if (!reserved) {
            const int j = Contest(b, g, r);
            const double a = alpha / kAlphaBias;
            Alter(j, a, b, g, r);
            if (radius > 0) AlterNeighbours(radius, j, a, b, g, r);
        }
        position = int((int64_t(position) + step) % m_count);
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alphaDec;
            biasRadius -= biasRadius / kRadiusDec;
            radius = biasRadius >> kRadiusBiasShift;
            if (radius <= 1) radius = 0;
        }
    }
}

void NeuQuant::BuildColourMap() {
    for (int i = 0; i < kNetSize; ++i) {
        for (int c = 0; c < 3; ++c) {
            int v = int(m_network[i][c] + 0.5);
            m_colourMap[i][c] = v < 0 ? 0 : v > 255 ? 255 : v;
        }
        m_colourMap[i][3] = i;
    }
    // Selection sort by green, and the index of each green value's run.
    int previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
        int smallest = i;
        for (int j = i + 1; j < kNetSize; ++j)
            if (m_colourMap[j][1] < m_colourMap[smallest][1]) smallest = j;
        if (smallest != i)
            for (int c = 0; c < 4; ++c) std::swap(m_colourMap[i][c], m_colourMap[smallest][c]);
        const int green = m_colourMap[i][1];
        if (green != previous) {
            m_greenIndex[previous] = (start + i) >> 1;
            for (int j = previous + 1; j < green; ++j) m_greenIndex[j] = i;
            previous = green;
            start = i;
        }
    }
    m_greenIndex[previous] = (start + kMaxPos) >> 1;
    for (int j = previous + 1; j < kNetSize; ++j) m_greenIndex[j] = kMaxPos;
}

int NeuQuant::Search(int blue, int green, int red) const {
    int best = kMaxPos, bestDistance = 1000;
    int up = m_greenIndex[green & 0xFF], down = up - 1;
    while (up < kNetSize || down >= 0) {
        if (up < kNetSize) {
            const int* p = m_colourMap[up];
            const int d = p[1] - green;
            if (d >= bestDistance) {
                up = kNetSize;
            } else {
                const int distance = std::abs(d) + std::abs(p[0] - blue) + std::abs(p[2] - red);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = up;
                }
                ++up;
            }
        }
        if (down >= 0) {
            const int* p = m_colourMap[down];
            const int d = green - p[1];
            if (d >= bestDistance) {
                down = -1;
            } else {
                const int distance = std::abs(d) + std::abs(p[0] - blue) + std::abs(p[2] - red);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = down;
                }
                --down;
            }
        }
    }
    return best;
}

void NeuQuant::ColourAt(int position, uint8_t rgb[3]) const {
    const int* p = m_colourMap[position & 0xFF];
    rgb[0] = uint8_t(p[2]);
    rgb[1] = uint8_t(p[1]);
    rgb[2] = uint8_t(p[0]);
}
