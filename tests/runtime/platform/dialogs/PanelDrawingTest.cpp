// The panels drawn with Dear ImGui on a headless context: typed text and
// clicks reach the panels' operations through the widgets, and the frame
// shows the panels over the background (written to a PNG to look at).
#include <backends/imgui_impl_opengl2.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/view/PanelDrawing.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/dialogs/Dialogs.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/panels/FilePanel.h"
#include "runtime/platform/panels/Panels.h"
#include "runtime/platform/services/UserDefaults.h"
#include "tests/runtime/platform/dialogs/AnsweredRecords.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kEnterKey = 13;  // the slot of the key state that stands for Enter

class PanelDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test_env::Get("LP_NUM_THREADS")) test_env::Set("LP_NUM_THREADS", "2");
        s_context = HeadlessGLContext::Create(kWidth, kHeight, &s_whyNot).release();
        if (!s_context || !s_context->MakeCurrent()) return;
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplOpenGL2_Init();
    }
    static void TearDownTestSuite() {
        if (s_context) {
            ImGui_ImplOpenGL2_Shutdown();
            ImGui::DestroyContext();
        }
        delete s_context;
        s_context = nullptr;
    }
    void SetUp() override {
        if (!s_context) GTEST_SKIP() << "no headless OpenGL context: " << s_whyNot;
        Panels_HideAll();
        Dialogs_SetPanels(Panels_DialogPanels());
    }
    void TearDown() override {
        Panels_HideAll();
        g_FilePanel = FilePanel();
        Http_FreeAll();
        Dialogs_Reset();
        Dialogs_SetPanels(nullptr);
    }

    // One frame with the pointer at (x, y) and the left button as given; with
    // `enter` the Enter key is down in it. As in the window, no frame of
    // panels is made while none is on screen.
    static void Frame(float x = -1, float y = -1, bool down = false, bool enter = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = kEnterKey;
        io.KeysDown[kEnterKey] = enter;
        if (!Panels_AnyVisible() && !g_FilePanel.visible) return;
        io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
        ImGui_ImplOpenGL2_NewFrame();
        ImGui::NewFrame();
        Panels_BuildFrame();
        ImGui::Render();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }
    // A click in the middle of the named button. A panel is sized in the
    // frame it appears and placed in the next, so the button is looked up
    // after a frame of its own.
    static void Click(const char* button) {
        Frame();
        float x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(Panels_ButtonRect(button, &x, &y, &w, &h)) << button;
        const float cx = x + w / 2, cy = y + h / 2;
        Frame(cx, cy, false);
        Frame(cx, cy, true);
        Frame(cx, cy, false);
    }
    static void PressEnter() {
        Frame(-1, -1, false, true);
        Frame();
    }
    static void Type(const char* text) {
        for (const char* p = text; *p; ++p) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(*p));
        Frame();
    }

    static HeadlessGLContext* s_context;
    static std::string s_whyNot;
};

HeadlessGLContext* PanelDrawing::s_context = nullptr;
std::string PanelDrawing::s_whyNot;

TEST_F(PanelDrawing, TypedTextAndAClickOnOkAnswerTheLogin) {
    const int id = InputQuery::LoginASync("", "");
    ASSERT_TRUE(g_LoginPanel.visible);
    Frame();
    Frame();  // the user name field takes the keyboard as the panel appears
    Type("a#y");
    EXPECT_EQ(g_LoginPanel.textUsername, "a#y");
    Click("LoginPanel.OK");
    EXPECT_FALSE(g_LoginPanel.visible);
    EXPECT_EQ(g_idDialog, -1);
    HTTP_AutoMutex lock;
    HTTP_REQ_CONTEXT* record = Http_FindRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_state.load(), HTTP_STATE_DONE);
    EXPECT_EQ(record->m_received, 3);  // the user name's length: its own "#" is kept
    EXPECT_EQ(record->m_httpStatus, 4);
}

using paneltest::Answer;
using paneltest::DeliverAnswered;

