// PVR textures: the decoder's colours, modulation and block order, and the
// upload's checks of the header and the data's length.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runtime/graphics/view/OpenGLUtility.h"
#include "tests/runtime/graphics/view/EglContext.h"
#include "tools/fuzz/pvr/FuzzPVR.h"

namespace {

// Builds PVRTC blocks by hand from a 32-bit modulation word and a 32-bit colour word, decodes them
// and compares single pixels with values worked out from the bit layout. Put fills one block,
// Decode runs the decoder and Pixel reads a result back. PvrFile adds a 52-byte header for the
// upload tests, which run in an EGL context and are skipped where there is none. There a 1 x 1
// texture is bound first, so a changed width shows that an upload took place.
constexpr uint32_t kBlackA = 0x8000;                     // colour A: opaque black, mode 0
constexpr uint32_t kWhiteB = 0x80000000u | 0x7FFF0000u;  // colour B: opaque white
constexpr uint32_t kBlackWhite = kWhiteB | kBlackA;      // A black, B white

// Writes both words low byte first whatever the host's byte order, modulation before colour.
// kBlackWhite, 0xFFFF8000, put in block 1 becomes 00 80 FF FF at bytes 12 to 15. The caller must
// have sized data to hold the block.
void Put(std::vector<uint8_t>& data, size_t block, uint32_t modulation, uint32_t colour) {
    for (int i = 0; i < 4; ++i) {
        data[block * 8 + size_t(i)] = uint8_t(modulation >> (8 * i));
        data[block * 8 + 4 + size_t(i)] = uint8_t(colour >> (8 * i));
    }
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, int w, int h, bool two) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    // EXPECT_TRUE because GoogleTest's ASSERT macros need a function returning void; after a
    // failure the caller still gets a full-sized buffer to index.
    EXPECT_TRUE(DecodePVRTC(data.data(), w, h, two, rgba.data()));
    return rgba;
}

std::vector<int> Pixel(const std::vector<uint8_t>& rgba, int w, int x, int y) {
    const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PVRTC, ModulationPicksBetweenTheTwoColoursPerPixel) {
    std::vector<uint8_t> data(PVRTCDataSize(8, 8, false));
    // 8 x 8 pixels at 4 bits each are 32 bytes: four blocks of 4 x 4 pixels.
    ASSERT_EQ(data.size(), 32u);
    // Block 0: pixel (0,0) all B, (1,0) 5/8 towards B, the rest A.
    for (size_t b = 0; b < 4; ++b) Put(data, b, b == 0 ? 0x3 | (0x2 << 2) : 0, kBlackWhite);
    const std::vector<uint8_t> rgba = Decode(data, 8, 8, false);
    EXPECT_EQ(Pixel(rgba, 8, 0, 0), (std::vector<int>{255, 255, 255, 255}));
    // 5/8 of 255 is 159.4, cut to 159. All blocks share the same two colours, so blending between
    // blocks changes nothing here.
    EXPECT_EQ(Pixel(rgba, 8, 1, 0), (std::vector<int>{159, 159, 159, 255}));
    EXPECT_EQ(Pixel(rgba, 8, 2, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(rgba, 8, 7, 7), (std::vector<int>{0, 0, 0, 255}));
}

TEST(PVRTC, PunchThroughValueTwoIsTransparent) {
    std::vector<uint8_t> data(PVRTCDataSize(8, 8, false));
    // Bit 0 of the colour word selects punch-through mode, where modulation value 2 means alpha 0.
    // Pixel (1,0) has value 0 and stays opaque A.
    for (size_t b = 0; b < 4; ++b) Put(data, b, 0x2, kBlackWhite | 1);
    const std::vector<uint8_t> rgba = Decode(data, 8, 8, false);
    EXPECT_EQ(Pixel(rgba, 8, 0, 0)[3], 0);
    EXPECT_EQ(Pixel(rgba, 8, 1, 0)[3], 255);
}

TEST(PVRTC, BlocksAreReadInInterleavedOrder) {
    // 16 x 8 pixels: 4 x 2 blocks; block (2, 1) is the sixth in the data.
    std::vector<uint8_t> data(PVRTCDataSize(16, 8, false));
    // The row bit comes lowest: block (2, 1) is 1 from y plus 4 from x, index 5, where row-major
    // order would give 6. 0xFFFE makes colour A white as well, which is needed because modulation
    // 0 picks A.
    for (size_t b = 0; b < 8; ++b) Put(data, b, 0, b == 5 ? (kWhiteB | 0xFFFE) : kBlackWhite);
    const std::vector<uint8_t> rgba = Decode(data, 16, 8, false);
    // At a block's centre its own colours alone count.
    EXPECT_EQ(Pixel(rgba, 16, 10, 6), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, 16, 2, 2), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(rgba, 16, 14, 2), (std::vector<int>{0, 0, 0, 255}));
}

