// Colour packing and merging, the in-memory BMP, rotated rectangles, and PNG
// writing into buffers and into the save area (where names are checked).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/core/CapturedOutput.h"
#include "tests/support/core/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Pins down the exact results of the colour, bitmap, rectangle and PNG helpers, largely against
// bytes worked out by hand. The environment class is registered during static initialisation and
// prepares the runtime once for all tests. The colour, bitmap and rectangle tests are plain calls,
// while the PNG tests share a fixture that points the save area at a fresh temporary folder,
// captures the console output and undoes both afterwards. Written images go back through Decode,
// which uses the png library directly, so the writer is judged by an independent reader.
class ErrorEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        SetMainThread();
        g_fNoErrorWindow = true;
        Code_Variable_Init(0, 4, 0);
    }
    void TearDown() override { Error_Reset(); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may free it. The
// variable exists to make the registration run before the tests start.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ErrorEnvironment);

TEST(ColourPacking, AlphaBytes) {
    EXPECT_EQ(ConvertAlpha(-0.2f), 0);
    // Scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, and 0.999 gives 254.7 and so
    // 254. Values outside 0 to 1 end up at 0 or 255.
    EXPECT_EQ(ConvertAlpha(0.5f), 127);
    EXPECT_EQ(ConvertAlpha(1.7f), 255);
    EXPECT_EQ(ConvertAlpha(1.0f), 255);
    EXPECT_EQ(ConvertAlpha(0.999f), 254);
    // A NaN fails ordinary range comparisons, so a clamp built from them alone could let it
    // through to the integer conversion, which is undefined for it.
    EXPECT_EQ(ConvertAlpha(std::nanf("")), 0);
}

TEST(ColourPacking, PackedColours) {
    EXPECT_EQ(GR_Color_To_D3DColor(0x123456, 128), 0x80123456u);
    EXPECT_EQ(GR_Color_To_D3DColor(0xAB123456u, 128), 0x80123456u);  // stray top bits go
    // 0x1FF comes out as 0xFF, which both masking and clamping would give. For the RGBA function
    // below the question is settled: 0x1AB becomes 0xAB there, so it masks.
    EXPECT_EQ(GR_D3DColor_Change_Alpha(0x80123456u, 0x1FF), 0xFF123456u);
    EXPECT_EQ(GR_D3DColor_To_Color(0x80123456u), 0x80123456u);
    EXPECT_EQ(GR_RGBA_To_D3DColor(255, 0, 0, 255), 0xFFFF0000u);
    EXPECT_EQ(GR_RGBA_To_D3DColor(0x1AB, 0x2CD, 0x3EF, 1), 0x01ABCDEFu);
}

TEST(ColourPacking, MergingRoundsHalvesToEvenAndDropsAlpha) {
    // Channels are merged one by one: 255 x 0.5 is 127.5, which rounds to the even 128, or 0x80,
    // in both red and blue.
    EXPECT_EQ(GR_Color_Merge(0x0000FF, 0xFF0000, 0.5f), 0x800080u);
    EXPECT_EQ(GR_Color_Merge(0xFF0000FFu, 0xFFFF0000u, 0.5f), 0x800080u);
    EXPECT_EQ(GR_Color_Merge(0x000001, 0x000002, 0.5f), 0x000002u);  // 1.5 to 2
    EXPECT_EQ(GR_Color_Merge(0x000002, 0x000003, 0.5f), 0x000002u);  // 2.5 to 2
    EXPECT_EQ(GR_Color_Merge(0x102030, 0x405060, 0.0f), 0x102030u);
    EXPECT_EQ(GR_Color_Merge(0x102030, 0x405060, 1.0f), 0x405060u);
    // An amount above 1 is not clamped: 0x80 x 2 is 256, whose low 8 bits are 0.
    EXPECT_EQ(GR_Color_Merge(0x000000, 0x000080, 2.0f), 0x000000u);  // 256 cut to 8 bits
}

TEST(Bitmaps, AOneByOneBMPIsFiftyEightBytes) {
    // The last argument of CreateBMP is the number of bytes in a source pixel. The output has 24
    // bits a pixel, so the fourth byte, 40, is dropped.
    const uint8_t pixel[4] = {10, 20, 30, 40};
    int size = 0;
    uint8_t* bmp = CreateBMP(pixel, 1, 1, &size, 4);
    ASSERT_NE(bmp, nullptr);
    // 14 bytes of file header, 40 of info header, and one row of 3 bytes padded to 4.
    EXPECT_EQ(size, 58);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    uint32_t u32;
    // Fields lie at offsets such as 2 and 10, which are not multiples of 4, so they are copied out
    // instead of read through a uint32_t pointer. In order: file size, start of the pixels, info
    // header size and image size.
    std::memcpy(&u32, bmp + 2, 4);
    EXPECT_EQ(u32, 58u);
    std::memcpy(&u32, bmp + 10, 4);
    EXPECT_EQ(u32, 54u);
    std::memcpy(&u32, bmp + 14, 4);
    EXPECT_EQ(u32, 40u);
    std::memcpy(&u32, bmp + 34, 4);
    EXPECT_EQ(u32, 4u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp[26], 1);
    EXPECT_EQ(std::vector<uint8_t>(bmp + 54, bmp + 58), (std::vector<uint8_t>{10, 20, 30, 0}));
    MemoryManager::Free(bmp);
}

TEST(Bitmaps, RowsAreStoredBottomUpAndPadded) {
    // 2 x 2, 3 bytes a pixel: rows of 6 bytes padded to 8.
    const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    int size = 0;
    uint8_t* bmp = CreateBMP(pixels, 2, 2, &size, 3);
    ASSERT_EQ(size, 54 + 16);
    EXPECT_EQ(std::vector<uint8_t>(bmp + 54, bmp + 70),
              (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}));
    MemoryManager::Free(bmp);
    // A zero width still returns a block that has to be freed, holding the 54 header bytes and no
    // pixels.
    bmp = CreateBMP(pixels, 0, 2, &size, 3);
    EXPECT_EQ(size, 54);
    MemoryManager::Free(bmp);
}

