#include "runtime/graphics/view/PanelDrawing.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The panels draw straight to OpenGL, beside the frame's command log; what
// they draw is reported to it.
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/opengl/GLCommandLog.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/panels/FilePanel.h"
#include "runtime/platform/panels/Panels.h"
#include "runtime/platform/window/DesktopWindow.h"

namespace {

constexpr float kPanelWidth = 360.0f;
constexpr float kSettingsPanelHeight = 0.72f;
constexpr float kFilePanelWidth = 520.0f;
constexpr float kFileListHeight = 260.0f;
constexpr int kModalSleepMilliseconds = 10;

struct Rect {
    float x, y, width, height;
};
std::map<std::string, Rect> g_buttons;

bool g_overlayReady = false;
// The panels' own widget-library context: the debug overlay keeps another,
// so every entry point here makes this one current and gives the previous
// one back.
ImGuiContext* g_panelContext = nullptr;

class PanelContextScope {
public:
    PanelContextScope() : m_previous(ImGui::GetCurrentContext()) {
        if (g_panelContext) ImGui::SetCurrentContext(g_panelContext);
    }
    ~PanelContextScope() { ImGui::SetCurrentContext(m_previous); }
    PanelContextScope(const PanelContextScope&) = delete;
    PanelContextScope& operator=(const PanelContextScope&) = delete;

private:
    ImGuiContext* m_previous;
};

// A button whose place is recorded under `id` for the scripted tests.
bool Button(const char* label, const char* id) {
    const bool pressed = ImGui::Button(label);
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    g_buttons[id] = {min.x, min.y, max.x - min.x, max.y - min.y};
    return pressed;
}

// Enter (the main key or the keypad's) pressed in this frame while the
// current panel's window has the keyboard: it answers the panel from any of
// its fields, or from none.
bool EnterInPanel() {
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) return false;
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// A panel window centred in the display (or at `height` of it), sized to
// its contents. A panel just shown takes the keyboard: ImGui focuses a window
// by itself only when it was absent from the previous frame, and no frame is
// drawn while no panel is up, so a panel hidden and shown again between two
// frames would otherwise stay without it.
bool BeginPanel(const char* name, float width, bool takeFocus, float height = 0.5f) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * height), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    if (takeFocus) ImGui::SetNextWindowFocus();
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
    return ImGui::Begin(name, nullptr, flags);
}

// Before a panel's first field: the field takes the keyboard when the panel
// was just shown.
void FocusFirstField(bool* takeFocus) {
    if (!*takeFocus) return;
    ImGui::SetKeyboardFocusHere();
    *takeFocus = false;
}

void Wrapped(const std::string& text) { ImGui::TextWrapped("%s", text.c_str()); }

void DrawMessageView() {
    MessageView& v = g_MessageView;
    if (BeginPanel("Enter text##MessageView", kPanelWidth, v.takeFocus)) {
        Wrapped(v.label);
        FocusFirstField(&v.takeFocus);
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputText("##message", &v.message);
        if (Button("OK", "MessageView.OK") || EnterInPanel()) {
            v.pressOk();
        } else {
            ImGui::SameLine();
            if (Button("Exit", "MessageView.Exit")) v.pressExit();
        }
    }
    ImGui::End();
}

void DrawQuestionView() {
    QuestionView& v = g_QuestionView;
    if (BeginPanel("Question##QuestionView", kPanelWidth, v.takeFocus)) {
        v.takeFocus = false;
        Wrapped(v.label);
        if (Button("OK", "QuestionView.OK") || EnterInPanel()) {
            v.pressOk();
        } else {
            ImGui::SameLine();
            if (Button("No", "QuestionView.No")) v.pressNo();
        }
    }
    ImGui::End();
}

void DrawLoginPanel() {
    LoginPanel& v = g_LoginPanel;
    if (BeginPanel("Login##LoginPanel", kPanelWidth, v.takeFocus)) {
        FocusFirstField(&v.takeFocus);
        ImGui::InputText("User name", &v.textUsername);
        ImGui::InputText("Password", &v.textPassword, ImGuiInputTextFlags_Password);
        if (Button("OK", "LoginPanel.OK") || EnterInPanel()) {
            v.pressOK();
        } else {
            ImGui::SameLine();
            if (Button("Cancel", "LoginPanel.Cancel")) v.pressCancel();
        }
    }
    ImGui::End();
}

