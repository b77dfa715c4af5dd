// The overlay's tool windows: the base every window derives from, with its
// per-frame protocol against the overlay's display and minimised flag words,
// the window list, the window of script-made debug views and the log window
// (the console text and its command line).
//
// Protocol each overlay frame: BeginRender on every window (open pulled from
// the display flags); the main menu; PreRender, Render and PostRender on the
// open ones; the library renders; EndRender on every window (open pushed back
// into the display flags). Bit 30 of both flag words (the overlay shown) is
// never changed by a window. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/debug/overlay/LogCommands.h"

struct ImGuiInputTextCallbackData;

class KTDebugWindowBase {
public:
    KTDebugWindowBase(const char* name, uint32_t displayBit) : name(name), displayBit(displayBit) {}
    virtual ~KTDebugWindowBase() = default;
    KTDebugWindowBase(const KTDebugWindowBase&) = delete;
    KTDebugWindowBase& operator=(const KTDebugWindowBase&) = delete;

    virtual void BeginRender();
    virtual void PreRender();
    virtual void Render() = 0;
    virtual void PostRender() {}
    virtual void UpdateWindowState();
    virtual void EndRender();

    KTDebugWindowBase* next = nullptr;
    std::string name;
    bool open = false;
    uint32_t displayBit;
};

// Hosts the script-made views (DebugViews.h); each is a window of its own.
class KTDebugViewControl : public KTDebugWindowBase {
public:
    KTDebugViewControl();
    void Render() override;
};

class KTLogWindow : public KTDebugWindowBase {
public:
    static constexpr int kCommandBytes = 1024;

    KTLogWindow();
    void Render() override;

    // The input callback's work, by event (also what tests drive).
    void OnCompletion(ImGuiInputTextCallbackData* data);
    void OnHistory(ImGuiInputTextCallbackData* data, bool up);
    void OnAlways(ImGuiInputTextCallbackData* data);
    // Runs the command line (Enter without the completion list).
    void RunCommandLine();

    bool scrollToEnd = true;
    bool refocusInput = true;
    char commandLine[kCommandBytes] = {};
    bool scrollToHighlighted = false;
    bool completionOpen = false;
    int chosen = -1;
    int highlighted = -1;
    int lastWordLength = -1;
    std::vector<const char*> candidates;
    LogHistory history;

private:
    void CheckAndPopulateCandidates(ImGuiInputTextCallbackData* data);
    void DrawAutoComplete(float x, float y, float w, float h, bool* focused);
    static int MyCallback(ImGuiInputTextCallbackData* data);
    bool m_runPending = false;
};

// The window list (in menu order) and the two windows built here.
extern KTDebugWindowBase* g_pDebugWindows;
extern KTLogWindow* g_pLog;
extern KTDebugViewControl* g_pDebugView;
class KTFPSWindow;
class KTAudioWindow;
extern KTFPSWindow* g_pFPS;
extern KTAudioWindow* g_pAudio;
class KTMemoryView;
class KTTextureGroupView;
extern KTMemoryView* g_pGCView;
extern KTTextureGroupView* g_pTextureGroupView;
class KTTextureView;
extern KTTextureView* g_pTextureView;
class KTFlexPanelView;
extern KTFlexPanelView* g_pFlexPanelView;

// Makes the windows once (the overlay's start-up).
void OverlayWindows_Create();
// The frame's BeginRender, main menu, PreRender/Render/PostRender.
void OverlayWindows_Frame();
// The game's part of the main menu bar's version text (" - v" major, minor,
// revision, build, display name); empty before the game's header is loaded.
std::string OverlayWindows_GameVersionText();
// EndRender on every window.
void OverlayWindows_EndRender();
