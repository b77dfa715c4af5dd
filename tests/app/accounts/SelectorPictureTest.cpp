// A new profile picture through the selector: a press on the large picture
// opens the file panel, the picked image loads as a sprite, the next Draw
// Begin writes the raw 100 x 100 "profile.png" and queues the account's
// copies, and the next selector and the login screen read it back as the
// same image. Loads that are not the pending one, or that fail, save nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/accounts/SelectorTestSupport.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace selectortest;
using apptest::Builtin;
using tovarin::rt::Number;
using tovarin::rt::Truthy;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;

std::string g_choice;
bool Choose(const char*, const char*, const char*, const char*, std::string* chosen) {
    *chosen = g_choice;
    return !g_choice.empty();
}

// A 10 x 10 picture: its top two rows red, the rest green.
std::string TwoColourPicture(const char* name) {
    HarnessFrame picture;
    picture.width = picture.height = 10;
    picture.rgba.assign(10 * 10 * 4, 0xFF);
    for (int i = 0; i < 100; ++i) {
        uint8_t* p = &picture.rgba[size_t(i) * 4];
        const bool top = i < 20;
        p[0] = top ? 0xFF : 0x00;
        p[1] = top ? 0x00 : 0xFF;
        p[2] = 0x00;
    }
    return picture.SavePNG(name);
}

class PickedFile {
public:
    explicit PickedFile(const std::string& path) {
        g_choice = path;
        FileDialogs_SetPanels(&kPanels);
    }
    ~PickedFile() { FileDialogs_SetPanels(nullptr); }
    PickedFile(const PickedFile&) = delete;
    PickedFile& operator=(const PickedFile&) = delete;

private:
    static constexpr FilePanels kPanels{Choose, nullptr};
};

// A sprite's pixel (x, y), read from a surface it is drawn into.
uint32_t SpritePixel(const ZVRValue& sprite, int x, int y) {
    const ZVRValue surface = Builtin("surface_create", {Num(100), Num(100)});
    Builtin("surface_set_target", {surface});
    Builtin("draw_clear_alpha", {Num(0), Num(0)});
    Builtin("draw_sprite", {sprite, Num(0), Num(0), Num(0)});
    Builtin("surface_reset_target");
    const double colour = Number(Builtin("surface_getpixel", {surface, Num(x), Num(y)}));
    Builtin("surface_free", {surface});
    return uint32_t(colour) & 0xFFFFFF;
}

// The raw file's pixel (x, y): 4 bytes a pixel, rows from the top.
uint32_t FilePixel(const std::string& raw, int x, int y) {
    const size_t at = (size_t(y) * 100 + size_t(x)) * 4;
    return uint32_t(uint8_t(raw[at])) | uint32_t(uint8_t(raw[at + 1])) << 8 | uint32_t(uint8_t(raw[at + 2])) << 16;
}

void PressBigPicture(Input& in) {
    in.ClickAt(Field("x") + Field("center_x") - 30, Field("y") + Field("center_y") - 30);
}