void DrawErrorSheet() {
    ErrorSheet& v = g_ErrorSheet;
    const std::string name = (v.title.empty() ? std::string("Message") : v.title) + "##ErrorSheet";
    if (BeginPanel(name.c_str(), kPanelWidth, v.takeFocus)) {
        v.takeFocus = false;
        Wrapped(v.text);
        if (Button("OK", "ErrorSheet.OK") || EnterInPanel()) v.okClicked();
    }
    ImGui::End();
}

void DrawDownloadView() {
    DownloadView& v = g_DownloadView;
    if (BeginPanel("Download##DownloadView", kPanelWidth, false)) {
        Wrapped(v.label);
        Wrapped(v.message);
        if (v.progress >= 0) {
            ImGui::ProgressBar(float(v.progress), ImVec2(-1.0f, 0.0f));
        } else {
            ImGui::ProgressBar(0.0f, ImVec2(-1.0f, 0.0f), "...");
        }
        if (Button("Exit", "DownloadView.Exit")) {
            v.pressExit();
        } else {
            ImGui::SameLine();
            if (Button("Settings", "DownloadView.Settings")) v.pressChangeSettings();
        }
    }
    ImGui::End();
}

void DrawDownloadSettings() {
    DownloadSettings& v = g_DownloadSettings;
    // Below the download panel, which stays on screen while it is open.
    if (BeginPanel("Download settings##DownloadSettings", kPanelWidth, v.takeFocus, kSettingsPanelHeight)) {
        FocusFirstField(&v.takeFocus);
        ImGui::InputText("Host address", &v.textIPAddress);
        ImGui::InputText("Port", &v.textPort, ImGuiInputTextFlags_CharsDecimal);
        if (Button("OK", "DownloadSettings.OK") || EnterInPanel()) v.pressOK();
    }
    ImGui::End();
}

void DrawFilePanel() {
    FilePanel& v = g_FilePanel;
    const std::string name = (v.title.empty() ? std::string(v.save ? "Save" : "Open") : v.title) + "##FilePanel";
    if (BeginPanel(name.c_str(), kFilePanelWidth, v.takeFocus)) {
        if (Button("Up", "FilePanel.Up")) v.goUp();
        ImGui::SameLine();
        Wrapped(v.folder);
        if (ImGui::BeginListBox("##files", ImVec2(-1.0f, kFileListHeight))) {
            // Indices, not references: choosing a folder replaces the list.
            for (size_t i = 0; i < v.entries.size(); ++i) {
                const FilePanel::Entry& e = v.entries[i];
                const std::string label = (e.folder ? "[" + e.name + "]" : e.name) + "##" + std::to_string(i);
                const bool selected = !e.folder && e.name == v.fileName;
                if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                        v.activate(i);
                    } else {
                        v.choose(i);
                    }
                    break;
                }
            }
            ImGui::EndListBox();
        }
        FocusFirstField(&v.takeFocus);
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputText("##name", &v.fileName);
        if (!v.problem.empty()) Wrapped(v.problem);
        if (Button(v.save ? "Save" : "Open", "FilePanel.OK") || (v.visible && EnterInPanel())) {
            v.pressOK();
        } else {
            ImGui::SameLine();
            if (Button("Cancel", "FilePanel.Cancel")) v.pressCancel();
        }
    }
    ImGui::End();
}

bool AnythingToDraw() { return Panels_AnyVisible() || g_FilePanel.visible; }

bool EnsureOverlay() {
    if (g_overlayReady) return true;
    SDL_Window* window = DesktopWindow_Handle();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (!window || !context) return false;
    IMGUI_CHECKVERSION();
    // Made current for the caller's scope, which gives the previous one back.
    g_panelContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(g_panelContext);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context) || !ImGui_ImplOpenGL2_Init()) {
        ImGui::DestroyContext(g_panelContext);
        g_panelContext = nullptr;
        return false;
    }
    g_overlayReady = true;
    return true;
}

// The events a panel takes while it is on screen: all keyboard and mouse input.
bool IsInputEvent(uint32_t type) {
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return true;
        default:
            return false;
    }
}

