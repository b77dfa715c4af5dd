// Platform bitmaps, the image loader and CBitmap32's operations on small
// bitmaps whose every pixel is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/images/PngReader.h"

namespace {

// Checks the bitmap classes on images small enough to compare as lists of 32-bit words. FromWords
// carries pixels from a loader through a platform frame into a CBitmap32, and Words reads them
// back, so a typical test builds a bitmap, applies one operation and compares. Loaders and frames
// come back from Create as pointers the caller must delete, hence the unique_ptrs. Input that
// cannot be used yields a CBitmap32 whose IsValid is false, or a null pointer, and not an
// exception.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00;  // words: 0xAARRGGBB as the colour form stores them

std::vector<uint32_t> Words(CBitmap32& b) {
    // Needs a valid bitmap, since the pixel pointer of an invalid one is null. The words are
    // copied, so the result is not affected by later changes to the bitmap.
    const auto* data = b.GetData();
    return std::vector<uint32_t>(data->pixels, data->pixels + size_t(b.GetWidth()) * b.GetHeight());
}

// A CBitmap32 of given words, through a 32-bit platform bitmap (alpha kept).
std::unique_ptr<CBitmap32> FromWords(int w, int h, const std::vector<uint32_t>& words) {
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(words.data(), w, h));
    std::unique_ptr<IBitmap> frame(loader->Create(0));
    // The flags are background removal, smoothing and keeping alpha. The frame and loader are
    // deleted on return, so the bitmap must hold its own pixels.
    return std::make_unique<CBitmap32>(frame.get(), false, false, true);
}

TEST(BitmapTest, ColourConstructorRaisesTheSizeAndStoresOpaqueWords) {
    // Sizes below 1 are raised to 1. The colour argument has red in its low byte while the stored
    // word has blue there, so 0x332211 is stored as 0xFF112233.
    CBitmap32 b(0, -3, 0x00332211u);  // red 0x11, green 0x22, blue 0x33
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(Words(b), std::vector<uint32_t>{0xFF112233u});
    EXPECT_EQ(b.GetData()->length, 4);
}

TEST(BitmapTest, BackgroundRemovalRepairsTheBoundaryAndSmoothingEatsTheEdges) {
    // 3 x 3 red with a green centre.
    const std::vector<uint32_t> words = {kRed, kRed, kRed, kRed, kGreen, kRed, kRed, kRed, kRed};
    auto plain = FromWords(3, 3, words);
    plain->RemoveBackground();
    const uint32_t clearRed = kRed & 0xFFFFFF, clearGreen = kGreen & 0xFFFFFF;
    // Red counts as background and loses its alpha. The four pixels beside the centre also take on
    // its green, so blending across that edge brings in no red. The corners touch the centre only
    // diagonally and keep their red.
    EXPECT_EQ(Words(*plain), (std::vector<uint32_t>{clearRed, clearGreen, clearRed, clearGreen, kGreen, clearGreen,
                                                    clearRed, clearGreen, clearRed}));

    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(words.data(), 3, 3));
    std::unique_ptr<IBitmap> frame(loader->Create(0));
    // Smoothing lowers a pixel's alpha for its transparent neighbours and leaves its colour alone.
    // The centre has eight such neighbours once the red is removed.
    CBitmap32 smoothed(frame.get(), true, true);
    EXPECT_EQ(Words(smoothed)[4], 0x1F00FF00u) << "255 - 7 x 32; the eighth finds it below 32";

    CBitmap32 smoothOnly(frame.get(), false, true);
    EXPECT_EQ(Words(smoothOnly), words) << "smoothing needs background removal";
}

TEST(BitmapTest, OpaqueFormDropsAlphaAndAlphaFormKeepsIt) {
    const std::vector<uint32_t> words = {0x40102030u, 0x00405060u};
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(words.data(), 2, 1));
    std::unique_ptr<IBitmap> frame(loader->Create(0));
    CBitmap32 opaque(frame.get(), false, false);
    EXPECT_EQ(Words(opaque), (std::vector<uint32_t>{0xFF102030u, 0xFF405060u}));
    // The presence of a fourth argument is what keeps alpha, not its value: 0 here has the same
    // effect as true in FromWords.
    CBitmap32 kept(frame.get(), false, false, 0);
    EXPECT_EQ(Words(kept), words);

    // A 24-bit platform bitmap: three bytes in order, alpha 255; the
    // alpha-keeping form refuses it.
    TBitmap rgb;
    rgb.SetPixelFormat(PF_24BIT);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    int stride = 0;
    // The first argument is the row. Its address is the return value, and a non-null second
    // argument receives an address too. Format and size are set beforehand because the layout
    // follows from them: 2 pixels of 3 bytes give a stride of 6, with no padding.
    uint8_t* row = rgb.LockBits(0, nullptr, &stride);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(stride, 6);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    std::copy(bytes, bytes + 6, row);
    CBitmap32 fromRgb(&rgb, false, false);
    // The first byte goes to the lowest place in the word, so 1, 2, 3 reads as 0x030201 beneath
    // the alpha.
    EXPECT_EQ(Words(fromRgb), (std::vector<uint32_t>{0xFF030201u, 0xFF060504u}));
    CBitmap32 refused(&rgb, false, false, true);
    EXPECT_FALSE(refused.IsValid());
    CBitmap32 none(static_cast<IBitmap*>(nullptr), false, false);
    EXPECT_FALSE(none.IsValid());
}

