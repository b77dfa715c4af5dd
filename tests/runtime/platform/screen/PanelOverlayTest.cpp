// The panels in a real window, through the window's event poll and the
// view's frame bracket: typed text and Enter reach each panel from the field
// it opens with, also when a panel opens right after the previous one
// answered, and a modal file panel shows over the game's last frame.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/graphics/view/PanelDrawing.h"
#include "runtime/platform/dialogs/Dialogs.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/panels/FilePanel.h"
#include "runtime/platform/panels/Panels.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "tests/runtime/platform/dialogs/AnsweredRecords.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace PanelOverlayTestLocal {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// The game's frame: an orange no panel draws.
constexpr uint8_t kGame[3] = {250, 120, 10};

void PushKey(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.windowID = SDL_GetWindowID(DesktopWindow_Handle());
    SDL_PushEvent(&e);
}

void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    e.text.windowID = SDL_GetWindowID(DesktopWindow_Handle());
    SDL_PushEvent(&e);
}

// One frame of the game: the window's events, then the game's drawing with
// the panels over it, shown. The drawing goes through the runtime's OpenGL
// calls, as the game's does: a window's frame holds them until it ends, and
// a call made straight to OpenGL runs before the held ones, so the view's
// first clear of a new window would cover it. (Only a program's first window
// let its first frame through at once: the tests passed alone and showed
// black behind the panel after one another.)
void GameFrame() {
    while (DesktopWindow_PollEvent() != DesktopEvent::None) {
    }
    g_pGLView->beginRender(false);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(kGame[0] / 255.0f, kGame[1] / 255.0f, kGame[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    g_pGLView->endRender({}, false, true);
}

using paneltest::Answer;
using paneltest::DeliverAnswered;

// Enter as a user gives it: down in one frame, up in the next.
void TypeAndEnter(const char* text) {
    GameFrame();
    GameFrame();  // the panel is placed and its field takes the keyboard
    PushText(text);
    GameFrame();
    PushKey(SDL_KEYDOWN);
    GameFrame();
    PushKey(SDL_KEYUP);
    GameFrame();
}

class PanelOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (ctest runs this on an Xvfb server of its own)";
        test_env::Unset("SDL_VIDEODRIVER");
        ASSERT_TRUE(DesktopWindow_Create("Tovarin", kWidth, kHeight));
        if (!g_pGLView || !g_pGLView->oglContext) GTEST_SKIP() << "the X server offers no OpenGL";
        DesktopWindow_Show();
        Dialogs_SetPanels(nullptr);  // the window's own panels
    }
    void TearDown() override {
        Panels_HideAll();
        FilePanel_SetRunner(nullptr);
        Dialogs_SetWaitTurn(nullptr);
        g_FilePanel = FilePanel();
        Http_FreeAll();
        Dialogs_Reset();
        if (DesktopWindow_Exists()) DesktopWindow_Destroy();
    }
};

TEST_F(PanelOverlay, EnterAnswersQueuedTextEntriesAndTheLoginFromTheirFirstField) {
    const int first = InputQuery::InputAsync("caption", "First?", "");
    const int second = InputQuery::InputAsync("caption", "Second?", "");
    ASSERT_TRUE(g_MessageView.visible);
    TypeAndEnter("one");
    EXPECT_EQ(Answer(first), "one");
    DeliverAnswered();
    ASSERT_TRUE(g_MessageView.visible);
    TypeAndEnter("two");
    EXPECT_FALSE(g_MessageView.visible);
    EXPECT_EQ(Answer(second), "two");
    DeliverAnswered();

    const int login = InputQuery::LoginASync("", "");
    TypeAndEnter("ann");
    EXPECT_FALSE(g_LoginPanel.visible);
    EXPECT_EQ(Answer(login), "ann");
}

struct ModalRun {
    int frames = 0;
    uint8_t behind[3] = {0, 0, 0};
};

