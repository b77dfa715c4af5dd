// The open and save panels' rules: what the listing shows, what OK accepts,
// and what the two entry points return when answered, cancelled or shown
// nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/platform/panels/FilePanel.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Gives a test a real folder on disk with known contents. The panel and its runner are globals
// that outlive a test, so TearDown puts both back as well as removing the folder.
class FilePanels : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at once out of each other's folder. The
        // removal below clears what an interrupted run with the same id may have left, which would
        // otherwise show up in the listings.
        m_folder = fs::temp_directory_path() / ("kestova-file-panel-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "sub");
        // The names are picked for the listing rules: an upper-case extension, a hidden file that
        // has a matching extension, and a file without one.
        for (const char* name : {"b.png", "a.txt", "c.PNG", ".hidden.png", "noextension"})
            std::ofstream(m_folder / name) << "x";
    }
    void TearDown() override {
        // A runner left installed would answer the next test's entry point, and the null expected
        // when the panel can't be shown would not come back.
        FilePanel_SetRunner(nullptr);
        g_FilePanel = FilePanel();
        fs::remove_all(m_folder);
    }
    // Folders go in brackets, so one comparison checks names, order and kind together.
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const FilePanel::Entry& e : g_FilePanel.entries) names.push_back(e.folder ? "[" + e.name + "]" : e.name);
        return names;
    }
    fs::path m_folder;
};

TEST_F(FilePanels, TheListingFollowsTheFilter) {
    struct Case {
        const char* filter;
        // Folders come first whatever the filter, then files by name. "*.png" also takes c.PNG, so
        // case is ignored, and .hidden.png stays out even under "*.*". With several description
        // and pattern pairs the patterns add up: the second row lists a.txt from its first pair
        // and both pictures from its second.
        std::vector<std::string> listed;
    } cases[] = {
        {"Images|*.png", {"[sub]", "b.png", "c.PNG"}},
        {"Text|*.txt|Images|*.png;*.jpg", {"[sub]", "a.txt", "b.png", "c.PNG"}},
        {"*.*", {"[sub]", "a.txt", "b.png", "c.PNG", "noextension"}},
        {"All|*.*", {"[sub]", "a.txt", "b.png", "c.PNG", "noextension"}},
        {"", {"[sub]", "a.txt", "b.png", "c.PNG", "noextension"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        g_FilePanel.begin(false, c.filter, "", m_folder.c_str(), "Pick");
        EXPECT_TRUE(g_FilePanel.visible);
        EXPECT_EQ(Listed(), c.listed);
    }
}

TEST_F(FilePanels, FoldersAreEnteredAndLeftAndFilesChosen) {
    g_FilePanel.begin(false, "Images|*.png", "", m_folder.c_str(), "Pick");
    // Folders lead the list, so index 0 is sub. Entering it rebuilds the entries, and as sub is
    // empty none remain.
    g_FilePanel.choose(0);  // [sub]
    // The panel holds a resolved path, while the temporary directory may be reached through a
    // symbolic link, so the expected side is made canonical too.
    EXPECT_EQ(fs::path(g_FilePanel.folder), fs::canonical(m_folder / "sub"));
    EXPECT_TRUE(g_FilePanel.entries.empty());
    g_FilePanel.goUp();
    EXPECT_EQ(fs::path(g_FilePanel.folder), fs::canonical(m_folder));
    // Going up has rebuilt the list as [sub], b.png, c.PNG, so index 1 is b.png. Choosing a file
    // just fills in the name; the panel stays unanswered until pressOK.
    g_FilePanel.choose(1);
    EXPECT_EQ(g_FilePanel.fileName, "b.png");
    EXPECT_FALSE(g_FilePanel.answered);
    g_FilePanel.choose(99);  // nothing there: nothing changes
    EXPECT_EQ(g_FilePanel.fileName, "b.png");
    g_FilePanel.pressOK();
    EXPECT_TRUE(g_FilePanel.answered);
    EXPECT_FALSE(g_FilePanel.visible);
    EXPECT_EQ(fs::path(g_FilePanel.chosen), fs::canonical(m_folder) / "b.png");
}

TEST_F(FilePanels, OkAcceptsOnlyWhatThePanelCanAnswer) {
    struct Case {
        bool save;
        const char* name;
        bool accepted;
        const char* problem;
    } cases[] = {
        {false, "b.png", true, ""},
        {false, "missing.png", false, "No such file."},
        {false, "sub", false, "No such file."},
        {false, "", false, "Enter a file name."},
        {true, "new.png", true, ""},
        {true, "b.png", true, ""},
        {true, "sub", false, "That name is a folder."},
        {true, "nowhere/new.png", false, "The folder does not exist."},
    };
    // The same global panel serves all rows, so begin has to clear the answer and the problem of
    // the row before. The filter is empty, which keeps "sub" as typed and lets it meet the
    // existing folder; with a filter that adds an extension it would name a new file instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.name);
        g_FilePanel.begin(c.save, "", c.name, m_folder.c_str(), "");
        g_FilePanel.pressOK();
        EXPECT_EQ(g_FilePanel.answered, c.accepted);
        // A refused name leaves the panel on screen with its problem shown, so the user can
        // correct it and press OK again.
        EXPECT_EQ(g_FilePanel.visible, !c.accepted);
        EXPECT_EQ(g_FilePanel.problem, c.problem);
        if (c.accepted) {
            EXPECT_EQ(fs::path(g_FilePanel.chosen), fs::canonical(m_folder) / c.name);
        }
    }
}

// A name saved without an extension gets the filter's first type, so the
// open panel with the same filter lists the file; a name with one, a filter
// of any file and an open panel keep the name as typed.
TEST_F(FilePanels, ASavePanelGivesANameWithoutExtensionTheFiltersOne) {
    // The first pattern of the first pair decides: "*.png;*.jpg|Text|*.txt" turns picture into
    // picture.png. The extension is added before the folder check, so "sub" is accepted as sub.png
    // although a folder sub exists. A name may also lead into a subfolder, as sub/inside does.
    struct Case {
        bool save;
        const char* filter;
        const char* name;
        const char* chosen;
    } cases[] = {
        {true, "Zip|*.zip", "Tovarin_Dec_2026_Rita_Student", "Tovarin_Dec_2026_Rita_Student.zip"},
        {true, "PNG|*.png", "Tovarin_Print", "Tovarin_Print.png"},
        {true, "Images|*.png;*.jpg|Text|*.txt", "picture", "picture.png"},
        {true, "*.ics", "calendar", "calendar.ics"},
        {true, "PNG|*.png", "notes.txt", "notes.txt"},
        {true, "PNG|*.png", "sub", "sub.png"},
        {true, "PNG|*.png", "sub/inside", "sub/inside.png"},
        {true, "All|*.*", "anything", "anything"},
        {true, "", "plain", "plain"},
        {false, "Images|*.png", "noextension", "noextension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.name);
        g_FilePanel.begin(c.save, c.filter, c.name, m_folder.c_str(), "");
        g_FilePanel.pressOK();
        // Stops the test here, since without an answer there is no chosen path worth comparing.
        ASSERT_TRUE(g_FilePanel.answered);
        EXPECT_EQ(fs::path(g_FilePanel.chosen), fs::canonical(m_folder) / c.chosen);
    }
    // The saved archive is what the import panel lists.
    std::ofstream(m_folder / "Tovarin_Dec_2026_Rita_Student.zip") << "x";
    g_FilePanel.begin(false, "Zip|*.zip", "", m_folder.c_str(), "");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"[sub]", "Tovarin_Dec_2026_Rita_Student.zip"}));
}