TEST(BitmapTest, AlphaFromAnotherBitmapTakesTheSmallerOfAlphaAndBrightness) {
    auto target = FromWords(2, 2, {0xFF111111u, 0x80222222u, 0xFF333333u, 0xFF444444u});
    CBitmap32 white(2, 2, 0xFFFFFF);
    target->SetAlphaFromBitmap(&white);
    EXPECT_EQ(Words(*target)[1], 0x80222222u) << "white keeps each alpha";
    // Brightness 0 forces alpha 0, but this bitmap is one column wide against two, so words 0 and
    // 2 change while 1 and 3 have no counterpart.
    CBitmap32 black(1, 2, 0);
    target->SetAlphaFromBitmap(&black);
    EXPECT_EQ(Words(*target), (std::vector<uint32_t>{0x00111111u, 0x80222222u, 0x00333333u, 0xFF444444u}))
        << "only the shared column is touched";
    target->SetAlphaFromBitmap(nullptr);
    // Sets the alpha outright instead of taking a minimum, and uses just the low byte, so 0x1AB
    // gives 0xAB.
    target->SetAlpha(0x1AB);
    EXPECT_EQ(Words(*target)[3], 0xAB444444u);
}

TEST(BitmapTest, StretchTakesNearestSourcePixels) {
    auto b = FromWords(2, 2, {1, 2, 3, 4});
    // The source column is x * 2 / 4, so 0, 0, 1, 1, and the single row left is the top one.
    b->Stretch(4, 1);
    EXPECT_EQ(Words(*b), (std::vector<uint32_t>{1, 1, 2, 2}));
    EXPECT_EQ(b->GetData()->length, 16);
    b->Stretch(0, 5);  // refused: the bitmap stays
    EXPECT_EQ(b->GetWidth(), 4);
}

TEST(BitmapTest, BoundingBoxOfTheVisiblePixels) {
    std::vector<uint32_t> words(6 * 8, 0x00FFFFFFu);
    // Row 5, column 3. An alpha of 1 is enough to count as visible, while the white around it has
    // alpha 0 and does not.
    words[5 * 6 + 3] = 0x01000000u;
    auto b = FromWords(6, 8, words);
    tagZVRECT rect{9, 9, 9, 9};
    b->BoundingBox(&rect);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 5);
    // Right and bottom are inclusive, so a single pixel gives a box whose left equals its right.
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 5);
    auto clear = FromWords(7, 2, std::vector<uint32_t>(14, 0x00ABCDEFu));
    clear->BoundingBox(&rect);
    EXPECT_EQ(rect.left + rect.top + rect.right + rect.bottom, 0);
}

TEST(BitmapTest, RectanglesOutsideTheirSourceAreInvalid) {
    auto source = FromWords(3, 2, {1, 2, 3, 4, 5, 6});
    // The numbers are x, y, width and height, so this takes two words from column 1 of the second
    // row.
    CBitmap32 inside(source.get(), 1, 1, 2, 1);
    EXPECT_EQ(Words(inside), (std::vector<uint32_t>{5, 6}));
    struct Case {
        int x, y, w, h;
    };
    // Rectangles are refused, not clipped: {2, 0, 2, 1} would end at column 4 of 3, and {0, 1, 1,
    // 2} at row 3 of 2. Sizes below 1 are refused as well, where the colour constructor would
    // raise them to 1.
    const Case outside[] = {{2, 0, 2, 1}, {0, 1, 1, 2}, {-1, 0, 2, 1}, {0, -1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, -2}};
    for (const Case& c : outside) {
        CBitmap32 b(source.get(), c.x, c.y, c.w, c.h);
        EXPECT_FALSE(b.IsValid()) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(b.GetData()->pixels, nullptr);
        // Further calls on an invalid bitmap have to be harmless: these two have no pixels to work
        // on, and the conversion below returns null.
        b.Stretch(2, 2);
        b.SetAlpha(0);
        EXPECT_EQ(b.CreateBitmap32(), nullptr);
    }
    CBitmap32 copy(source.get());
    EXPECT_EQ(Words(copy), Words(*source));
    // Starts at 1 x 1 so that Assign has to take over the size along with the pixels.
    CBitmap32 assigned(1, 1, 0);
    assigned.Assign(&inside);
    EXPECT_EQ(Words(assigned), (std::vector<uint32_t>{5, 6}));
}