// The file panel stops the game's frames: its own show it over the game's
// last frame, and the name typed into the field it opens with is taken by Enter.
TEST_F(PanelOverlay, TheFilePanelShowsOverTheGameAndEnterAnswersIt) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-overlay-file-panel";
    std::filesystem::create_directories(folder);
    GameFrame();
    static ModalRun run;
    run = ModalRun();
    FilePanel_SetRunner([](FilePanel&) {
        return PanelOverlay_RunModal(
            [](void*) {
                if (g_FilePanel.answered) return true;
                switch (run.frames++) {
                    case 2: {
                        // Two frames of the panel shown: look behind it (Mesa
                        // keeps the last shown frame in the back buffer).
                        uint8_t pixel[4] = {0, 0, 0, 0};
                        glReadBuffer(GL_BACK);
                        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                        std::memcpy(run.behind, pixel, 3);
                        PushText("notes.txt");
                        break;
                    }
                    case 3:
                        PushKey(SDL_KEYDOWN);
                        break;
                    case 4:
                        PushKey(SDL_KEYUP);
                        break;
                    default:
                        break;
                }
                return run.frames > 60;  // never answered: give up
            },
            nullptr);
    });
    char* path = ZVGetSaveFileName("", "", folder.c_str(), "Save as");
    EXPECT_EQ(run.behind[0], kGame[0]);
    EXPECT_EQ(run.behind[1], kGame[1]);
    EXPECT_EQ(run.behind[2], kGame[2]);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::canonical(folder) / "notes.txt");
    ZVStrFree(path);
    std::filesystem::remove_all(folder);
}

// A quick Enter (down and up before the panel's next frame, as xdotool or a
// slow frame gives it) still answers: the widgets see the key down for a
// frame and its release in the next.
TEST_F(PanelOverlay, AQuickEnterAnswersTheFilePanel) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-overlay-quick-enter";
    std::filesystem::create_directories(folder);
    GameFrame();
    static int frames;
    frames = 0;
    FilePanel_SetRunner([](FilePanel&) {
        return PanelOverlay_RunModal(
            [](void*) {
                if (g_FilePanel.answered) return true;
                switch (frames++) {
                    case 2:
                        PushText("quick");
                        break;
                    case 3:
                        PushKey(SDL_KEYDOWN);
                        PushKey(SDL_KEYUP);
                        break;
                    default:
                        break;
                }
                return frames > 60;  // never answered: give up
            },
            nullptr);
    });
    char* path = ZVGetSaveFileName("Text|*.txt", "", folder.c_str(), "Save as");
    ASSERT_NE(path, nullptr) << "the quick Enter was lost";
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::canonical(folder) / "quick.txt");
    ZVStrFree(path);
    std::filesystem::remove_all(folder);
}

// The blocking forms hold the caller while the game's frames stop: their own
// turns read the window's events and draw the panel, so typed text and Enter
// answer it.
TEST_F(PanelOverlay, BlockingFormsAnswerFromTheWindowsEvents) {
    GameFrame();
    static int turns;
    turns = 0;
    Dialogs_SetWaitTurn([] {
        switch (turns++) {
            case 2:
                PushText("kg");
                break;
            case 3:
                PushKey(SDL_KEYDOWN);
                break;
            case 4:
                PushKey(SDL_KEYUP);
                break;
            default:
                break;
        }
        return turns < 60 && PanelOverlay_ModalTurn();  // never answered: give up
    });
    std::string text;
    EXPECT_EQ(InputQuery::Input("caption", "Unit?", "", &text), 1);
    EXPECT_EQ(text, "kg");
    EXPECT_FALSE(g_MessageView.visible);

    // Enter answered the text entry as it went down; the user lets go of it
    // before the question comes.
    PushKey(SDL_KEYUP);
    turns = 0;
    EXPECT_EQ(InputQuery::Question("caption", "Save?"), 1);
    EXPECT_FALSE(g_QuestionView.visible);
}

// Closing the window during the wait answers as cancelled and leaves the
// request for the program's loop, which ends the run.
TEST_F(PanelOverlay, AQuitDuringABlockingFormCancelsItAndStaysQueued) {
    GameFrame();
    static int turns;
    turns = 0;
    Dialogs_SetWaitTurn([] {
        if (turns++ == 2) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return turns < 60 && PanelOverlay_ModalTurn();
    });
    std::string text = "left over";
    EXPECT_EQ(InputQuery::Input("caption", "Unit?", "cm", &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(turns, 3);
    EXPECT_FALSE(g_MessageView.visible);
    // Within a few frames of the program's loop (an input event ahead of it
    // may end the first frame's events).
    DesktopEvent seen = DesktopEvent::None;
    for (int frame = 0; frame < 5 && seen != DesktopEvent::Quit; ++frame) seen = DesktopWindow_PollEvent();
    EXPECT_EQ(seen, DesktopEvent::Quit);
}

}  // namespace PanelOverlayTestLocal
}  // namespace