// The panels' widgets read the keys held at each frame: a key pressed and
// released before a frame is built (a quick Enter, or any key while frames
// are slow) would never be seen down. Its release waits for the next frame.
std::vector<int> g_downSinceFrame;
std::vector<SDL_Event> g_releasesAfterFrame;

bool DownSinceFrame(int scancode) {
    return std::find(g_downSinceFrame.begin(), g_downSinceFrame.end(), scancode) != g_downSinceFrame.end();
}

// After a frame was built: the releases it held back reach the widgets.
void ReleaseHeldBackKeys() {
    g_downSinceFrame.clear();
    std::vector<SDL_Event> releases;
    releases.swap(g_releasesAfterFrame);
    for (const SDL_Event& e : releases) ImGui_ImplSDL2_ProcessEvent(&e);
}

// Hands a window event to the widgets, holding back the release of a key
// pressed since the last frame.
void ProcessPanelEvent(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) g_downSinceFrame.push_back(int(event.key.keysym.scancode));
    if (event.type == SDL_KEYUP && DownSinceFrame(int(event.key.keysym.scancode))) {
        g_releasesAfterFrame.push_back(event);
        return;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
}

// Whether the panels' key state holds the key down (the SDL back end keeps
// keys by scan code).
bool HeldByPanels(SDL_Scancode key) {
    const ImGuiIO& io = ImGui::GetIO();
    const int index = int(key);
    return index >= 0 && index < int(IM_ARRAYSIZE(io.KeysDown)) && io.KeysDown[index];
}

void ClearFrame(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.18f, 0.18f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The game's last finished frame, copied before the panels go over it. A
// modal panel (the file panels) stops the game's frames until it is
// answered; its own frames draw this copy first, so the game stays in view
// behind it. The copy costs one framebuffer-to-texture copy per shown frame:
// of the whole frame, or of the box it changed when that is known.
struct KeptFrame {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};
KeptFrame g_keptFrame;

void KeepGameFrame(int width, int height, const int* changed) {
    // Only the window's frames: a modal panel shows nowhere else, and the
    // copy goes with the window's context (PanelOverlay_Shutdown).
    if (width <= 0 || height <= 0 || !DesktopWindow_Exists()) return;
    GLint activeTexture = GL_TEXTURE0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!g_keptFrame.texture) glGenTextures(1, &g_keptFrame.texture);
    glBindTexture(GL_TEXTURE_2D, g_keptFrame.texture);
    // The copy already holds the frame before, which differs from this one
    // only in the changed box: that box is all there is to copy.
    const bool kept = g_keptFrame.width == width && g_keptFrame.height == height;
    if (kept && changed) {
        if (changed[2] > 0 && changed[3] > 0)
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, changed[0], changed[1], changed[0], changed[1], changed[2],
                                changed[3]);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        glActiveTexture(GLenum(activeTexture));
        return;
    }
    if (!kept) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        g_keptFrame.width = width;
        g_keptFrame.height = height;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glActiveTexture(GLenum(activeTexture));
}

void FreeKeptFrame() {
    if (g_keptFrame.texture) glDeleteTextures(1, &g_keptFrame.texture);
    g_keptFrame = KeptFrame();
}

// The kept game frame over the whole display, behind every panel (the
// texture's rows run from the bottom, ImGui's from the top).
void DrawKeptFrameBehind() {
    if (!g_keptFrame.texture) return;
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(intptr_t(g_keptFrame.texture)),
                                             ImVec2(0.0f, 0.0f), size, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
}