TEST_F(FilePanels, AStartFolderThatIsNoFolderStartsAtHome) {
    test_env::Set("HOME", m_folder.c_str());
    // b.png exists but is a file, so the panel falls back to HOME, just as it does for the null
    // folder below.
    g_FilePanel.begin(true, "", "x", (m_folder / "b.png").c_str(), "");
    EXPECT_EQ(fs::path(g_FilePanel.folder), fs::canonical(m_folder));
    g_FilePanel.begin(true, "", "x", nullptr, "");
    EXPECT_EQ(fs::path(g_FilePanel.folder), fs::canonical(m_folder));
}

TEST_F(FilePanels, EntryPointsReturnTheChosenPathOrNull) {
    // Without a window the panel cannot be shown: null, nothing chosen.
    EXPECT_EQ(ZVGetOpenFileName("Images|*.png", "", m_folder.c_str(), "Pick"), nullptr);

    // The runner stands in for the window's loop: the entry point has already begun the panel, and
    // the runner returns once a button has been pressed on it.
    FilePanel_SetRunner([](FilePanel& p) {
        p.fileName = "c.PNG";
        p.pressOK();
        return true;
    });
    // The returned string belongs to the caller, who gives it back with ZVStrFree.
    char* path = ZVGetOpenFileName("Images|*.png", "", m_folder.c_str(), "Pick");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(fs::path(path), fs::canonical(m_folder) / "c.PNG");
    ZVStrFree(path);

    // The checks inside the runner show that the entry point's arguments reached the panel. The
    // runner returns true here as well, yet the result is null: true says that the panel was run,
    // not that a file was chosen.
    FilePanel_SetRunner([](FilePanel& p) {
        EXPECT_TRUE(p.save);
        EXPECT_EQ(p.fileName, "report.txt");
        EXPECT_EQ(p.title, "Save as");
        p.pressCancel();
        return true;
    });
    EXPECT_EQ(ZVGetSaveFileName("Text|*.txt", "report.txt", m_folder.c_str(), "Save as"), nullptr);
    EXPECT_FALSE(g_FilePanel.visible);
}

}  // namespace
