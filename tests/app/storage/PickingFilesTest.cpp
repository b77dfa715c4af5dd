// Picking a picture: the open-file panel's choice becomes a sprite of the
// screen that asked, through a scratch file that never stays or is indexed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/storage/StoredFiles.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFilesSupport.h"

namespace {

using namespace accountfiles;
using apptest::Builtin;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Number;
using tovarin::rt::SetInstanceVariable;

// Object indexes, apart from kDefaultPicture, which is the index of a sprite. They are doubles
// because they are passed to N and compared with the result of Number.
constexpr double kLogin = 46, kSelector = 0, kWizard = 61, kButton = 4, kDefaultPicture = 2;

// The answer the replaced panel will give. An empty string stands for a cancel. SetUp refills it
// before each test, so a test that wants a cancel must clear it itself.
std::string g_choice;
std::vector<std::string> g_asked;

// Takes the place of the open-file panel. It records the request as "filter|name", then returns
// either false with *chosen untouched or true with the path from g_choice. The other two arguments
// play no part in the answer.
bool Choose(const char* filter, const char* fileName, const char*, const char*, std::string* chosen) {
    g_asked.push_back(std::string(filter) + "|" + fileName);
    if (g_choice.empty()) return false;
    *chosen = g_choice;
    return true;
}

// A picture of the application's own, outside the save area.
std::string Picture() {
    // Starts from this source file, so the picture is found whatever directory the tests run in,
    // as long as __FILE__ is an absolute path. Three steps up from tests/app/storage lead to the
    // root that holds assets.
    const std::filesystem::path here = std::filesystem::absolute(std::filesystem::path(__FILE__)).parent_path();
    return (here / "../../../assets/sprites/spr_add_0.png").lexically_normal();
}

// Installs the replaced panel around each test and resets the two globals, which would otherwise
// carry their contents from one test to the next.
class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        // Static because only its address is handed over: the struct has to outlive SetUp and stay
        // valid while the test body opens the panel.
        static const FilePanels panels{Choose, nullptr};
        FileDialogs_SetPanels(&panels);
        g_asked.clear();
        g_choice = Picture();
    }
    // Takes the panels out again, so that tests running later in the same program do not reach
    // Choose.
    void TearDown() override { FileDialogs_SetPanels(nullptr); }
};

ZVRValue Create(double object) { return Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(object)}); }

// Runs the script as the given screen, since the screen that asks is the one that receives the
// picture. The filter and the empty name turn up again in g_asked as "Image|*.jpg;*.png|".
void Pick(const ZVRValue& screen) {
    tovarin::rt::RunScript(ktl_Script_sc_get_open_filename, tovarin::rt::InstanceOf(screen),
                           {Text("Image|*.jpg;*.png"), Text(""), B(true)});
}

bool SpriteExists(const ZVRValue& sprite) { return tovarin::rt::Truthy(Builtin("sprite_exists", {sprite})); }

TEST_F(Picking, TheLoginScreenGetsThePictureAndItsFinishButtonIsDisabled) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue login = Create(kLogin), finish = Create(kButton);
        // -1 means that no picture is set yet, so there is no earlier sprite to delete in this
        // case.
        SetInstanceVariable(login, "image", N(-1));
        SetInstanceVariable(login, "finish_id", finish);
        Pick(login);
        const ZVRValue picture = InstanceVariable(login, "image");
        EXPECT_TRUE(SpriteExists(picture));
        EXPECT_NE(Number(picture), kDefaultPicture);
        EXPECT_TRUE(tovarin::rt::Truthy(InstanceVariable(login, "save_loading")));
        EXPECT_TRUE(tovarin::rt::Truthy(InstanceVariable(finish, "disabled")));
        // The pick leaves the asking screen in file_get_object. The last test on undecodable data
        // sets the same global by hand.
        EXPECT_EQ(Number(tovarin::rt::Global("file_get_object")), Number(login));
        EXPECT_TRUE(SpriteExists(N(kDefaultPicture)));
        // The index is read while the program is still running, the disk after it has ended. The
        // scratch file must be missing from both.
        const std::vector<std::string> index = tovarin::storage::IndexEntries();
        EXPECT_EQ(std::find(index.begin(), index.end(), "temp.txt"), index.end());
    });
    EXPECT_EQ(g_asked, std::vector<std::string>{"Image|*.jpg;*.png|"});
    EXPECT_FALSE(area.Has("temp.txt"));
}

TEST_F(Picking, ASecondPickDeletesTheFirstSpriteButNeverTheDefaultPicture) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue wizard = Create(kWizard);
        // Begins with the shared default sprite, so the first pick replaces a picture that must
        // not be deleted, while the second replaces one that must be.
        SetInstanceVariable(wizard, "sprite", N(kDefaultPicture));
        Pick(wizard);
        const ZVRValue first = InstanceVariable(wizard, "sprite");
        EXPECT_TRUE(SpriteExists(N(kDefaultPicture)));
        Pick(wizard);
        const ZVRValue second = InstanceVariable(wizard, "sprite");
        // The handle taken after the first pick no longer names a sprite. Without this deletion
        // each new choice would leave one more sprite in memory.
        EXPECT_FALSE(SpriteExists(first));
        EXPECT_TRUE(SpriteExists(second));
        EXPECT_TRUE(SpriteExists(N(kDefaultPicture)));
    });
}