TEST(Rectangles, RotatingAQuarterTurnAboutTheCorner) {
    // A quarter turn takes (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10). The
    // result is the box around the turned corners, with left still below right.
    const tagZVRECT r = RotateRectAroundOrigin(tagZVRECT{0, 0, 10, 20}, 0, 0, 90);
    EXPECT_NEAR(r.left, -20.0f, 1e-4f);
    EXPECT_NEAR(r.top, 0.0f, 1e-4f);
    EXPECT_NEAR(r.right, 0.0f, 1e-4f);
    EXPECT_NEAR(r.bottom, 10.0f, 1e-4f);
    // Compared without a tolerance: an angle this near zero must return the rectangle unchanged to
    // the last bit.
    const tagZVRECT same = RotateRectAroundOrigin(tagZVRECT{1, 2, 10, 20}, 5, 5, 0.000001f);
    EXPECT_EQ(same.left, 1.0f);
    EXPECT_EQ(same.top, 2.0f);
    EXPECT_EQ(same.right, 10.0f);
    EXPECT_EQ(same.bottom, 20.0f);
    // Half a turn about the centre (5, 10) maps the rectangle onto itself, with opposite corners
    // trading places, so the sides have to be sorted again.
    const tagZVRECT half = RotateRectAroundOrigin(tagZVRECT{0, 0, 10, 20}, 5, 10, 180);
    EXPECT_NEAR(half.left, 0.0f, 1e-4f);
    EXPECT_NEAR(half.bottom, 20.0f, 1e-4f);
}

// ---- PNG ------------------------------------------------------------------------------

const uint8_t kPixels[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};