// Each panel opens with its field holding the keyboard, and Enter answers it
// from whichever field has it: a second text entry queued behind the first,
// the login panel's user-name field and the file panel's name field.
TEST_F(PanelDrawing, EnterAnswersEachPanelFromTheFieldItOpensWith) {
    const int first = InputQuery::InputAsync("caption", "First?", "");
    const int second = InputQuery::InputAsync("caption", "Second?", "");
    Frame();
    Frame();
    Type("one");
    PressEnter();
    EXPECT_EQ(Answer(first), "one");
    DeliverAnswered();
    ASSERT_TRUE(g_MessageView.visible);
    EXPECT_EQ(g_MessageView.label, "Second?");
    Frame();
    Frame();
    Type("two");
    EXPECT_EQ(g_MessageView.message, "two");
    PressEnter();
    EXPECT_FALSE(g_MessageView.visible);
    EXPECT_EQ(Answer(second), "two");
    DeliverAnswered();

    // Enter in the user name, the field the login panel opens with.
    const int login = InputQuery::LoginASync("", "");
    Frame();
    Frame();
    Type("ann");
    EXPECT_EQ(g_LoginPanel.textUsername, "ann");
    PressEnter();
    EXPECT_FALSE(g_LoginPanel.visible);
    EXPECT_EQ(Answer(login), "ann");  // split after the user name
    DeliverAnswered();

    // A second question queued behind the first is answered by Enter too.
    InputQuery::QuestionAsync("caption", "Save?");
    const int again = InputQuery::QuestionAsync("caption", "Really?");
    Frame();
    PressEnter();
    DeliverAnswered();
    ASSERT_TRUE(g_QuestionView.visible);
    Frame();
    PressEnter();
    EXPECT_FALSE(g_QuestionView.visible);
    EXPECT_EQ(Answer(again), "1");
    DeliverAnswered();

    // The file panel: the name typed into the field it opens with, then Enter.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-panel-enter";
    std::filesystem::create_directories(folder);
    g_FilePanel.begin(true, "", "", folder.c_str(), "Save as");
    Frame();
    Frame();
    Type("notes.txt");
    EXPECT_EQ(g_FilePanel.fileName, "notes.txt");
    PressEnter();
    EXPECT_TRUE(g_FilePanel.answered);
    EXPECT_EQ(std::filesystem::path(g_FilePanel.chosen), std::filesystem::canonical(folder) / "notes.txt");
    std::filesystem::remove_all(folder);
}

TEST_F(PanelDrawing, ButtonsOfEachPanelRunTheirOperations) {
    InputQuery::InputAsync("caption", "Name?", "Ann");
    Frame();
    Click("MessageView.Exit");
    EXPECT_FALSE(g_MessageView.visible);
    EXPECT_EQ(g_idDialog, -1);

    // A press on a panel's area that is no button answers nothing.
    Http_FreeAll();  // the answered record goes, as its delivery would take it
    InputQuery::QuestionAsync("caption", "Save?");
    Frame();
    Frame(5, 5, true);
    Frame(5, 5, false);
    EXPECT_TRUE(g_QuestionView.visible);
    Click("QuestionView.No");
    EXPECT_FALSE(g_QuestionView.visible);

    // The settings are stored in a save area of the test's own.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "kestova-panel-defaults";
    std::filesystem::remove_all(data);
    test_env::Set("XDG_DATA_HOME", data.c_str());
    Platform_ResetPrePends();
    UserDefaults_Reset();
    UserDefaults_Set("host_ip_address_preference", "10.0.0.2");
    UserDefaults_Set("host_port_preference", "8080");
    static int restarts = 0;
    restarts = 0;
    DownloadActions actions{};
    actions.restartDownload = [] { ++restarts; };
    Panels_SetDownloadActions(actions);
    g_DownloadView.visible = true;
    Frame();
    Click("DownloadView.Settings");
    ASSERT_TRUE(g_DownloadSettings.visible);
    EXPECT_EQ(g_DownloadSettings.textIPAddress, "10.0.0.2");
    EXPECT_EQ(g_DownloadSettings.textPort, "8080");
    g_DownloadSettings.textPort = "9090";
    Click("DownloadSettings.OK");
    EXPECT_FALSE(g_DownloadSettings.visible);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(UserDefaults_Get("host_port_preference"), "9090");
    Panels_SetDownloadActions({});
    UserDefaults_Reset();
    EXPECT_EQ(UserDefaults_Get("host_port_preference"), "9090");  // read back from the file
    UserDefaults_Reset();
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
    std::filesystem::remove_all(data);
}

TEST_F(PanelDrawing, TheFrameShowsThePanelsOverTheBackground) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-panel-frames";
    std::filesystem::create_directories(folder);
    g_FilePanel.begin(false, "Images|*.png", "", folder.c_str(), "Choose a picture");
    g_ErrorSheet.visible = true;
    g_ErrorSheet.title = "Notice";
    g_ErrorSheet.text = "The course was saved.";
    Frame();
    Frame();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) {  // y from the top
        const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    const uint32_t background = 0x800000;  // (0, 0, 128)
    EXPECT_EQ(at(2, 2), background);
    EXPECT_NE(at(kWidth / 2, kHeight / 2), background);  // the centred panels cover the middle
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Panels_ButtonRect("FilePanel.OK", &x, &y, &w, &h));
    EXPECT_NE(at(int(x + w / 2), int(y + h / 2)), background);

    // Rows from the top for the PNG.
    std::vector<uint8_t> top(pixels.size());
    for (int row = 0; row < kHeight; ++row)
        std::copy_n(&pixels[size_t(kHeight - 1 - row) * kWidth * 4], kWidth * 4, &top[size_t(row) * kWidth * 4]);
    test_env::Set("XDG_DATA_HOME", folder.c_str());
    Platform_ResetPrePends();
    EXPECT_TRUE(WritePNG32("panels.png", top.data(), kWidth, kHeight, -1));
    std::cout << "panels written to " << GetSavePrePend() << "panels.png\n";
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
}

}  // namespace