// The selector has no picture variable of its own here. The new sprite replaces the 2 at the start
// of row 0, while the name "Ann" next to it and the whole of row 1 stay as they were.
TEST_F(Picking, TheAccountSelectorKeepsItsPictureInItsList) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue selector = Create(kSelector);
        SetInstanceVariable(selector, "list", FromJson(json::parse(R"([[2,"Ann"],[5]])")));
        Pick(selector);
        const ZVRValue list = InstanceVariable(selector, "list");
        const ZVRValue picture = tovarin::rt::Element(tovarin::rt::Element(list, 0), 0);
        EXPECT_TRUE(SpriteExists(picture));
        EXPECT_NE(Number(picture), kDefaultPicture);
        EXPECT_EQ(ToJson(tovarin::rt::Element(list, 0))[1], "Ann");
        EXPECT_EQ(ToJson(tovarin::rt::Element(list, 1)), json::parse("[5]"));
        EXPECT_TRUE(tovarin::rt::Truthy(InstanceVariable(selector, "save_loading")));
    });
}

TEST_F(Picking, ACancelChangesNothing) {
    SaveArea area;
    // Undoes the choice made in SetUp, so that Choose returns false as a cancelled panel does.
    g_choice.clear();
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue login = Create(kLogin), finish = Create(kButton);
        SetInstanceVariable(login, "image", N(-1));
        SetInstanceVariable(login, "finish_id", finish);
        // Set outright to false, so the check after the pick reads a known value and would notice
        // a button that had been disabled.
        SetInstanceVariable(finish, "disabled", B(false));
        Pick(login);
        EXPECT_EQ(Number(InstanceVariable(login, "image")), -1);
        EXPECT_FALSE(tovarin::rt::Truthy(InstanceVariable(finish, "disabled")));
        EXPECT_FALSE(tovarin::rt::Truthy(InstanceVariable(login, "save_loading")));
    });
    // The panel was opened once. Without this check the test would also pass if the script never
    // asked at all.
    EXPECT_EQ(g_asked.size(), 1u);
    EXPECT_FALSE(area.Has("temp.txt"));
}

// Data that is not base64 but longer than one group decodes to no bytes: as
// with a cancel, the screen keeps its picture and may still be finished.
TEST_F(Picking, DataThatDecodesToNoBytesChangesNothing) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue login = Create(kLogin), finish = Create(kButton);
        SetInstanceVariable(login, "image", N(-1));
        SetInstanceVariable(login, "finish_id", finish);
        SetInstanceVariable(finish, "disabled", B(false));
        // Skips the panel and hands the data straight to the script that takes a loaded file. As
        // no pick has run for this screen, the lambda first names it in file_get_object.
        const auto load = [](const ZVRValue& screen) {
            tovarin::rt::SetGlobal("file_get_object", screen);
            // The text has 18 characters, more than one base64 group of four, and "<" is not in
            // the base64 alphabet. The file name looks like a picture's, so only the data can be
            // the reason for the refusal.
            tovarin::rt::RunScript(ktl_Script_kt_on_file_loaded_buffer, tovarin::rt::InstanceOf(screen),
                                   {Text("<html>error</html>"), Text("picture.png")});
        };
        load(login);
        EXPECT_EQ(Number(InstanceVariable(login, "image")), -1);
        EXPECT_FALSE(tovarin::rt::Truthy(InstanceVariable(finish, "disabled")));
        EXPECT_FALSE(tovarin::rt::Truthy(InstanceVariable(login, "save_loading")));
        // A picture picked before is neither replaced nor deleted.
        const ZVRValue wizard = Create(kWizard);
        // Here a real picture is in place before the bad data arrives. Deleting the old sprite
        // before knowing that the new data decodes would lose it.
        Pick(wizard);
        const ZVRValue picked = InstanceVariable(wizard, "sprite");
        load(wizard);
        EXPECT_EQ(Number(InstanceVariable(wizard, "sprite")), Number(picked));
        EXPECT_TRUE(SpriteExists(picked));
    });
    EXPECT_FALSE(area.Has("temp.txt"));
}

// A button is not one of the screens that take a picture. Although the panel returns a valid path,
// save_loading is not set and no scratch file stays behind.
TEST_F(Picking, AnotherScreenGetsNoPicture) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue button = Create(kButton);
        Pick(button);
        EXPECT_FALSE(tovarin::rt::Truthy(InstanceVariable(button, "save_loading")));
    });
    EXPECT_FALSE(area.Has("temp.txt"));
}

}  // namespace