// The RGBA pixels of a PNG stream, or nothing when it does not decode.
std::vector<uint8_t> Decode(const uint8_t* data, size_t size, uint32_t* width = nullptr, uint32_t* height = nullptr) {
    png_image image;
    // The png library requires the structure to be zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return {};
    // The format must be chosen before PNG_IMAGE_SIZE, which works out the buffer size from it: 4
    // bytes a pixel for RGBA, so 16 for a 2 x 2 image. The row stride of 0 passed below means
    // tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    if (width) *width = image.width;
    if (height) *height = image.height;
    return out;
}

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up as
// a mismatch in the caller's comparison.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PNGWriting : public ::testing::Test, public CapturedOutput {
protected:
    // The order matters: XDG_DATA_HOME is set and the prefixes are reset before GetSavePrePend is
    // asked, so that its answer lies under this test's own folder. Tests append names straight to
    // m_saveDir, which needs it to end in a separator.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/kestova-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        test_env::Set("XDG_DATA_HOME", m_root.c_str());
        Platform_ResetPrePends();
        m_saveDir = GetSavePrePend();
        StartCapture();
    }
    // Keeps a later test from inheriting a buffer, the variable or a prefix that names a deleted
    // folder. The overload with an error code keeps a failed removal from throwing.
    void TearDown() override {
        StopCapture();
        FreeAllBuffers();
        test_env::Unset("XDG_DATA_HOME");
        Platform_ResetPrePends();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // The names of the files in a save-area folder.
    std::vector<std::string> Files(const std::string& folder = "") const {
        std::vector<std::string> names;
        // The iteration order is unspecified, hence the sort, and a folder that does not exist
        // makes the iterator throw. Subfolders are listed but not entered.
        for (const auto& e : fs::directory_iterator(m_saveDir + folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_root, m_saveDir;
};

TEST_F(PNGWriting, IntoABufferAtItsPosition) {
    const int index = CreateBuffer(64, eBuffer_Format_Grow, 1);
    IBuffer* b = GetIBuffer(index);
    const uint8_t lead[3] = {1, 2, 3};
    b->WriteBytes(lead, 3);
    ASSERT_TRUE(WritePNG32(nullptr, kPixels, 2, 2, index));
    ASSERT_GT(b->Position(), 3 + 8);
    // Data() is asked for again after the write, because a buffer that grows may move its storage.
    // The image starts at 3, right behind the lead bytes.
    EXPECT_EQ(std::memcmp(b->Data() + 3, "\x89PNG\r\n\x1a\n", 8), 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> back = Decode(b->Data() + 3, size_t(b->Position() - 3), &w, &h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    // The third pixel has alpha 0 and must still keep its blue of 255, so colours are not
    // multiplied by alpha on the way.
    EXPECT_EQ(back, std::vector<uint8_t>(kPixels, kPixels + 16));
    EXPECT_EQ(Output(), "");
}

TEST_F(PNGWriting, AFixedBufferWithoutRoomFails) {
    const int index = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    // 16 bytes hold the 8-byte PNG signature but not the 25-byte header chunk after it, so the
    // write has to stop partway.
    EXPECT_FALSE(WritePNG32(nullptr, kPixels, 2, 2, index));
    EXPECT_NE(Output().find("[write_png_file] Error during"), std::string::npos);
}

TEST_F(PNGWriting, ABufferIndexThatNamesNoBufferIsReported) {
    std::string message;
    try {
        WritePNG32(nullptr, kPixels, 2, 2, 99);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    // The message stays empty when nothing is thrown, so this comparison also fails on a quiet
    // return.
    EXPECT_EQ(message, "Illegal Buffer Index 99");
}

TEST_F(PNGWriting, IntoTheSaveAreaThroughATemporaryFile) {
    // Index -1 selects the file instead of a buffer. Nothing in the test makes the shots folder,
    // so the write has to.
    ASSERT_TRUE(WritePNG32("shots/first.png", kPixels, 2, 2, -1));
    EXPECT_EQ(Files("shots"), std::vector<std::string>{"first.png"});
    const std::vector<uint8_t> file = ReadFile(m_saveDir + "shots/first.png");
    EXPECT_EQ(Decode(file.data(), file.size()), std::vector<uint8_t>(kPixels, kPixels + 16));
    // A temporary file made with owner-only permissions must not pass them on to the finished
    // image.
    EXPECT_EQ(fs::status(m_saveDir + "shots/first.png").permissions() & fs::perms::others_read, fs::perms::others_read);

    // Written again: the new image replaces the old one.
    uint8_t other[16];
    std::memset(other, 7, sizeof other);
    ASSERT_TRUE(WritePNG32("shots/first.png", other, 2, 2, -1));
    const std::vector<uint8_t> again = ReadFile(m_saveDir + "shots/first.png");
    EXPECT_EQ(Decode(again.data(), again.size()), std::vector<uint8_t>(other, other + 16));
    EXPECT_EQ(Files("shots"), std::vector<std::string>{"first.png"});
}

TEST_F(PNGWriting, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    {
        // The inner block closes the stream, so the old contents are on disk before the write
        // below is tried.
        std::ofstream out(m_saveDir + "keep.png", std::ios::binary);
        out << "old";
    }
    EXPECT_FALSE(WritePNG32("keep.png", kPixels, 0, 2, -1));  // a zero width is a library error
    EXPECT_EQ(Output(), "[write_png_file] Error during writing header\n");
    const std::vector<uint8_t> kept = ReadFile(m_saveDir + "keep.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.png"});
}

TEST_F(PNGWriting, NamesThatWouldLeaveTheSaveAreaAreRefusedSilently) {
    // Judged by where they lead: in a/../../b.png the first .. cancels a and the second climbs
    // out. An empty name or a bare .. names no file inside the area.
    for (const char* name : {"../escape.png", "/tmp/abs.png", "a/../../b.png", "..\\escape.png", "", ".."}) {
        EXPECT_FALSE(WritePNG32(name, kPixels, 2, 2, -1)) << name;
    }
    EXPECT_EQ(Output(), "");
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(fs::exists(m_root + "/escape.png"));
}

TEST_F(PNGWriting, TheSaveAreaResolverChecksEveryName) {
    EXPECT_EQ(LoadSave::_GetSaveFileName("a.png"), m_saveDir + "a.png");
    EXPECT_EQ(LoadSave::_GetSaveFileName("dir/sub/a.png"), m_saveDir + "dir/sub/a.png");
    // Dots within a longer name are not a parent step, so a..b and ..c are ordinary names.
    EXPECT_EQ(LoadSave::_GetSaveFileName("a..b/..c"), m_saveDir + "a..b/..c");
    // A name that stays inside after its folders are resolved is taken there
    // (a backslash is a separator); one that would leave the save area is refused.
    EXPECT_EQ(LoadSave::_GetSaveFileName("a/../b"), m_saveDir + "b");
    EXPECT_EQ(LoadSave::_GetSaveFileName("a\\b"), m_saveDir + "a/b");
    for (const char* name : {"/etc/passwd", "../x", "..\\x", "a/../../x"})
        EXPECT_EQ(LoadSave::_GetSaveFileName(name), "") << name;
    {
        std::ofstream out(m_root + "/outside.txt");
        out << "secret";
    }
    // Starts at 1 so that the 0 expected below proves a refused read writes the size. The file
    // does exist, so the null result cannot come from a missing file.
    uint32_t size = 1;
    EXPECT_EQ(LoadSave::ReadSaveFile("../outside.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(LoadSave::SaveFileExists("../outside.txt"));
}

}  // namespace