TEST(PVRTC, ColoursBlendLinearlyBetweenBlockCentres) {
    // Block (0, 0) has a white colour A, every other block a black one; all
    // pixels take colour A.
    std::vector<uint8_t> data(PVRTCDataSize(16, 8, false));
    for (size_t b = 0; b < 8; ++b) Put(data, b, 0, kWhiteB | (b == 0 ? 0xFFFEu : kBlackA));
    const std::vector<uint8_t> rgba = Decode(data, 16, 8, false);
    EXPECT_EQ(Pixel(rgba, 16, 2, 2)[0], 255);  // its own centre
    EXPECT_EQ(Pixel(rgba, 16, 4, 2)[0], 127);  // half way to the next centre
    // 255 x 3/4 is 191.25, cut to 191. Row 2 is the centre row, so the blocks above and below have
    // no weight.
    EXPECT_EQ(Pixel(rgba, 16, 3, 2)[0], 191);  // a quarter of the way
    EXPECT_EQ(Pixel(rgba, 16, 6, 2)[0], 0);    // the next block's centre
    EXPECT_EQ(Pixel(rgba, 16, 4, 2)[3], 255);
}

TEST(PVRTC, TwoBitsPerPixelUsesOneBitPerPixel) {
    // At 2 bits per pixel a block covers 8 x 4 pixels, so this size takes four blocks. With the
    // mode bit clear, each of the 32 modulation bits serves one pixel: 0 for A, 1 for B.
    std::vector<uint8_t> data(PVRTCDataSize(16, 8, true));
    ASSERT_EQ(data.size(), 32u);
    for (size_t b = 0; b < 4; ++b) Put(data, b, b == 0 ? 0x1 : 0, kBlackWhite);
    const std::vector<uint8_t> rgba = Decode(data, 16, 8, true);
    EXPECT_EQ(Pixel(rgba, 16, 0, 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, 16, 1, 0), (std::vector<int>{0, 0, 0, 255}));
}

// The data length is independent of w, h and bpp, so a header can promise more than the file
// holds. dataBytes must be a multiple of 8, as the loop writes whole blocks, and tag needs at
// least four bytes.
std::vector<uint8_t> PvrFile(int w, int h, int bpp, size_t dataBytes, const char* tag = "PVR!") {
    std::vector<uint8_t> file(52 + dataBytes);
    auto word = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    word(0, 52);
    word(4, uint32_t(h));
    word(8, uint32_t(w));
    word(24, uint32_t(bpp));
    std::memcpy(&file[44], tag, 4);
    for (size_t b = 0; b * 8 < dataBytes; ++b) {
        word(52 + b * 8, 0xFFFFFFFFu);
        word(56 + b * 8, kBlackWhite);
    }
    return file;
}

// The fuzzer's seeds: whole files decode, damaged ones are refused.
TEST(PVRTC, CorpusFilesDecodeOrAreRefused) {
    // The number is the count of decoded pixels, 8 x 8 = 64 and 16 x 8 = 128; 0 stands for a
    // refusal.
    const std::map<std::string, size_t> expected = {{"rgba-8x8.pvr", 64},
                                                    {"two-bit-16x8.pvr", 128},
                                                    {"short-256.pvr", 0},
                                                    {"header-size-beyond.pvr", 0},
                                                    {"odd-size.pvr", 0}};
    for (const auto& [name, pixels] : expected) {
        std::ifstream in(std::filesystem::path(KESTOVA_PVR_CORPUS) / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(FuzzPVROnce(bytes.data(), bytes.size()), pixels) << name;
    }
}

class PVRUpload : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = MakeEglContext(GLPixelFormat{}, 16, 16, false);
        if (!m_context) GTEST_SKIP() << "no EGL on this machine";
        m_context->MakeCurrent();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        const uint8_t one[4] = {1, 2, 3, 4};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, one);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp, so both members may still be 0 or
        // null here. The texture goes first because deleting it needs the live context.
        if (m_texture) glDeleteTextures(1, &m_texture);
        delete m_context;
    }
    static int BoundWidth() {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        return w;
    }
    GLContext* m_context = nullptr;
    GLuint m_texture = 0;
};

TEST_F(PVRUpload, AWholeFileIsDecodedIntoTheBoundTexture) {
    const std::vector<uint8_t> file = PvrFile(8, 8, 4, 32);
    // Width and height are passed as 0, so the 8 expected below comes from the header.
    EXPECT_TRUE(GLUploadPVRTTexture(0, 0, file.data(), int(file.size())));
    EXPECT_EQ(BoundWidth(), 8);
    uint8_t pixels[8 * 8 * 4];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(pixels[0], 255);  // modulation 3 everywhere: colour B, white
}

TEST_F(PVRUpload, DataWithoutTheTagOrTooShortLeavesTheTextureAlone) {
    // Only the fourth byte of the tag differs from the valid file above, so nothing else can cause
    // the refusal.
    const std::vector<uint8_t> untagged = PvrFile(8, 8, 4, 32, "PVR?");
    EXPECT_FALSE(GLUploadPVRTTexture(8, 8, untagged.data(), int(untagged.size())));
    // The header promises 256 x 256 pixels; the file holds one block.
    const std::vector<uint8_t> shortFile = PvrFile(256, 256, 4, 8);
    // At 4 bits per pixel this size needs 32768 bytes.
    EXPECT_FALSE(GLUploadPVRTTexture(256, 256, shortFile.data(), int(shortFile.size())));
    const std::vector<uint8_t> headerOnly = PvrFile(8, 8, 4, 0);
    // A length of 40 ends before the tag at offset 44.
    EXPECT_FALSE(GLUploadPVRTTexture(8, 8, headerOnly.data(), 40));
    EXPECT_EQ(BoundWidth(), 1);
}

}  // namespace
