// The image readers on small encoded images made here: PNG transforms and
// texture scale, JPEG components, GIF transparency and bleed, the QOIF
// operations one by one, DDS headers, halving, damaged input of every kind
// and the asynchronous forms.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/images/AsyncImageReads.h"
#include "runtime/graphics/images/DdsReader.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/HalfTexture.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"
#include "tests/support/core/CapturedOutput.h"

namespace {
namespace ImageReaderTestLocal {

// Puts the process-wide state that the readers share back to a known value around each test: the
// texture scale and the PNG image held in g_pPNGFile. Console output is captured meanwhile, so
// tests can compare the messages printed.
class ImageReaderTest : public ::testing::Test, public CapturedOutput {
protected:
    void SetUp() override {
        StartCapture();
        g_TextureScale = 1;
    }
    // Some tests end with a decoded PNG still held; releasing it here keeps it from answering a
    // read in the next test.
    void TearDown() override {
        FreePNGFile();
        g_TextureScale = 1;
        StopCapture();
    }
};

// Red ends up in the lowest byte. Reading byte by byte gives the same value on any byte order and
// needs no alignment. The width must be that of the decoded image, since it sets the row pitch:
// width 8, pixel (3, 5) starts at byte (5 * 8 + 3) * 4 = 172.
uint32_t PixelAt(const uint8_t* pixels, int width, int x, int y) {
    const uint8_t* p = pixels + (size_t(y) * width + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Packs in the order PixelAt reads: Rgba(1, 2, 3, 4) is 0x04030201. Channels must stay within 0 to
// 255, or their upper bits run into the next channel.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// --- PNG ---

PngDescription PaletteImage(bool withTransparency) {
    // Three pixels, one per palette entry, so that a single decode covers a transparent entry, a
    // half transparent one and one beyond the end of the transparency list.
    PngDescription desc;
    desc.width = 3;
    desc.height = 1;
    desc.colourType = PNG_COLOR_TYPE_PALETTE;
    desc.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    desc.rows = {0, 1, 2};
    if (withTransparency) desc.transparency = {0, 128};  // entry 2 has none: 255
    return desc;
}

TEST_F(ImageReaderTest, PngPaletteTakesItsAlphaFromTheTransparencyChunkOnly) {
    const Bytes withChunk = EncodePng(PaletteImage(true));
    int w = 0, h = 0;
    const uint8_t* pixels = ReadPNGFile(withChunk.data(), int(withChunk.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(PixelAt(pixels, w, 0, 0), Rgba(10, 20, 30, 0));
    EXPECT_EQ(PixelAt(pixels, w, 1, 0), Rgba(40, 50, 60, 128));
    EXPECT_EQ(PixelAt(pixels, w, 2, 0), Rgba(70, 80, 90, 255));
    // Drops the held image, so the second read starts with nothing to answer from.
    FreePNGFile();

    const Bytes without = EncodePng(PaletteImage(false));
    pixels = ReadPNGFile(without.data(), int(without.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    // The shift leaves just the alpha byte; the colours were compared above.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(pixels, w, x, 0) >> 24, 255u) << x;
    EXPECT_EQ(Output(), "");
}

TEST_F(ImageReaderTest, PngOfEveryColourTypeComesOutAsEightBitRgba) {
    // The description's default size is 1 x 1, so rows holds exactly one pixel in the layout of
    // its colour type.
    struct Case {
        const char* what;
        int type, depth;
        Bytes rows;
        uint32_t expected;
    };
    // PNG stores 16-bit samples high byte first, and the expected value is that high byte: 0x12
    // 0x34 becomes 0x12. For the 1-bit case the leftmost pixel is the top bit, so 0x80 is a set
    // pixel, and a set bit expands to the full 255. Types without alpha come out with 255.
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {77}, Rgba(77, 77, 77, 255)},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 9}, Rgba(77, 77, 77, 9)},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, Rgba(1, 2, 3, 255)},
        {"rgb 16 bits", PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, Rgba(0x12, 0x56, 0x9A, 255)},
        {"rgba 16 bits", PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 0xFE, 0xFF}, Rgba(1, 2, 3, 0xFE)},
        {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, {0x80}, Rgba(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        PngDescription desc;
        desc.colourType = c.type;
        desc.bitDepth = c.depth;
        desc.rows = c.rows;
        const Bytes png = EncodePng(desc);
        int w = 0, h = 0;
        const uint8_t* pixels = ReadPNGFile(png.data(), int(png.size()), &w, &h, false);
        ASSERT_NE(pixels, nullptr) << c.what;
        EXPECT_EQ(PixelAt(pixels, w, 0, 0), c.expected) << c.what;
        // Releases the image per case, so a later case cannot be answered with an earlier one.
        FreePNGFile();
    }
}

// A scale of 4 asks for two halvings, but the height of 3 becomes 1 after the first, so the second
// is left out and the width stays at 128 instead of reaching 64.
TEST_F(ImageReaderTest, TextureScaleHalvesWhileBothSidesAreAtLeastTwo) {
    Bytes rgba(256 * 3 * 4);
    // The four bytes of a pixel hold its column number, the same in all three rows, so an averaged
    // pixel tells which columns it came from.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i / 4 % 256);
    const Bytes png = EncodePngRgba(256, 3, rgba);
    g_TextureScale = 4;
    int w = 0, h = 0;
    const uint8_t* pixels = ReadPNGFile(png.data(), int(png.size()), &w, &h, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 1) << "halved once, then the height fell below 2";
    // Pixel 1 averages columns 2 and 3 of rows 0 and 1: (2+3+2+3)/4 truncated.
    EXPECT_EQ(pixels[4], 2);
    // With nothing held, the next read decodes again. The scale is still 4 there; the last
    // argument alone decides that it is not applied.
    FreePNGFile();

    // Not allowed: the full size.
    pixels = ReadPNGFile(png.data(), int(png.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 3);
}

// Two reads of the same bytes must return the same pointer, which shows that the second was
// answered from the held image and not decoded into a new buffer.
TEST_F(ImageReaderTest, HeldPngIsAnsweredForTheSameDataAndReplacedForOther) {
    const Bytes first = EncodePng(PaletteImage(true));
    const Bytes second = EncodePngRgba(2, 2, Bytes(16, 0x55));
    int w = 0, h = 0;
    const uint8_t* a = ReadPNGFile(first.data(), int(first.size()), &w, &h, false);
    const uint8_t* again = ReadPNGFile(first.data(), int(first.size()), &w, &h, false);
    EXPECT_EQ(a, again);
    EXPECT_EQ(g_pPNGFile->pixels, a);
    const uint8_t* b = ReadPNGFile(second.data(), int(second.size()), &w, &h, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w, 2) << "other data is decoded, not answered with the held image";
    // The last of the four pixels; its four bytes of 0x55 read as one value.
    EXPECT_EQ(PixelAt(b, 2, 1, 1), 0x55555555u);
    FreePNGFile();
    EXPECT_EQ(g_pPNGFile, nullptr);
    FreePNGFile();  // nothing held: nothing happens
}

TEST_F(ImageReaderTest, BadPngSignaturePrintsBothLines) {
    Bytes png = EncodePngRgba(1, 1, Bytes(4, 1));
    // Byte 1 is the letter P of the signature, so the read fails before any chunk is looked at.
    png[1] = 'Q';
    int w = 0, h = 0;
    EXPECT_EQ(ReadPNGFile(png.data(), int(png.size()), &w, &h, false), nullptr);
    // A failed PNG read sets both sizes to -1, unlike the JPEG header read below, which leaves
    // them as they were.
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(Output(), "Not a PNG\nReadPNG :: a PNG error occured\n");
    // A failed read must not leave a half-filled record behind that a later read or FreePNGFile
    // would find.
    EXPECT_EQ(g_pPNGFile, nullptr);
    EXPECT_FALSE(ReadPNGFileHeader(png.data(), int(png.size()), &w, &h, false));
}

TEST_F(ImageReaderTest, TruncatedOrDamagedPngIsRefusedWithoutReadingPastItsEnd) {
    Bytes rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7);
    const Bytes png = EncodePngRgba(64, 64, rgba);
    // Every cut inside the image data, each in a buffer of exactly its length
    // (the sanitizer build catches a read beyond it).
    for (size_t cut : {size_t(8), size_t(20), size_t(33), png.size() / 2, png.size() - 20}) {
        // A cut at 8 leaves the signature alone, 20 ends after the width field, and 33 ends right
        // after the whole IHDR chunk. The last one removes the 12 bytes of the closing IEND chunk
        // and 8 bytes before it, so nearly all of the image data is there and the read must still
        // fail.
        const Bytes part(png.begin(), png.begin() + long(cut));
        int w = 0, h = 0;
        EXPECT_EQ(ReadPNGFile(part.data(), int(part.size()), &w, &h, false), nullptr) << cut;
        EXPECT_EQ(w, -1);
        EXPECT_NE(Output().find("ReadPNG :: a PNG error occured\n"), std::string::npos);
    }
    // A bad chunk length, and a header claiming a side above the limit.
    Bytes badLength = png;
    // Signature and IHDR take 33 bytes, so this is the top byte of the next chunk's length, which
    // now claims more than 2 billion bytes.
    badLength[33] = 0x7F;
    Bytes huge = png;
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536
    for (const Bytes* damaged : {&badLength, &huge}) {
        int w = 0, h = 0;
        EXPECT_EQ(ReadPNGFile(damaged->data(), int(damaged->size()), &w, &h, false), nullptr);
        // The header read may succeed for the bad length, which lies behind the IHDR chunk and
        // leaves the width at 64. What it may not do is accept a width above 16384.
        EXPECT_FALSE(ReadPNGFileHeader(damaged->data(), int(damaged->size()), &w, &h, false) && w > 16384);
    }
}

TEST_F(ImageReaderTest, PngHeaderAndCustomRecordAndPreallocatedBuffer) {
    // 5 x 4 pixels of 4 bytes are 80 bytes, the size the preallocated buffer further down needs as
    // well.
    const Bytes png = EncodePngRgba(5, 4, Bytes(80, 9));
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPNGFileHeader(png.data(), int(png.size()), &w, &h, false));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);

    zvPNGFile file;
    // Without a record to fill, the call gives null although the data is good.
    EXPECT_EQ(ReadPNGFileCustomContext(nullptr, png.data(), int(png.size()), &w, &h, false), nullptr);
    const uint8_t* pixels = ReadPNGFileCustomContext(&file, png.data(), int(png.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(file.pixels, pixels);
    EXPECT_EQ(g_pPNGFile, nullptr) << "the caller's record, not the held one";
    // The record is the caller's and so is the duty to release it; afterwards its pixel pointer
    // must be null, so it does not dangle.
    FreePNG(&file, true);
    EXPECT_EQ(file.pixels, nullptr);

    Bytes buffer(80, 0);
    // The returned pointer is the buffer passed in, which shows that no second block is handed
    // out. Byte 79 is the alpha of the last pixel, so the image was written to its end.
    EXPECT_EQ(ReadPNGFilePreallocated(png.data(), int(png.size()), &w, &h, buffer.data(), false), buffer.data());
    EXPECT_EQ(buffer[79], 9);
    FreePNGFile();  // the buffer stays the caller's
}

// --- JPEG ---

TEST_F(ImageReaderTest, JpegGreyBecomesOpaqueGreyAndFourComponentsPassUnchanged) {
    // A flat block stores nothing but its average, and at quality 100 the quantisation step is 1,
    // so the grey value can be compared exactly.
    const Bytes grey = EncodeJpeg(8, 8, 1, Bytes(64, 100));
    int w = 0, h = 0;
    uint8_t* pixels = ReadJPEGFile(grey.data(), int(grey.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(PixelAt(pixels, w, 3, 5), Rgba(100, 100, 100, 255));
    FreeJPEGFile(pixels);

    Bytes cmyk(8 * 8 * 4);
    // Four different values, so that swapped or merged channels would show.
    for (size_t i = 0; i < cmyk.size(); i += 4) cmyk[i] = 10, cmyk[i + 1] = 60, cmyk[i + 2] = 120, cmyk[i + 3] = 200;
    const Bytes four = EncodeJpeg(8, 8, 4, cmyk);
    pixels = ReadJPEGFile(four.data(), int(four.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    const uint32_t p = PixelAt(pixels, w, 4, 4);
    // Quality 100 keeps flat blocks within a step of the input.
    EXPECT_NEAR(int(p & 0xFF), 10, 2);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 60, 2);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 120, 2);
    EXPECT_NEAR(int(p >> 24), 200, 2) << "the fourth byte is not made opaque";
    FreeJPEGFile(pixels);

    EXPECT_TRUE(ReadJPEGFileHeader(four.data(), int(four.size()), &w, &h, false));
    EXPECT_EQ(w, 8);
}

// libjpeg's standard error handler exits the process, so reaching the next statement after a bad
// file is part of what is tested.
TEST_F(ImageReaderTest, TruncatedOrDamagedJpegGivesNullAndTheProcessGoesOn) {
    Bytes rgb(32 * 32 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 13);
    const Bytes jpeg = EncodeJpeg(32, 32, 3, rgb);
    // 2 leaves just the start marker, 30 ends inside the tables before the image data, and the
    // last cut removes the two-byte end marker and one byte of data. For data that runs out,
    // libjpeg's own memory source merely warns and supplies an end marker, so null for the late
    // cuts asks for more than its default behaviour.
    for (size_t cut : {size_t(2), size_t(30), jpeg.size() / 2, jpeg.size() - 3}) {
        const Bytes part(jpeg.begin(), jpeg.begin() + long(cut));
        int w = -7, h = -7;
        EXPECT_EQ(ReadJPEGFile(part.data(), int(part.size()), &w, &h, false), nullptr) << cut;
    }
    // Opens with a valid JPEG start marker, so the failure comes from what follows it.
    const Bytes junk = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    int w = -7, h = -7;
    EXPECT_EQ(ReadJPEGFile(junk.data(), int(junk.size()), &w, &h, false), nullptr);
    EXPECT_FALSE(ReadJPEGFileHeader(junk.data(), int(junk.size()), &w, &h, false));
    EXPECT_EQ(w, -7) << "outputs untouched";
}

// --- GIF ---

TEST_F(ImageReaderTest, GifTransparencyBitDecidesWhetherTheIndexIsTransparent) {
    // The same two-pixel image is encoded twice with one flag bit changed. The index field names
    // entry 1 both times, so a reader that looked at the field without the bit would fail the
    // first half.
    GifDescription desc;
    desc.width = 2;
    desc.height = 1;
    desc.globalMap = {1, 2, 3, 4, 5, 6};
    desc.controlBlock = true;
    desc.controlFlags = 0;  // bit clear, index field set
    desc.transparentIndex = 1;
    desc.indices = {0, 1};
    Bytes gif = EncodeGif(desc);
    int w = 0, h = 0;
    uint8_t* pixels = ReadGIFFile(gif.data(), int(gif.size()), &w, &h, false, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(PixelAt(pixels, w, 0, 0), Rgba(1, 2, 3, 255));
    EXPECT_EQ(PixelAt(pixels, w, 1, 0), Rgba(4, 5, 6, 255));
    FreeGIFFile(pixels);

    desc.controlFlags = 1;
    gif = EncodeGif(desc);
    pixels = ReadGIFFile(gif.data(), int(gif.size()), &w, &h, false, false);
    ASSERT_NE(pixels, nullptr);
    // The pixel keeps its colour from the map and loses just its alpha.
    EXPECT_EQ(PixelAt(pixels, w, 1, 0), Rgba(4, 5, 6, 0));
    FreeGIFFile(pixels);
}

TEST_F(ImageReaderTest, GifBleedGivesTransparentPixelsTheirOpaqueNeighboursColour) {
    // Row 0: opaque (10,20,30), transparent, transparent, transparent.
    GifDescription desc;
    desc.width = 4;
    desc.height = 1;
    // The transparent entry is black, so a colour of (10, 20, 30) in a transparent pixel can have
    // come from its neighbour alone.
    desc.globalMap = {10, 20, 30, 0, 0, 0};
    desc.controlBlock = true;
    desc.controlFlags = 1;
    desc.transparentIndex = 1;
    desc.indices = {0, 1, 1, 1};
    const Bytes gif = EncodeGif(desc);
    int w = 0, h = 0;
    uint8_t* pixels = ReadGIFFile(gif.data(), int(gif.size()), &w, &h, false, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(PixelAt(pixels, w, 0, 0), Rgba(10, 20, 30, 255));
    EXPECT_EQ(PixelAt(pixels, w, 1, 0), Rgba(10, 20, 30, 0));
    // Pixel 2 lies between two transparent pixels. The colour that pixel 1 received from the bleed
    // must not count as a source, or it would spread along the row.
    EXPECT_EQ(PixelAt(pixels, w, 2, 0), 0u) << "no opaque neighbour: stays 0";
    FreeGIFFile(pixels);
    // The same bytes again with the last argument off, so the difference is due to the bleed.
    pixels = ReadGIFFile(gif.data(), int(gif.size()), &w, &h, false, false);
    EXPECT_EQ(PixelAt(pixels, w, 1, 0), Rgba(0, 0, 0, 0)) << "without bleed the map's colour stays";
    FreeGIFFile(pixels);
}

TEST_F(ImageReaderTest, GifWithoutColourMapGivesZeroPixelsOfTheScreenSize) {
    // The map stays empty, so the file carries no global table, and EncodeGif writes no local one.
    // The indices then have no colours to refer to, yet the file counts as readable.
    GifDescription desc;
    desc.width = 3;
    desc.height = 2;
    desc.indices = Bytes(6, 1);
    const Bytes gif = EncodeGif(desc);
    int w = 0, h = 0;
    uint8_t* pixels = ReadGIFFile(gif.data(), int(gif.size()), &w, &h, false, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // 3 x 2 x 4 bytes, alpha included, so the pixels are transparent as well as black.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(pixels[i], 0);
    FreeGIFFile(pixels);
    EXPECT_TRUE(ReadGIFFileHeader(gif.data(), int(gif.size()), &w, &h, false));
}

TEST_F(ImageReaderTest, GifImageSmallerThanTheScreenStaysWithinItsOwnSize) {
    // A 2 x 2 image at (3, 1) on a 4 x 4 screen covers columns 3 and 4 of rows 1 and 2. Column 4
    // lies outside the screen, so two of its four pixels remain, both in column 3.
    GifDescription desc;
    desc.width = 4;
    desc.height = 4;
    desc.globalMap = {200, 0, 0};
    desc.imageLeft = 3;
    desc.imageTop = 1;
    desc.imageWidth = 2;
    desc.imageHeight = 2;
    desc.indices = {0, 0, 0, 0};
    const Bytes gif = EncodeGif(desc);
    int w = 0, h = 0;
    uint8_t* pixels = ReadGIFFile(gif.data(), int(gif.size()), &w, &h, false, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(PixelAt(pixels, w, 3, 1), Rgba(200, 0, 0, 255));
    EXPECT_EQ(PixelAt(pixels, w, 3, 2), Rgba(200, 0, 0, 255));
    EXPECT_EQ(PixelAt(pixels, w, 0, 0), 0u);
    // Directly left of the image, so it shows that the offset was applied and the uncovered screen
    // is zero.
    EXPECT_EQ(PixelAt(pixels, w, 2, 1), 0u);
    FreeGIFFile(pixels);
}

TEST_F(ImageReaderTest, TruncatedGifPrintsItsErrorAndGivesNull) {
    GifDescription desc;
    desc.width = 16;
    desc.height = 16;
    desc.globalMap = {1, 1, 1};
    desc.indices = Bytes(256, 0);
    const Bytes gif = EncodeGif(desc);
    // 5 ends within the six signature bytes, and 13 right after the screen descriptor, before the
    // 768-byte table. The table ends at 781 and the compressed data starts at 792, so 800 stops
    // early in the first sub-block. The file has 1088 bytes; the last cut stops in the second
    // sub-block, with more than half of the image already described.
    for (size_t cut : {size_t(5), size_t(13), size_t(800), gif.size() - 20}) {
        const Bytes part(gif.begin(), gif.begin() + long(cut));
        int w = 0, h = 0;
        EXPECT_EQ(ReadGIFFile(part.data(), int(part.size()), &w, &h, false, true), nullptr) << cut;
    }
    EXPECT_NE(Output().find("ReadGIF :: a GIF error occured\n"), std::string::npos);
}

// --- QOIF ---

Bytes Qoif(int width, int height, const Bytes& stream, uint32_t magic = kQoifMagic) {
    // The header is 12 bytes: magic, two 16-bit sides and a 32-bit size, which the compressed form
    // below fills in and a plain file leaves at 0. The operations follow at offset 12.
    Bytes out;
    Put32(out, magic);
    Put16(out, uint32_t(width));
    Put16(out, uint32_t(height));
    Put32(out, 0);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// An empty vector means that the reader refused the file; w and h are then left as they were.
// Otherwise the pixels are copied out in row order and the reader's block is released here, so
// callers own nothing.
std::vector<uint32_t> DecodeQoif(const Bytes& file, int* w = nullptr, int* h = nullptr) {
    int width = 0, height = 0;
    uint8_t* pixels = ReadQOIFFile(file.data(), int(file.size()), &width, &height, false);
    std::vector<uint32_t> out;
    if (!pixels) return out;
    for (int i = 0; i < width * height; ++i) out.push_back(PixelAt(pixels, width, i % width, i / width));
    FreeQOIFFile(pixels);
    if (w) *w = width;
    if (h) *h = height;
    return out;
}

TEST_F(ImageReaderTest, QoifOperationsOneByOne) {
    struct Case {
        const char* what;
        int width;
        Bytes stream;
        std::vector<uint32_t> expected;
    };
    // The pixel that decoding begins with: opaque black. Runs and differences at the start of a
    // stream build on it, hence the alpha of 255 in several results.
    const uint32_t start = Rgba(0, 0, 0, 255);
    // The colour 1, 2, 3, 4 is stored in slot 1 ^ 2 ^ 3 ^ 4 = 4, which is why index 4 finds it. In
    // 0xF5 the low bits 0101 select green and alpha, taken from the next two bytes. Differences
    // are signed and wrap at 256: two-bit 2 means -2 and turns 0 into 254, two-bit 3 means -1, and
    // five-bit 16 means -16 and gives 240.
    const Case cases[] = {
        {"run 0x41 writes two", 2, {0x41}, {start, start}},
        {"colour then index 4 reads the stored pixel",
         2,
         {0xFF, 1, 2, 3, 4, 0x04},
         {Rgba(1, 2, 3, 4), Rgba(1, 2, 3, 4)}},
        {"index of an empty slot", 1, {0x05}, {0}},
        {"partial colour keeps the other channels", 1, {0xF5, 7, 9}, {Rgba(0, 7, 0, 9)}},
        {"small difference -2, -1, +1", 1, {0x80 | (2 << 4) | (3 << 2) | 1}, {Rgba(254, 255, 1, 255)}},
        {"medium difference r -16, g +7, b -8", 1, {0xC0 | 16, 0x78}, {Rgba(240, 7, 248, 255)}},
        {"large difference with alpha",
         1,
         // r = 01111 (+15), g = 10000 (-16), b = 00001 (+1), a = 11111 (-1)
         {0xE0 | 0x7, 0x80 | (0x10 << 2) | 0x0, (0x1 << 5) | 0x1F},
         {Rgba(15, 240, 1, 254)}},
        {"a run repeats without storing", 2, {0xFF, 9, 9, 9, 9, 0x40, 0x00}, {Rgba(9, 9, 9, 9), Rgba(9, 9, 9, 9)}},
    };
    for (const Case& c : cases) {
        const auto got = DecodeQoif(Qoif(c.width, 1, c.stream));
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // A difference is stored at (r ^ g ^ b ^ a) & 63, an index reads it back.
    const Bytes stored = {0xFF, 5, 6, 7, 8, 0x80 | (3 << 4), uint8_t((4 ^ 6 ^ 7 ^ 8) & 63)};  // red - 1
    // Red 5 becomes 4, so the new colour belongs in slot 4 ^ 6 ^ 7 ^ 8 = 13, while the first
    // colour went to slot 12. Slot 13 would still be empty if the difference were not stored, and
    // the third pixel would come out as 0.
    const auto got = DecodeQoif(Qoif(3, 1, stored));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], Rgba(4, 6, 7, 8));
    EXPECT_EQ(got[2], Rgba(4, 6, 7, 8));
}

TEST_F(ImageReaderTest, QoifLongRunWrites33AndRunsStopAtTheLastPixel) {
    // 33 pixels from two bytes, first as one row and then as 11 x 3, where the same run has to
    // continue across row ends.
    EXPECT_EQ(DecodeQoif(Qoif(33, 1, {0x60, 0x00})).size(), 33u);
    EXPECT_EQ(DecodeQoif(Qoif(11, 3, {0x60, 0x00})), std::vector<uint32_t>(33, Rgba(0, 0, 0, 255)));
    // The longest run into a 2 x 2 image: cut at 4 pixels (the sanitizer
    // build catches a write beyond them).
    EXPECT_EQ(DecodeQoif(Qoif(2, 2, {0x7F, 0xFF})).size(), 4u);
    // A stream that ends before the last pixel is refused.
    EXPECT_TRUE(DecodeQoif(Qoif(40, 1, {0x60, 0x00})).empty());
    // Here the operation itself is cut short: a colour without its remaining three bytes, then a
    // long run without its second byte.
    EXPECT_TRUE(DecodeQoif(Qoif(1, 1, {0xFF, 1})).empty());
    EXPECT_TRUE(DecodeQoif(Qoif(1, 1, {0x60})).empty());
}

TEST_F(ImageReaderTest, CompressedQoifDecodesLikeThePlainFile) {
    // One colour and a run of five make the six pixels of 3 x 2.
    const Bytes plain = Qoif(3, 2, {0xFF, 1, 2, 3, 4, 0x44});
    Bytes wrapped;
    Put32(wrapped, kQoifBzip2Magic);
    Put16(wrapped, 3);
    Put16(wrapped, 2);
    // The size field counts the expanded file with its own header: 12 + 6 = 18.
    Put32(wrapped, uint32_t(plain.size()));
    const Bytes packed = Bzip2(plain);
    wrapped.insert(wrapped.end(), packed.begin(), packed.end());
    int w = 0, h = 0;
    // Two refused files would also compare equal, but w and h would then still be 0, so the next
    // two checks rule that out.
    EXPECT_EQ(DecodeQoif(wrapped, &w, &h), DecodeQoif(plain));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    Bytes badStream = wrapped;
    // The bzip2 stream starts at byte 12, so these two changes hit its leading signature and the
    // marker of its first block.
    badStream[14] ^= 0x55;
    badStream[20] ^= 0x55;
    EXPECT_TRUE(DecodeQoif(badStream).empty()) << "not a valid bzip2 stream";
    Bytes smallSize = wrapped;
    // Low byte of the size field: the file now promises 5 bytes and expands to 18.
    smallSize[8] = 5;
    EXPECT_TRUE(DecodeQoif(smallSize).empty()) << "expands to more than its size field";

    // An inner header for a larger image than the outer one sized the pixels for.
    const Bytes biggerInner = Qoif(64, 64, {0x7F, 0xFF});
    Bytes lying;
    Put32(lying, kQoifBzip2Magic);
    Put16(lying, 2);
    Put16(lying, 2);
    Put32(lying, uint32_t(biggerInner.size()));
    const Bytes packedInner = Bzip2(biggerInner);
    lying.insert(lying.end(), packedInner.begin(), packedInner.end());
    EXPECT_TRUE(DecodeQoif(lying).empty());
}

TEST_F(ImageReaderTest, QoifHeadersThatCannotBeDecodedAreRefused) {
    int w = 0, h = 0;
    const Bytes cases[] = {
        Bytes{'f', 'i', 'o'},            // shorter than the header
        Qoif(1, 1, {0x40}, 0x12345678),  // bad magic
        Qoif(0, 5, {0x40}),              // no pixels
        Qoif(65535, 65535, {0x40}),      // above the size limit
        Qoif(4000, 4000, {0x7F, 0xFF}),  // more pixels than the stream can describe
    };
    for (const Bytes& file : cases)
        EXPECT_EQ(ReadQOIFFile(file.data(), int(file.size()), &w, &h, false), nullptr) << file.size();
    // Twelve bytes of header and no operations: enough for the header read, which reports the
    // sides without looking for pixels.
    const Bytes ok = Qoif(300, 7, {});
    EXPECT_TRUE(ReadQOIFFileHeader(ok.data(), int(ok.size()), &w, &h, false));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 7);
    EXPECT_FALSE(ReadQOIFFileHeader(ok.data(), 6, &w, &h, false));
}

// --- DDS ---

Bytes Dds(uint32_t fourCC, uint32_t flags, int payload, uint32_t dxgi = 0) {
    // 4 bytes of magic and a 124-byte header; fields not set below stay 0. Offsets in the calls
    // count from the start of the file, magic included.
    Bytes out(128, 0);
    auto put = [&out](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k) out[size_t(at + k)] = uint8_t(v >> (8 * k));
    };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(12, 8);   // height
    put(16, 16);  // width
    put(28, 3);   // mips
    put(32, 0xAAAA);
    put(36, 0xBBBB);
    put(76, 32);
    put(80, flags);
    put(84, fourCC);
    // The code reads DX10 as bytes, which announces a 20-byte extension, so the data then starts
    // at 148 instead of 128.
    if (fourCC == 0x30315844) {
        out.resize(148, 0);
        put(128, dxgi);
    }
    // The data counts up from 0, so a test can tell from a byte's value whether the copy began at
    // the right place.
    for (int i = 0; i < payload; ++i) out.push_back(uint8_t(i));
    return out;
}

Bytes Shortened(Bytes file, size_t length) {
    // Works on its own copy, taken by value, so the file passed in keeps its length.
    file.resize(length);
    return file;
}

TEST_F(ImageReaderTest, DdsHeadersByTheirCode) {
    struct Case {
        const char* what;
        Bytes file;
        bool accepted;
        int format;
    };
    // The expected format 6 is the value the variable is preset to, so it means left untouched.
    // That holds for the refused files and also for DXGI 71, which is accepted without a change of
    // format. The two shortened files stop at 100 of 128 and at 140 of 148 header bytes.
    const Case cases[] = {
        {"DXT5", Dds(0x35545844, 4, 16), true, 5},
        {"code plus another flag", Dds(0x35545844, 5, 16), false, 6},
        {"DX10 with DXGI 71 keeps the format", Dds(0x30315844, 4, 16, 71), true, 6},
        {"DX10 with DXGI 98", Dds(0x30315844, 4, 16, 98), true, 16},
        {"all ones", Dds(0xFFFFFFFF, 4, 0), true, 17},
        {"unknown code", Dds(0x31545844, 4, 16), false, 6},
        {"short of its header", Shortened(Dds(0x35545844, 4, 0), 100), false, 6},
        {"DX10 short of its extension", Shortened(Dds(0x30315844, 4, 0, 98), 140), false, 6},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0, mips = 0, format = 6;
        uint32_t r1 = 0, r2 = 0;
        EXPECT_EQ(ReadDDSFileHeader(c.file.data(), int(c.file.size()), &w, &h, &mips, &format, false, &r1, &r2),
                  c.accepted)
            << c.what;
        EXPECT_EQ(format, c.format) << c.what;
        if (c.accepted) {
            EXPECT_EQ(w, 16);
            EXPECT_EQ(h, 8);
            EXPECT_EQ(mips, 3);
        }
        // The code of all ones is the case in which the two words at offsets 32 and 36 are
        // expected back.
        if (c.format == 17) {
            EXPECT_EQ(r1, 0xAAAAu);
            EXPECT_EQ(r2, 0xBBBBu);
        }
    }
}

TEST_F(ImageReaderTest, DdsDataIsEverythingAfterItsHeader) {
    const Bytes dx10 = Dds(0x30315844, 4, 40, 98);
    int w = 5, h = 5;
    // The extension counts as header: 188 bytes in total leave 40 of data, not 60.
    EXPECT_EQ(DDSPayloadLength(dx10.data(), int(dx10.size())), int(dx10.size()) - 148);
    uint8_t* block = ReadDDSFile(dx10.data(), int(dx10.size()), &w, &h, false);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    // Last data byte; with block[0] being 0 it shows that the copy starts at 148 and runs to the
    // end.
    EXPECT_EQ(block[39], 39);
    EXPECT_EQ(w, 5) << "untouched";
    FreeDDSFile(block);
    const Bytes dxt5 = Dds(0x35545844, 4, 16);
    EXPECT_EQ(DDSPayloadLength(dxt5.data(), int(dxt5.size())), 16);
    // Data shorter than its header gives nothing, not a copy from before it.
    EXPECT_EQ(ReadDDSFile(dx10.data(), 140, &w, &h, false), nullptr);
    // Exactly a header and no data also gives null, not an empty block.
    EXPECT_EQ(ReadDDSFile(dxt5.data(), 128, &w, &h, false), nullptr);
}

// --- Halving ---

TEST_F(ImageReaderTest, HalvingFiveByFiveReadsColumnsAndRowsZeroAndTwo) {
    std::vector<uint32_t> source(25);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) source[size_t(y * 5 + x)] = Rgba(uint32_t(x * 40), uint32_t(y * 40), 7, 255);
    std::vector<uint32_t> out(4);
    // Red carries the column and green the row, in steps of 40. Output pixel (1, 0) averages
    // columns 2 and 3, red (80 + 120) / 2 = 100, and rows 0 and 1, green 20. The fifth column and
    // row do not contribute.
    HalfTextureRGBA(2, 2, out.data(), 5, 5, source.data());
    // Column 0 averages x 0 and 1, column 1 averages x 2 and 3 (step 2.5 truncated).
    EXPECT_EQ(out[0], Rgba(20, 20, 7, 255));
    EXPECT_EQ(out[1], Rgba(100, 20, 7, 255));
    EXPECT_EQ(out[2], Rgba(20, 100, 7, 255));
    EXPECT_EQ(out[3], Rgba(100, 100, 7, 255));
    // In place, and nothing for a destination side of 0.
    HalfTextureRGBA(2, 2, source.data(), 5, 5, source.data());
    // Source and destination were the same array here, so the results must not be spoilt by pixels
    // overwritten earlier.
    EXPECT_EQ(std::vector<uint32_t>(source.begin(), source.begin() + 4), out);
    HalfTextureRGBA(0, 2, out.data(), 5, 5, source.data());
    EXPECT_EQ(out[0], Rgba(20, 20, 7, 255));

    uint8_t rgb[4 * 3 * 2] = {};
    rgb[3] = 200;  // pixel (1, 0) red
    // A single RGB pixel from a 4 x 2 source: it averages columns 0 and 1 of both rows, and one
    // red 200 among four samples gives 50. Columns 2 and 3 are not read.
    uint8_t half[3];
    HalfTextureRGB(1, 1, half, 4, 2, rgb);
    EXPECT_EQ(half[0], 50);
    // The comparison stops after 0x because the address that follows differs from run to run.
    EXPECT_NE(Output().find("HalfTextureRGB( 1, 1, 0x"), std::string::npos);
}

// --- Asynchronous reads ---

struct AsyncResult {
    // Guards the fields below, which a worker writes and the test reads after waiting. There is
    // room for one result, so a test waits for each request before it starts the next.
    std::mutex lock;
    std::condition_variable done;
    // Counts up over a whole test, so a second wait asks for 2, not for 1 again.
    int calls = 0;
    void* pixels = nullptr;
    int width = 0, height = 0;
    int64_t user = 0;
};
AsyncResult g_async;

// Runs on a worker thread. The result and the count change under one lock, so a waiter that sees
// the new count also sees the fields that belong to it. The pixels now belong to the test, which
// releases them.
void OnDecoded(void* pixels, int width, int height, int64_t user) {
    std::lock_guard<std::mutex> hold(g_async.lock);
    g_async.pixels = pixels;
    g_async.width = width;
    g_async.height = height;
    g_async.user = user;
    ++g_async.calls;
    g_async.done.notify_all();
}

// Gives each test its own job manager with workers and puts the earlier global pointer back
// afterwards. The shared result is cleared too, since it outlives a single test.
class AsyncImageTest : public ImageReaderTest {
protected:
    void SetUp() override {
        ImageReaderTest::SetUp();
        previous = g_pJobMan;
        manager.Init(4);
        g_pJobMan = &manager;
        std::lock_guard<std::mutex> hold(g_async.lock);
        g_async.calls = 0;
        g_async.pixels = nullptr;
    }
    void TearDown() override {
        // The manager is stopped while the global still points to it, and before the base class
        // resets the scale and ends the capture that a running job might use.
        manager.Terminate();
        g_pJobMan = previous;
        ImageReaderTest::TearDown();
    }
    // The predicate is tested before sleeping, so a callback that finished earlier is not missed.
    // The time limit turns a callback that does not come into a failed assertion instead of a
    // hanging run.
    bool WaitFor(int calls) {
        std::unique_lock<std::mutex> hold(g_async.lock);
        return g_async.done.wait_for(hold, std::chrono::seconds(30), [calls] { return g_async.calls >= calls; });
    }
    JobManager manager;
    JobManager* previous = nullptr;
};

TEST_F(AsyncImageTest, PngDecodedOnAWorkerIsScaledAndHandedOver) {
    const Bytes png = EncodePngRgba(8, 4, Bytes(128, 0x40));
    g_TextureScale = 2;
    ASSERT_TRUE(ReadPNGFileAsync(png.data(), int(png.size()), OnDecoded, 77, -1, true));
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(g_async.width, 4);
    EXPECT_EQ(g_async.height, 2);
    EXPECT_EQ(g_async.user, 77);
    ASSERT_NE(g_async.pixels, nullptr);
    // 4 x 2 pixels of 4 bytes make 32, so this is the last byte. A uniform image averages to
    // itself, which leaves 0x40.
    EXPECT_EQ(static_cast<uint8_t*>(g_async.pixels)[31], 0x40);
    // Asynchronous results are plain blocks from the memory manager, released with its Free and
    // not through the held PNG record.
    MemoryManager::Free(g_async.pixels);

    Bytes damaged = png;
    damaged.resize(damaged.size() - 30);
    // The request itself is accepted although the data is cut short. The failure arrives through
    // the callback, as null pixels and sides of -1, so callers have to check there as well.
    ASSERT_TRUE(ReadPNGFileAsync(damaged.data(), int(damaged.size()), OnDecoded, 78, -1, true));
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(g_async.pixels, nullptr);
    EXPECT_EQ(g_async.width, -1);
    EXPECT_EQ(g_async.height, -1);
}

TEST_F(AsyncImageTest, OtherFormatsAndRefusedRequests) {
    const Bytes qoif = Qoif(2, 1, {0x41});
    const Bytes jpeg = EncodeJpeg(8, 8, 1, Bytes(64, 1));
    GifDescription desc;
    desc.globalMap = {1, 2, 3};
    desc.indices = {0};
    const Bytes gif = EncodeGif(desc);
    // Requests go out one after the other, each waited for and its pixels freed, because the next
    // callback overwrites the pointer in g_async.
    ASSERT_TRUE(ReadQOIFFileAsync(qoif.data(), int(qoif.size()), OnDecoded, 1, -1, false));
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(g_async.width, 2);
    MemoryManager::Free(g_async.pixels);
    ASSERT_TRUE(ReadJPEGFileAsync(jpeg.data(), int(jpeg.size()), OnDecoded, 2, -1, false));
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(g_async.width, 8);
    MemoryManager::Free(g_async.pixels);
    ASSERT_TRUE(ReadGIFFileAsync(gif.data(), int(gif.size()), OnDecoded, 3, -1, false));
    ASSERT_TRUE(WaitFor(3));
    EXPECT_EQ(g_async.width, 1);
    MemoryManager::Free(g_async.pixels);

    // No callback, no bytes and no data: these are turned down by the return value, at the call
    // itself.
    EXPECT_FALSE(ReadQOIFFileAsync(qoif.data(), int(qoif.size()), nullptr, 1, -1, false));
    EXPECT_FALSE(ReadQOIFFileAsync(qoif.data(), 0, OnDecoded, 1, -1, false));
    EXPECT_FALSE(ReadPNGFileAsync(nullptr, 10, OnDecoded, 1, -1, false));
}

}  // namespace ImageReaderTestLocal
}  // namespace

// The fuzz targets' seed corpora run as ordinary tests: every seed decodes.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/fuzz/images/FuzzImages.h"

namespace {
namespace ImageReaderTestLocal {

TEST_F(ImageReaderTest, FuzzSeedCorpusOfEveryReaderDecodes) {
    namespace fs = std::filesystem;
    // A macro that must be defined outside this source, as the folder with one subfolder per
    // reader name listed below. A missing subfolder fails the test.
    const fs::path root = KESTOVA_IMAGE_CORPUS;
    int files = 0;
    for (const char* reader : {"png", "jpeg", "gif", "qoif", "dds", "dispatch"}) {
        const FuzzImageFunction run = FuzzImageReader(reader);
        ASSERT_NE(run, nullptr) << reader;
        ASSERT_TRUE(fs::is_directory(root / reader)) << reader;
        for (const auto& entry : fs::directory_iterator(root / reader)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            // A whole seed must decode. The cuts after it are run for their memory accesses alone,
            // so their result is ignored. They start at length 0 and grow by 1 + size / 16, which
            // keeps it to about 16 per file: 1600 bytes give steps of 101 and 16 cuts.
            EXPECT_TRUE(run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << entry.path();
            // Every shorter cut of the seed is refused or decoded, never more.
            for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 16)
                run(reinterpret_cast<const uint8_t*>(bytes.data()), cut);
            ++files;
        }
    }
    // An existing but empty folder would pass the loop without running anything; the minimum count
    // catches a corpus that has gone missing.
    EXPECT_GE(files, 15);
}

}  // namespace ImageReaderTestLocal
}  // namespace