std::vector<std::string> Queued() {
    std::vector<std::string> out;
    const ZVRValue queue = tovarin::rt::FieldOf(tovarin::rt::FirstInstance(kObjectPersistent), "upload_array");
    for (int i = 0; i < tovarin::rt::Length(queue); ++i) out.push_back(TextOf(tovarin::rt::Element(queue, i)));
    return out;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(SelectorPicture, APickedPictureIsSavedRawAndReadBackAsTheSameImage) {
    SaveArea area;
    PickedFile picked(TwoColourPicture("selector_pick"));
    std::string raw;
    uint32_t topAgain = 0, middleAgain = 0, topLogin = 0, middleLogin = 0;
    Harness_Run(R"({"m_height": 16, "login": true})", [&](const HarnessFrames& frames) {
        SaveAccount(Row("Ann", "ann@q.org"));
        EnterDays("[" + Row("Ann", "ann@q.org") + "]", frames);
        tovarin::rt::SetInstanceVariable(tovarin::rt::Me(tovarin::rt::FirstInstance(kObjectPersistent)), "upload_array",
                                         tovarin::rt::Array({}));
        tovarin::rt::SetAlarm(tovarin::rt::FirstInstance(kObjectPersistent), 2, 5000);
        Input in;
        in.ClickHeader();
        PressBigPicture(in);
        EXPECT_TRUE(Flag("save_loading") || Flag("save_surface") || area.Has("ann@q.org/profile.png"));
        for (int i = 0; i < 20 && !area.Has("ann@q.org/profile.png"); ++i) frames(1);
        ASSERT_TRUE(area.Has("ann@q.org/profile.png"));
        EXPECT_FALSE(Flag("save_loading"));
        EXPECT_FALSE(Flag("save_surface"));
        EXPECT_TRUE(Truthy(AccountCell(0, 0)));
        EXPECT_NE(Number(ListCell(0, 0)), 2);
        const std::vector<std::string> queued = Queued();
        EXPECT_TRUE(Has(queued, "ann@q.org(secret1)/profile.img"));
        EXPECT_TRUE(Has(queued, "ann@q.org(secret1)/account.info"));
        raw = area.Read("ann@q.org/profile.png");

        // The next selector reads the file back.
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomMonth)});
        frames(3);
        ASSERT_NE(Selector(), nullptr);
        EXPECT_NE(Number(ListCell(0, 0)), 2);
        topAgain = SpritePixel(ListCell(0, 0), 50, 5);
        middleAgain = SpritePixel(ListCell(0, 0), 50, 50);
        // And so does the login screen.
        tovarin::rt::Call(g_Func_room_goto, {Num(11)});
        frames(3);
        CInstance* login = tovarin::rt::FirstInstance(kObjectLogin);
        ASSERT_NE(login, nullptr);
        const ZVRValue shown = tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::FieldOf(login, "list"), 0), 0);
        topLogin = SpritePixel(shown, 50, 5);
        middleLogin = SpritePixel(shown, 50, 50);
    });
    ASSERT_EQ(raw.size(), 40000u);
    EXPECT_EQ(FilePixel(raw, 0, 0), kRed);
    EXPECT_EQ(FilePixel(raw, 99, 0), kRed);
    EXPECT_EQ(FilePixel(raw, 50, 50), kGreen);
    EXPECT_EQ(FilePixel(raw, 99, 99), kGreen);
    EXPECT_EQ(topAgain, kRed);
    EXPECT_EQ(middleAgain, kGreen);
    EXPECT_EQ(topLogin, kRed);
    EXPECT_EQ(middleLogin, kGreen);
}

// Another load's image-loaded event changes nothing; a picked file that is
// no image fails to load and leaves the spinner turning, with nothing saved.
TEST(SelectorPicture, OnlyThePendingLoadCountsAndAFailedOneSavesNothing) {
    SaveArea area;
    const std::string good = TwoColourPicture("selector_other_load");
    area.Write("not_a_picture.png", "these bytes are no image");
    PickedFile picked(area.Path("not_a_picture.png"));
    bool loadingAfterOther = false, savedAfterOther = true, loadingAfterBad = false;
    Harness_Run(R"({"m_height": 16})", [&](const HarnessFrames& frames) {
        SaveAccount(Row("Ann", "ann@q.org"));
        EnterDays("[" + Row("Ann", "ann@q.org") + "]", frames);
        Input in;
        in.ClickHeader();
        // A load the selector did not start, while its own is pending.
        tovarin::rt::Set(Selector(), "save_loading", ZVRValue::Bool(true));
        Builtin("sprite_add_ext", {Text(good), Num(1), Num(0), Num(0), ZVRValue::Bool(true)});
        frames(5);
        loadingAfterOther = Flag("save_loading");
        savedAfterOther = Flag("save_surface") || Truthy(AccountCell(0, 0)) || area.Has("ann@q.org/profile.png");
        tovarin::rt::Set(Selector(), "save_loading", ZVRValue::Bool(false));

        PressBigPicture(in);
        frames(5);
        loadingAfterBad = Flag("save_loading");
        EXPECT_FALSE(Flag("save_surface"));
        EXPECT_FALSE(Truthy(AccountCell(0, 0)));
    });
    EXPECT_TRUE(loadingAfterOther);
    EXPECT_FALSE(savedAfterOther);
    EXPECT_TRUE(loadingAfterBad);
    EXPECT_FALSE(area.Has("ann@q.org/profile.png"));
}

}  // namespace
