// The GIF writer: surfaces (stood in for by a fake surface table) become
// frames, the output is decoded again with giflib and checked; the quantiser
// is checked on its own.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/builtins/data/GifFunctions.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Texture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"

namespace {

using namespace builtincall;

// Supplies the pictures the GIF built-ins read in place of real surfaces. A test puts an entry
// into g_surfaces, the hooks below hand its size, format and pixels to the writer, and the saved
// bytes go through Decode to be compared. The pixels run row by row from the top and must number
// width * height, because Grab passes on no length of its own.
struct FakeSurface {
    int width, height, format;
    std::vector<uint32_t> pixels;  // red in the lowest byte
};
std::map<int, FakeSurface> g_surfaces;

// Uses count because operator[] in the functions below adds an empty surface for an unknown id.
// Asking for the width of a missing surface would thus make it exist.
bool Exists(int id) { return g_surfaces.count(id) != 0; }
int Width(int id) { return g_surfaces[id].width; }
int Height(int id) { return g_surfaces[id].height; }
int Format(int id) { return g_surfaces[id].format; }
// Returns a fresh malloc block that belongs to the caller, since nothing here keeps or frees it.
// Later changes to the surface do not reach a block already handed out.
uint8_t* Grab(int id) {
    const FakeSurface& s = g_surfaces[id];
    auto* out = static_cast<uint8_t*>(std::malloc(s.pixels.size() * 4));
    std::memcpy(out, s.pixels.data(), s.pixels.size() * 4);
    return out;
}

// Packs opaque pixels in the surfaces' order: Rgb(10, 20, 30) is 0xFF1E140A. The parts must lie
// within 0 to 255, as a larger one would spill into the next channel.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u; }

// A decoded GIF: its screen, global map and frames.
struct Decoded {
    std::string version;
    // A background of -1 means the file could not be opened, which keeps a failed decode apart
    // from the valid palette index 0.
    int width = 0, height = 0, background = -1;
    std::vector<GifColorType> global;
    struct Frame {
        std::vector<uint8_t> raster;
        std::vector<GifColorType> map;
        bool loops = false;
        // Stays -1 for a frame without a graphics control block, so a missing delay differs from a
        // delay of 0.
        int delay = -1;
    };
    std::vector<Frame> frames;
};

// A read position over borrowed bytes; the data must outlive the decoding, and at never exceeds
// size.
struct Reader {
    const uint8_t* data;
    size_t size, at;
};
// The input callback for giflib, which finds the Reader in UserData. Clipping the count keeps at
// within size, so the unsigned subtraction cannot wrap; at the end it returns fewer bytes than
// asked for, which giflib takes as a failed read.
int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const size_t take = std::min(size_t(n), r->size - r->at);
    std::memcpy(out, r->data + r->at, take);
    r->at += take;
    return int(take);
}

// Unpacks a GIF into plain vectors. It fills in as much as it can: the version needs only six
// bytes, the screen fields need a readable header, and the frames stay empty when the images
// cannot be read.
Decoded Decode(const uint8_t* data, size_t size) {
    Decoded d;
    if (size >= 6) d.version.assign(reinterpret_cast<const char*>(data), 6);
    Reader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif) return d;
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    d.background = gif->SBackGroundColor;
    // The colour map is optional in the format and the pointer is null without one, hence the test
    // here and again for each frame.
    if (gif->SColorMap) d.global.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    if (DGifSlurp(gif) == GIF_OK) {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            Decoded::Frame f;
            // The raster holds one byte per pixel, an index into the frame's own map or, without
            // one, into the global map.
            f.raster.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
            if (image.ImageDesc.ColorMap)
                f.map.assign(image.ImageDesc.ColorMap->Colors,
                             image.ImageDesc.ColorMap->Colors + image.ImageDesc.ColorMap->ColorCount);
            for (int b = 0; b < image.ExtensionBlockCount; ++b) {
                const ExtensionBlock& e = image.ExtensionBlocks[b];
                // The loop setting takes two consecutive blocks: the 11-byte application name,
                // then 3 bytes with a 1 and the repeat count, low byte first. A count of 0 means
                // repeat for ever. The test of b + 1 makes sure that the second block is there
                // before it is read.
                if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                    std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 && b + 1 < image.ExtensionBlockCount) {
                    const ExtensionBlock& c = image.ExtensionBlocks[b + 1];
                    f.loops = c.ByteCount == 3 && c.Bytes[0] == 1 && c.Bytes[1] == 0 && c.Bytes[2] == 0;
                }
                if (e.Function == GRAPHICS_EXT_FUNC_CODE) {
                    GraphicsControlBlock gcb;
                    if (DGifExtensionToGCB(e.ByteCount, e.Bytes, &gcb) == GIF_OK) f.delay = gcb.DelayTime;
                }
            }
            d.frames.push_back(f);
        }
    }
    // Closing releases the images and maps giflib allocated, so everything needed has been copied
    // into d by now.
    DGifCloseFile(gif, &error);
    return d;
}

