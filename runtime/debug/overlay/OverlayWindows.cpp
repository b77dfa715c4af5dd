/*
 * Owns the overlay's list of tool windows and runs it each frame. OverlayWindows_Create links the
 * windows once; OverlayWindows_Frame then copies the display flags into each window's open, lets
 * the main menu toggle it and draws the open ones. OverlayWindows_EndRender writes open back into
 * the flags, so a change made by the menu or a close button lasts into the next frame. The menu
 * also sets the overlay's scale and opacity and shows the version texts.
 */
#include "runtime/debug/overlay/OverlayWindows.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugViews.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/DebugViewDraw.h"
#include "runtime/debug/overlay/FlexPanelView.h"
#include "runtime/debug/overlay/HeapGroupWindows.h"
#include "runtime/debug/overlay/MeasureWindows.h"
#include "runtime/debug/overlay/OverlayLog.h"
#include "runtime/debug/overlay/TextureView.h"

// Head of the list linked through next. The pointers below give typed access to the same window
// objects.
KTDebugWindowBase* g_pDebugWindows = nullptr;
KTLogWindow* g_pLog = nullptr;
KTDebugViewControl* g_pDebugView = nullptr;
KTFPSWindow* g_pFPS = nullptr;
KTAudioWindow* g_pAudio = nullptr;
KTMemoryView* g_pGCView = nullptr;
KTTextureGroupView* g_pTextureGroupView = nullptr;
KTTextureView* g_pTextureView = nullptr;
KTFlexPanelView* g_pFlexPanelView = nullptr;

namespace {

constexpr uint32_t kKeepBits = kPerfOverlayShown;
constexpr float kVersionOffset = 400.0f;
constexpr size_t kGameVersionTextSize = 512;
constexpr int kVersion[4] = {2024, 0, 0, 32908};
struct ScaleItem {
    const char* label;
    float value;
};
constexpr ScaleItem kScales[] = {{"x0.5", 0.5f}, {"x1", 1.0f}, {"x2", 2.0f}, {"x3", 3.0f}, {"x4", 4.0f}};
constexpr ScaleItem kAlphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1.0f}};

// The first item also stands for values below it, so a scale of 0.3 ticks "x0.5". The others need
// an exact match, so a value between two items, such as 1.5, ticks none.
bool Checked(float current, const ScaleItem& item, bool first) {
    return first ? current <= item.value : current == item.value;
}

