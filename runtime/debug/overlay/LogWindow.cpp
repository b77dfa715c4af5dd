// The log window: the console text, the command line with its history and
// name completion.
#include <imgui.h>

#include <cstring>

#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/OverlayLog.h"
#include "runtime/debug/overlay/OverlayWindows.h"

namespace {

constexpr float kWindowWidth = 500.0f;
constexpr float kWindowHeight = 400.0f;
constexpr float kInputWidthSpacings = -12.0f;
constexpr float kCompletionNarrower = 60.0f;
constexpr int kCompletionRows = 4;
constexpr int kMinCompletionWord = 2;
constexpr ImGuiInputTextFlags kInputFlags = ImGuiInputTextFlags_EnterReturnsTrue |
                                            ImGuiInputTextFlags_CallbackCompletion |
                                            ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
constexpr ImGuiWindowFlags kPopupFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoNavInputs |
                                         ImGuiWindowFlags_NoNavFocus;

void ReplaceLine(ImGuiInputTextCallbackData* data, const char* text) {
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, text);
}

}  // namespace

KTLogWindow::KTLogWindow() : KTDebugWindowBase("Log", kPerfLogWindow) {}

void KTLogWindow::CheckAndPopulateCandidates(ImGuiInputTextCallbackData* data) {
    const int start = LogCommand_WordStart(data->Buf, data->CursorPos);
    const int length = data->CursorPos - start;
    if (length < kMinCompletionWord || length == lastWordLength) return;
    lastWordLength = length;
    const std::string word(data->Buf + start, size_t(length));
    candidates = LogCommand_Candidates(word.c_str());
    if (!candidates.empty()) {
        completionOpen = true;
        highlighted = 0;
        refocusInput = true;
    }
}

void KTLogWindow::OnCompletion(ImGuiInputTextCallbackData* data) { CheckAndPopulateCandidates(data); }

void KTLogWindow::OnHistory(ImGuiInputTextCallbackData* data, bool up) {
    if (completionOpen) {
        const int count = int(candidates.size());
        if (count == 0) return;
        highlighted = up ? ((highlighted > 0 ? highlighted : count) - 1) % count : (highlighted + 1) % count;
        scrollToHighlighted = true;
        return;
    }
    if (const char* line = history.Move(up)) ReplaceLine(data, line);
}

void KTLogWindow::OnAlways(ImGuiInputTextCallbackData* data) {
    if (!completionOpen) return;
    if (chosen == -1) {
        CheckAndPopulateCandidates(data);
        return;
    }
    if (chosen >= 0 && size_t(chosen) < candidates.size()) {
        const int start = LogCommand_WordStart(data->Buf, data->CursorPos);
        data->DeleteChars(start, data->CursorPos - start);
        data->InsertChars(start, candidates[size_t(chosen)]);
    }
    completionOpen = false;
    chosen = -1;
    highlighted = -1;
}

int KTLogWindow::MyCallback(ImGuiInputTextCallbackData* data) {
    auto* self = static_cast<KTLogWindow*>(data->UserData);
    switch (data->EventFlag) {
        case ImGuiInputTextFlags_CallbackCompletion:
            self->OnCompletion(data);
            break;
        case ImGuiInputTextFlags_CallbackHistory:
            self->OnHistory(data, data->EventKey == ImGuiKey_UpArrow);
            break;
        case ImGuiInputTextFlags_CallbackAlways:
            self->OnAlways(data);
            break;
        default:
            break;
    }
    return 0;
}

void KTLogWindow::RunCommandLine() {
    scrollToEnd = true;
    if (LogCommand_RunLine(commandLine)) history.Add(commandLine);
    refocusInput = true;
    std::memset(commandLine, 0, sizeof commandLine);
    history.ResetCursor();
    completionOpen = false;
    highlighted = -1;
}

void KTLogWindow::DrawAutoComplete(float x, float y, float w, float h, bool* focused) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    ImGui::Begin("input_popup", nullptr, kPopupFlags);
    ImGui::PushAllowKeyboardFocus(false);
    for (int i = 0; i < int(candidates.size()); ++i) {
        ImGui::PushID(i);
        if (ImGui::Selectable(candidates[size_t(i)], i == highlighted)) chosen = i;
        if (i == highlighted && scrollToHighlighted) {
            ImGui::SetScrollHereY(0.5f);
            scrollToHighlighted = false;
        }
        ImGui::PopID();
    }
    *focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::PopAllowKeyboardFocus();
    ImGui::End();
    ImGui::PopStyleVar();
}

void KTLogWindow::Render() {
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth, kWindowHeight), ImGuiCond_FirstUseEver);
    const bool drawn = ImGui::Begin("console", &open);
    ImVec2 listPos(0, 0), listSize(0, 0);
    if (drawn) {
        std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::BeginChild("scrolling", ImVec2(0, -(style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing())), false);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
        ImGui::TextUnformatted(g_ImGuiTextBuff.begin(), g_ImGuiTextBuff.end());
        if (scrollToEnd) ImGui::SetScrollHereY(1.0f);
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || refocusInput) {
            ImGui::SetKeyboardFocusHere();
            refocusInput = false;
        }
        ImGui::PushItemWidth(style.ItemSpacing.x * kInputWidthSpacings);
        ImGuiInputTextFlags flags = kInputFlags;
        if (completionOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
        const bool entered = ImGui::InputText("##Console", commandLine, kCommandBytes, flags, MyCallback, this);
        ImGui::PopItemWidth();
        const ImVec2 inputMin = ImGui::GetItemRectMin(), inputMax = ImGui::GetItemRectMax();
        if (entered && completionOpen) chosen = highlighted;
        if (chosen != -1) ImGui::SetKeyboardFocusHere(-1);
        listPos = ImVec2(inputMin.x, inputMax.y);
        listSize = ImVec2((inputMax.x - inputMin.x) - kCompletionNarrower,
                          float(kCompletionRows) * ImGui::GetFrameHeightWithSpacing());
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            !ImGui::IsMouseClicked(0)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
                completionOpen = false;
                chosen = -1;
                highlighted = -1;
                std::memset(commandLine, 0, sizeof commandLine);
            }
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::SameLine();
        if (ImGui::Button("Clear")) {
            g_ImGuiTextBuff.clear();
            g_ImGuiTextBuff.Buf.clear();
        }
        ImGui::SameLine();
        const bool copy = ImGui::Button("Copy");
        if (copy) ImGui::LogToClipboard(-1);
        if (entered && !completionOpen) m_runPending = true;
    }
    UpdateWindowState();
    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    // The console's output takes the log's lock: run the line once it is free.
    if (m_runPending) {
        m_runPending = false;
        RunCommandLine();
    }
    if (drawn && completionOpen) {
        bool popupFocused = false;
        DrawAutoComplete(listPos.x, listPos.y, listSize.x, listSize.y, &popupFocused);
        if (!focused && !popupFocused) completionOpen = false;
    }
}