// Replaces the surface hooks with the fakes for the length of one test and puts the previous ones
// back. Both the surface table and the hooks are shared by the whole program, so nothing may be
// left in them for the next test.
class GifWriter : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        m_saved = Buffer_SurfaceHooks();
        BufferSurfaceHooks hooks;
        hooks.exists = Exists;
        hooks.width = Width;
        hooks.height = Height;
        hooks.colourFormat = Format;
        hooks.grabRect = Grab;
        Buffer_SetSurfaceHooks(hooks);
        g_surfaces.clear();
    }
    void TearDown() override {
        // Drops GIFs a test left open, so that ids start at 0 in the next test; several checks
        // rely on the exact numbers.
        Gif_DiscardAll();
        Buffer_SetSurfaceHooks(m_saved);
        g_surfaces.clear();
        BuiltinCallTest::TearDown();
    }
    int Open(std::vector<RValue> args) { return int(Number(F_GifOpen, std::move(args))); }
    // Encodes into a buffer, decodes it, frees the buffer.
    Decoded SaveAndDecode(int gif) {
        const int buffer = int(Number(F_GifSaveBuffer, {Num(gif)}));
        IBuffer* b = GetIBuffer(buffer);
        EXPECT_NE(b, nullptr);
        // EXPECT_NE does not stop the function, and the ASSERT forms cannot be used where a value
        // is returned, so the null pointer needs its own way out.
        if (!b) return {};
        Decoded d = Decode(b->Data(), size_t(b->UsedSize()));
        FreeIBuffer(buffer);
        return d;
    }
    BufferSurfaceHooks m_saved;
};

TEST_F(GifWriter, BackgroundIsTheColoursPlaceInTheFixedPaletteTheFileCarries) {
    const int gif = Open({Num(100), Num(100), Num(0xFFFFFF)});
    ASSERT_GE(gif, 0);
    const Decoded d = SaveAndDecode(gif);
    EXPECT_EQ(d.version, "GIF89a");
    EXPECT_EQ(d.width, 100);
    // White belongs to entry 255, although the colour stored there is 239, 239, 223: an entry
    // stands for a range of colours and not for one exact value.
    EXPECT_EQ(d.background, 255);
    ASSERT_EQ(d.global.size(), 256u);
    EXPECT_EQ(d.global[255].Red, 239);
    EXPECT_EQ(d.global[255].Green, 239);
    EXPECT_EQ(d.global[255].Blue, 223);
    // Every entry of the carried palette is its own colour's place.
    for (int i = 0; i < 256; ++i) {
        const GifColorType& c = d.global[size_t(i)];
        EXPECT_EQ(GifFixedPaletteIndex(Rgb(c.Red, c.Green, c.Blue)), i);
    }
    // Without a third argument the background is entry 0.
    EXPECT_EQ(SaveAndDecode(Open({Num(10), Num(10)})).background, 0);
}