void MainMenu() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        // The menu flips open directly. That holds because BeginRender has already run this frame;
        // done earlier, the flip would be overwritten from the flags.
        for (KTDebugWindowBase* w = g_pDebugWindows; w; w = w->next)
            ImGui::MenuItem(w->name.c_str(), nullptr, &w->open);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        for (const auto& view : Debug_Views()) ImGui::MenuItem(view->name.c_str(), nullptr, &view->shown);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        if (ImGui::BeginMenu("Scale")) {
            for (size_t i = 0; i < std::size(kScales); ++i) {
                if (ImGui::MenuItem(kScales[i].label, nullptr,
                                    Checked(GraphicsPerf::ms_frameScale, kScales[i], i == 0)))
                    GraphicsPerf::ms_frameScale = kScales[i].value;
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Alpha")) {
            for (size_t i = 0; i < std::size(kAlphas); ++i) {
                if (ImGui::MenuItem(kAlphas[i].label, nullptr,
                                    Checked(GraphicsPerf::ms_debugAlpha, kAlphas[i], i == 0)))
                    GraphicsPerf::ms_debugAlpha = kAlphas[i].value;
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    // Places the version text a fixed distance from the right edge: in a bar 1920 wide it starts
    // at 1520.
    ImGui::SameLine(ImGui::GetWindowWidth() - kVersionOffset, -1.0f);
    ImGui::Text("Kestova v%d.%d.%d.%d", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
    const std::string game = OverlayWindows_GameVersionText();
    if (!game.empty()) {
        ImGui::SameLine(0.0f, -1.0f);
        ImGui::TextUnformatted(game.c_str());
    }
    ImGui::EndMainMenuBar();
}

}  // namespace

std::string OverlayWindows_GameVersionText() {
    if (!g_pGameDisplayName) return {};
    const PerfGameInfo& info = GraphicsPerf::ms_gameInfo;
    char text[kGameVersionTextSize];
    std::snprintf(text, sizeof text, " - v%d.%d.%d.%d %s", info.versionMajor, info.versionMinor, info.versionRevision,
                  info.versionBuild, g_pGameDisplayName);
    return text;
}

// ---- Base ----

void KTDebugWindowBase::BeginRender() {
    // A window without a display bit keeps its own open from frame to frame, since there is no
    // flag to read.
    if (displayBit != 0) open = (GraphicsPerf::ms_DisplayFlags & displayBit & ~kKeepBits) != 0;
}

// Both settings apply to the next window begun, so they must come before the window's Begin. The
// collapsed state is forced from the flags each frame, which makes the flag word the authority.
void KTDebugWindowBase::PreRender() {
    ImGui::SetNextWindowCollapsed((GraphicsPerf::ms_MinimisedFlags & displayBit & ~kKeepBits) != 0, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(GraphicsPerf::ms_debugAlpha);
}

// Must be called between the window's Begin and End, as it asks about the current window. It
// carries a user's collapse into the flags; without it the next PreRender would undo the click.
void KTDebugWindowBase::UpdateWindowState() {
    const uint32_t bit = displayBit & ~kKeepBits;
    if (ImGui::IsWindowCollapsed()) {
        GraphicsPerf::ms_MinimisedFlags |= bit;
    } else {
        GraphicsPerf::ms_MinimisedFlags &= ~bit;
    }
}

void KTDebugWindowBase::EndRender() {
    if (displayBit == 0) return;
    const uint32_t bit = displayBit & ~kKeepBits;
    if (open) {
        GraphicsPerf::ms_DisplayFlags |= bit;
    } else {
        GraphicsPerf::ms_DisplayFlags &= ~bit;
    }
}

// ---- Debug views ----

KTDebugViewControl::KTDebugViewControl() : KTDebugWindowBase("DebugView", kPerfDebugViewWindow) {}

void KTDebugViewControl::Render() {
    // Views are drawn only while this host window is open, whatever their own shown setting.
    for (const auto& view : Debug_Views()) DBGView_Render(*view);
}

// ---- The list ----

void OverlayWindows_Create() {
    // A second call does nothing, so the list is never rebuilt or linked twice.
    if (g_pDebugWindows) return;
    g_pLog = new KTLogWindow();
    g_pFPS = new KTFPSWindow();
    g_pAudio = new KTAudioWindow();
    g_pDebugView = new KTDebugViewControl();
    g_pGCView = new KTMemoryView();
    g_pTextureGroupView = new KTTextureGroupView();
    g_pTextureView = new KTTextureView();
    g_pFlexPanelView = new KTFlexPanelView();
    // Menu, drawing and per-frame order.
    KTDebugWindowBase* const order[] = {g_pFPS,         g_pLog,           g_pAudio,    g_pGCView, g_pTextureGroupView,
                                        g_pTextureView, g_pFlexPanelView, g_pDebugView};
    // The last window's next stays null and ends the list. A window left out of the array would
    // get no menu entry and no frame calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i) order[i]->next = order[i + 1];
    g_pDebugWindows = order[0];
}

void OverlayWindows_Frame() {
    for (KTDebugWindowBase* w = g_pDebugWindows; w; w = w->next) w->BeginRender();
    MainMenu();
    for (KTDebugWindowBase* w = g_pDebugWindows; w; w = w->next) {
        // Tested after the menu has run, so a window just ticked there is drawn in the same frame.
        if (!w->open) continue;
        w->PreRender();
        w->Render();
        w->PostRender();
    }
}

void OverlayWindows_EndRender() {
    for (KTDebugWindowBase* w = g_pDebugWindows; w; w = w->next) w->EndRender();
}