// Draws the visible panels into the current frame buffer, over the kept
// game frame when `overKeptFrame`.
void DrawPanels(int drawableWidth, int drawableHeight, bool overKeptFrame) {
    PanelContextScope scope;
    if (!AnythingToDraw() || !EnsureOverlay()) return;
    GLCommandLog::NoteOutsideWork();
    // The fixed pipeline the panels draw with must not pick up what the game
    // left: textures enabled on other units, fog, or pixel-store settings that
    // would shift the font's bytes when it is uploaded.
    GLint activeTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glPushAttrib(GL_ENABLE_BIT | GL_FOG_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = units - 1; unit >= 0; --unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_MULTISAMPLE);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (overKeptFrame) DrawKeptFrameBehind();
    Panels_BuildFrame();
    ImGui::Render();
    ReleaseHeldBackKeys();
    // The panels draw with the fixed pipeline from client memory: the game's
    // program and buffers are put aside and given back afterwards.
    GLint program = 0, arrayBuffer = 0, elementBuffer = 0, framebuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glUseProgram(GLuint(program));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    glActiveTexture(GLenum(activeTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    // The blend equation and colour mask set above stay as the panels left
    // them: the game's next flush sends every state again.
    g_States.MarkAllDirty();
}

}  // namespace

void Panels_BuildFrame() {
    g_buttons.clear();
    // Each panel draws only while visible; a press may hide it or show another.
    if (g_DownloadView.visible) DrawDownloadView();
    if (g_DownloadSettings.visible) DrawDownloadSettings();
    if (g_ErrorSheet.visible) DrawErrorSheet();
    if (g_QuestionView.visible) DrawQuestionView();
    if (g_MessageView.visible) DrawMessageView();
    if (g_LoginPanel.visible) DrawLoginPanel();
    if (g_FilePanel.visible) DrawFilePanel();
}

bool Panels_ButtonRect(const char* id, float* x, float* y, float* width, float* height) {
    auto it = g_buttons.find(id ? id : "");
    if (it == g_buttons.end()) return false;
    *x = it->second.x;
    *y = it->second.y;
    *width = it->second.width;
    *height = it->second.height;
    return true;
}

bool PanelOverlay_HandleEvent(const SDL_Event& event) {
    if (!IsInputEvent(event.type)) return false;
    PanelContextScope scope;
    if (AnythingToDraw()) {
        if (!EnsureOverlay()) return false;
        ProcessPanelEvent(event);
        return true;
    }
    // Enter that answered a panel comes up after the panel closed. The panels
    // still take its release (the game never saw it go down): a key left
    // held in their state would make its next press, in the next panel, no
    // press at all.
    if (event.type == SDL_KEYUP && g_overlayReady && HeldByPanels(event.key.keysym.scancode)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        return true;
    }
    return false;
}

void PanelOverlay_Render(int drawableWidth, int drawableHeight, const int* changed) {
    KeepGameFrame(drawableWidth, drawableHeight, changed);
    DrawPanels(drawableWidth, drawableHeight, false);
}

bool PanelOverlay_Visible() { return AnythingToDraw(); }

void PanelOverlay_PresentFrame() {
    GLCommandLog::NoteOutsideWork();
    SDL_Window* window = DesktopWindow_Handle();
    if (!window || !SDL_GL_GetCurrentContext()) return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    ClearFrame(width, height);
    DrawPanels(width, height, true);
    SDL_GL_SwapWindow(window);
}

void PanelOverlay_Shutdown() {
    FreeKeptFrame();
    if (!g_overlayReady) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g_panelContext);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(g_panelContext);
    ImGui::SetCurrentContext(previous == g_panelContext ? nullptr : previous);
    g_panelContext = nullptr;
    g_overlayReady = false;
}

bool PanelOverlay_ModalTurn() {
    if (!DesktopWindow_Exists() || !EnsureOverlay()) return false;
    SDL_Event event;
    while (DesktopWindow_TakeHeldEvent(&event) || SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            // Put back for the program's own loop, which ends the run.
            SDL_PushEvent(&event);
            return false;
        }
        PanelOverlay_HandleEvent(event);
        // A button or key the game held when the panel came is let go of
        // while the panel is up: the game hears the release too, or it would
        // keep the button held and see no later press.
        if ((event.type == SDL_MOUSEBUTTONUP || event.type == SDL_KEYUP) && g_pGLView) g_pGLView->handleEvent(event);
    }
    PanelOverlay_PresentFrame();
    return true;
}

bool PanelOverlay_RunModal(bool (*done)(void* user), void* user) {
    if (!DesktopWindow_Exists() || !EnsureOverlay()) return false;
    while (!done(user)) {
        if (!PanelOverlay_ModalTurn()) return false;
        SDL_Delay(kModalSleepMilliseconds);
    }
    return true;
}