TEST_F(GifWriter, BadDimensionsAndTinyQuantisedFramesAreRefused) {
    EXPECT_EQ(ErrorOf(F_GifOpen, {Num(1)}), "gif_open: must specify dimensions for gif");
    EXPECT_EQ(Number(F_GifOpen, {Num(-5), Num(10)}), -1);
    // 65535 * 65535 is 4294836225 pixels, beyond what a signed 32-bit count can hold, so the size
    // is refused when the GIF is opened.
    EXPECT_EQ(Number(F_GifOpen, {Num(65535), Num(65535)}), -1) << "frames that size cannot be held";
    g_surfaces[1] = {20, 20, eTextureFormat_A8R8G8B8, std::vector<uint32_t>(400, Rgb(10, 20, 30))};
    const int gif = Open({Num(20), Num(20)});
    // With no sixth argument the frame gets a palette of its own, and 20 * 20 = 400 pixels are too
    // few for the quantiser.
    EXPECT_EQ(ErrorOf(F_GifAddSurface, {Num(gif), Num(1), Num(5)}), "Gif too small");
    // The arguments are GIF, surface, delay, x offset, y offset and mode; a mode of 0 uses the
    // fixed palette, which needs no minimum number of pixels.
    EXPECT_EQ(ErrorOf(F_GifAddSurface, {Num(gif), Num(1), Num(5), Num(0), Num(0), Num(0)}), "") << "fixed mode works";
    // With errors suppressed (the debugger's evaluation) the raise returns; the
    // frame is still refused.
    bool raised = false;
    RValue refused = builtincall::CallSuppressed(F_GifAddSurface, {Num(gif), Num(1), Num(5)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(refused.val, -1);
    EXPECT_EQ(SaveAndDecode(gif).frames.size(), 1u) << "the refused frames left nothing behind";
    EXPECT_EQ(Number(F_GifAddSurface, {Num(gif), Num(1), Num(5)}), -1) << "the GIF is closed";
    EXPECT_EQ(Number(F_GifSave, {Num(99), Str("never.gif")}), -1);
}

// With errors suppressed (the debugger's evaluation) the raise returns: the
// built-in stops there instead of reading the height it was not given.
TEST_F(GifWriter, AMissingDimensionEndsTheCallWhileErrorsAreSuppressed) {
    bool raised = false;
    RValue r = builtincall::CallSuppressed(F_GifOpen, {Num(20)}, &raised);
    EXPECT_TRUE(raised);
    // The kind is checked before the value, since val can be read as a number only when the result
    // is one.
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
    EXPECT_EQ(r.val, -1);
}

TEST_F(GifWriter, OtherSurfaceFormatsArePrintedAndRefused) {
    // The size is ample for a frame and the format is one off the accepted value, so only the
    // format can be the cause of the refusal.
    g_surfaces[2] = {32, 32, eTextureFormat_A8R8G8B8 + 1, std::vector<uint32_t>(32 * 32, 0)};
    const int gif = Open({Num(32), Num(32)});
    EXPECT_EQ(Number(F_GifAddSurface, {Num(gif), Num(2), Num(1)}), -1);
    EXPECT_NE(Console().find("gif_add_surface - can't add surface with format "), std::string::npos);
    EXPECT_NE(Console().find("must be surface_rgba8unorm"), std::string::npos);
    EXPECT_EQ(Number(F_GifAddSurface, {Num(gif), Num(77), Num(1)}), -1) << "no such surface";
    EXPECT_TRUE(SaveAndDecode(gif).frames.empty());
}

TEST_F(GifWriter, FramesLoopCarryTheirDelayAndTheFreedIdIsReused) {
    std::vector<uint32_t> pixels(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pixels[size_t(y * 40 + x)] = Rgb(x * 6, y * 8, (x + y) * 3);
    g_surfaces[3] = {40, 30, eTextureFormat_A8R8G8B8, pixels};
    const int first = Open({Num(40), Num(30)});
    const int second = Open({Num(40), Num(30)});
    ASSERT_NE(first, second);
    // The first frame goes through the quantiser and the next one uses the fixed palette; both
    // kinds must carry the loop and delay blocks.
    EXPECT_EQ(Number(F_GifAddSurface, {Num(second), Num(3), Num(4)}), 0);
    EXPECT_EQ(Number(F_GifAddSurface, {Num(second), Num(3), Num(9), Num(0), Num(0), Num(0)}), 0);
    const Decoded d = SaveAndDecode(second);
    EXPECT_EQ(d.version, "GIF89a");
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_TRUE(d.frames[0].loops);
    EXPECT_TRUE(d.frames[1].loops);
    EXPECT_EQ(d.frames[0].delay, 4);
    EXPECT_EQ(d.frames[1].delay, 9);
    // The ids were 0 and 1, and saving gave 1 back. The next open takes 1, and as 0 is still in
    // use the one after it gets 2.
    EXPECT_EQ(Open({Num(8), Num(8)}), second) << "the freed slot is taken first";
    EXPECT_EQ(Open({Num(8), Num(8)}), 2) << "then the table grows";
}

// The game's end closes the GIFs it opened and never saved, frames and all;
// their ids are free again.
TEST_F(GifWriter, TheGameEndClosesTheGifsNeverSaved) {
    g_surfaces[5] = {24, 24, eTextureFormat_A8R8G8B8, std::vector<uint32_t>(24 * 24, Rgb(0, 200, 0))};
    // One GIF without frames and one with a frame are left open, so that discarding has to deal
    // with both.
    const int empty = Open({Num(24), Num(24)});
    const int framed = Open({Num(24), Num(24)});
    ASSERT_EQ(Number(F_GifAddSurface, {Num(framed), Num(5), Num(3), Num(0), Num(0), Num(0)}), 0);
    ASSERT_EQ(Gif_OpenCount(), 2);
    Gif_DiscardAll();
    EXPECT_EQ(Gif_OpenCount(), 0);
    EXPECT_EQ(Number(F_GifAddSurface, {Num(framed), Num(5), Num(3)}), -1) << "the GIF is gone";
    EXPECT_EQ(Number(F_GifSaveBuffer, {Num(empty)}), -1);
    EXPECT_EQ(Open({Num(8), Num(8)}), 0) << "the ids start again";
    Gif_DiscardAll();  // nothing left open twice
    EXPECT_EQ(Gif_OpenCount(), 0);
}

TEST_F(GifWriter, FixedModeOffsetsKeepTheBackgroundOutsideTheSurface) {
    std::vector<uint32_t> pixels(30 * 30, Rgb(255, 0, 0));
    g_surfaces[4] = {30, 30, eTextureFormat_A8R8G8B8, pixels};
    // The background has red in the lowest byte like the pixels, so 0xFF0000 is blue.
    const int gif = Open({Num(30), Num(30), Num(0xFF0000)});  // blue background
    // GIF pixel (x, y) reads source pixel (x + 10, y - 5). Rows 0 to 4 fall above the surface, row
    // 5 reads source row 0, columns 0 to 19 read 10 to 29, and column 20 is the first one past the
    // right edge.
    ASSERT_EQ(Number(F_GifAddSurface, {Num(gif), Num(4), Num(1), Num(10), Num(-5), Num(0)}), 0);
    const Decoded d = SaveAndDecode(gif);
    ASSERT_EQ(d.frames.size(), 1u);
    const int red = GifFixedPaletteIndex(Rgb(255, 0, 0));
    const int blue = GifFixedPaletteIndex(Rgb(0, 0, 255));
    EXPECT_EQ(d.background, blue);
    const std::vector<uint8_t>& r = d.frames[0].raster;
    EXPECT_EQ(r[0 * 30 + 0], blue) << "row 0 reads source row -5";
    EXPECT_EQ(r[5 * 30 + 0], red);
    EXPECT_EQ(r[5 * 30 + 19], red);
    EXPECT_EQ(r[5 * 30 + 20], blue) << "column 20 reads source column 30";
}

TEST_F(GifWriter, QuantisedFramesKeepTheirColoursCloseAndBlackOutsideTheSurface) {
    // Four flat quadrants and a gradient strip.
    const int w = 64, h = 48;
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = y < 24 ? (x < 32 ? Rgb(200, 30, 30) : Rgb(30, 200, 30))
                                : (x < 32 ? Rgb(30, 30, 200) : Rgb(240, 220, 40));
            // The strip overrides the lower quadrants in rows 40 to 47. Each column differs from
            // its neighbour by 4 in every channel.
            if (y >= 40) c = Rgb(x * 4, x * 4, 255 - x * 4);
            pixels[size_t(y * w + x)] = c;
        }
    g_surfaces[5] = {w, h, eTextureFormat_A8R8G8B8, pixels};
    const int gif = Open({Num(w), Num(h)});
    // An x offset of -8 makes column x read source column x - 8, so the first eight columns lie
    // outside the surface. Without a mode argument the frame is quantised.
    ASSERT_EQ(Number(F_GifAddSurface, {Num(gif), Num(5), Num(2), Num(-8), Num(0)}), 0);
    const Decoded d = SaveAndDecode(gif);
    ASSERT_EQ(d.frames.size(), 1u);
    const Decoded::Frame& f = d.frames[0];
    ASSERT_EQ(f.map.size(), 256u);
    std::vector<uint8_t> rgba(size_t(w * h) * 4);
    int worst = 0, worstGradient = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const GifColorType& c = f.map[f.raster[size_t(y * w + x)]];
            uint8_t* out = &rgba[size_t(y * w + x) * 4];
            out[0] = c.Red;
            out[1] = c.Green;
            out[2] = c.Blue;
            out[3] = 255;
            const uint32_t expected = x < 8 ? Rgb(0, 0, 0) : pixels[size_t(y * w + x - 8)];
            // The error is the sum of the differences in the three channels, so a neighbouring
            // column of the gradient counts as 12.
            const int distance = std::abs(int(expected & 0xFF) - c.Red) +
                                 std::abs(int((expected >> 8) & 0xFF) - c.Green) +
                                 std::abs(int((expected >> 16) & 0xFF) - c.Blue);
            // A reference to whichever maximum applies. The first eight columns of the strip are
            // black, not gradient, so they are held to the strict limit.
            int& kept = y >= 40 && x >= 8 ? worstGradient : worst;
            kept = std::max(kept, distance);
        }
    EXPECT_LT(worst, 8) << "flat areas and the black outside keep their colours";
    // At 12 per column, a distance below 80 allows a pixel to take the colour of a place up to six
    // columns away.
    EXPECT_LT(worstGradient, 80) << "a 56-step gradient from a hundred samples stays near";
    // Runs only when the variable names a folder; an ordinary run writes no file.
    if (const char* dir = std::getenv("KESTOVA_TEST_PICTURES")) {
        // The decoded frame, to look at.
        const int png = CreateBuffer(1024, eBuffer_Format_Grow, 1);
        ASSERT_TRUE(WritePNG32(nullptr, rgba.data(), w, h, png));
        if (FILE* out = std::fopen((std::string(dir) + "/gif_quantised.png").c_str(), "wb")) {
            std::fwrite(GetIBuffer(png)->Data(), 1, size_t(GetIBuffer(png)->UsedSize()), out);
            std::fclose(out);
        }
        FreeIBuffer(png);
    }
}

TEST(NeuQuantRules, SampleRangeAndSmallFramesStayFinite) {
    // This test has no fixture, so it sets up the thread, the error handling and the variables
    // itself and undoes the last two at its end.
    SetMainThread();
    g_fNoErrorWindow = true;
    Code_Variable_Init(0, 4, 0);
    // Gives the message the constructor raised, or empty text when the sample was accepted.
    auto error = [](int sample) {
        try {
            NeuQuant q(sample);
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return std::string();
    };
    EXPECT_EQ(error(0), "Sample must be 1..30");
    EXPECT_EQ(error(31), "Sample must be 1..30");
    EXPECT_EQ(error(30), "");
    // 600 pixels at sample 30: 20 samples, fewer than the 100 cycles.
    std::vector<uint32_t> pixels(600);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Rgb(int(i % 256), int(i * 7 % 256), 90);
    NeuQuant q(30);
    // The calls depend on one another: the pixels come first, Learn trains on them, BuildColourMap
    // turns the result into the palette, and only then do ColourAt and Search have something to
    // answer with.
    ASSERT_TRUE(q.SetPixels(pixels.data(), int(pixels.size())));
    q.Learn();
    q.BuildColourMap();
    uint8_t previous[3] = {0, 0, 0};
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        q.ColourAt(i, rgb);
        // Only green has to rise, and equal values may follow each other; red and blue can come in
        // any order.
        EXPECT_GE(rgb[1], previous[1]) << "sorted by green at " << i;
        std::memcpy(previous, rgb, 3);
    }
    // Reserved colours are found exactly.
    uint8_t rgb[3];
    // Search gives an index and ColourAt the colour stored there. A sum of 0 is possible only for
    // pure black, and 765 = 3 * 255 only for pure white.
    q.ColourAt(q.Search(0, 0, 0), rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
    q.ColourAt(q.Search(255, 255, 255), rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 765);
    Code_Variable_Reset();
    g_fNoErrorWindow = false;
}

}  // namespace