TEST(BitmapTest, LoaderFramesAndPlatformCopies) {
    const std::vector<uint32_t> words = {7, 8, 9, 10, 11, 12};
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(words.data(), 3, 2));
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_FALSE(loader->Animated());
    EXPECT_EQ(loader->Create(1), nullptr);
    EXPECT_EQ(loader->Create(-1), nullptr);
    std::unique_ptr<IBitmap> frame(loader->Create(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 3);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->GetPixelFormat(), PF_32BIT);
    uint8_t* second = nullptr;
    int stride = 0;
    frame->LockBits(1, &second, &stride);
    EXPECT_EQ(stride, 12);
    // The second row of a bitmap 3 wide starts at word 3, which is 10, and 3 words of 4 bytes make
    // the stride of 12.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(second)[0], 10u);

    TBitmap copy;
    copy.FromBitmap(frame.get());
    CBitmap32 fromCopy(&copy, false, false, true);
    EXPECT_EQ(Words(fromCopy), words);
    // This loader made from a file name has no frames, so even Create(0) returns null and callers
    // must check for it.
    std::unique_ptr<IBitmapLoader> empty(IBitmapLoader::Create("anything.png"));
    EXPECT_EQ(empty->GetFrameCount(), 0);
    EXPECT_EQ(empty->Create(0), nullptr);

    // Back to a platform bitmap and round again.
    std::unique_ptr<IBitmap> back(fromCopy.CreateBitmap32());
    CBitmap32 again(back.get(), false, false, true);
    EXPECT_EQ(Words(again), words);
    // Modification counts start at -1 and count every setter.
    TBitmap counted;
    EXPECT_EQ(counted.Modifications(), -1);
    counted.SetWidth(4);
    counted.SetPixelFormat(PF_1BIT);
    EXPECT_EQ(counted.Modifications(), 1);
    EXPECT_EQ(counted.Create(), 0);
}

TEST(BitmapTest, GradientsAndColourMerge) {
    EXPECT_EQ(Graphics_Bitmap32::Color_Merge(0x000000, 0x0000FF, 0.5), 0x000080u) << "127.5 rounds to even 128";
    // The low byte disappears too: 0.5 rounds to the even 0.
    EXPECT_EQ(Graphics_Bitmap32::Color_Merge(0xFF000000u, 0x00000001u, 0.5), 0u) << "the top byte is dropped";
    CBitmap32 horizontal(4, 1, 0x000000, 0x0000FF, 0);  // red 0 to 255 along x
    // The share is x / width, so four pixels get 0, 1/4, 1/2 and 3/4 of 255, rounded to 0, 64, 128
    // and 191. The end colour itself is not reached.
    EXPECT_EQ(Words(horizontal), (std::vector<uint32_t>{0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFBF0000u}));
    // A gradient kind that is not known fills with opaque black and uses neither colour.
    CBitmap32 unknown(2, 2, 0xFF, 0xFF00, 9);
    EXPECT_EQ(Words(unknown), std::vector<uint32_t>(4, 0xFF000000u));
    CBitmap32 rings(9, 9, 0x000000, 0xFFFFFF, 3);
    EXPECT_EQ(Words(rings)[0], 0xFF000000u);
    EXPECT_NE(Words(rings)[4 * 9 + 4], 0xFF000000u) << "the centre lies in the last ring";
}

TEST(BitmapTest, SaveToFileWritesAPngThatReadsBack) {
    const auto path = std::filesystem::temp_directory_path() / "kestova_bitmap32_test.png";
    auto b = FromWords(2, 1, {0x80302010u, 0xFF605040u});
    ASSERT_TRUE(b->SaveToFile(path.c_str()));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(4096);
    // 4096 bytes are plenty for a PNG of two pixels. The vector is then cut to what was read,
    // because its size is passed on as the length of the file.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::filesystem::remove(path);
    int w = 0, h = 0;
    const uint8_t* pixels = ReadPNGFile(bytes.data(), int(bytes.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    // The pixels belong to the reader, so they have to be looked at before FreePNGFile.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(pixels)[0], 0x80302010u) << "the words as they lie in memory";
    FreePNGFile();
    EXPECT_FALSE(b->SaveToFile("/nonexistent-folder/x.png"));
}

}  // namespace
