#include "runtime/debug/overlay/OverlayBackends.h"

#include <imgui.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/DebugViews.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/OverlayLog.h"
#include "runtime/debug/overlay/OverlayWindows.h"
#include "runtime/graphics/BatchVertices.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/window/WindowSize.h"

bool g_Imgui_Inited = false;
int g_Imgui_NewFrameCount = 0;

namespace {

constexpr const char* kPlatformName = "imgui_impl_KT";
constexpr const char* kRendererName = "imgui_impl_kt_gfx";
constexpr int kFontTextureFormat = eTextureFormat_A8R8G8B8;
constexpr int kBatchVertexFormat = 24;  // x, y, z, colour, u, v
constexpr float kStickDeadZone = 0.1f;
constexpr int kKeyCount = 256;
constexpr double kMicrosPerSecond = 1000000.0;
constexpr float kMinDeltaTime = 1.0f / 1000.0f;

// Runtime key codes.
enum : int {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyLeftSuper = 91,
    kKeyRightSuper = 92,
    kKeyLeftShift = 160,
    kKeyRightShift = 161,
    kKeyLeftCtrl = 162,
    kKeyRightCtrl = 163,
    kKeyLeftAlt = 164,
    kKeyRightAlt = 165,
};

// Runtime gamepad codes.
enum : int {
    kPadFaceDown = 32769,
    kPadFaceRight = 32770,
    kPadFaceLeft = 32771,
    kPadFaceUp = 32772,
    kPadL1 = 32773,
    kPadR1 = 32774,
    kPadL2 = 32775,
    kPadR2 = 32776,
    kPadDpadUp = 32781,
    kPadDpadDown = 32782,
    kPadDpadLeft = 32783,
    kPadDpadRight = 32784,
    kPadAxisLH = 32785,
    kPadAxisLV = 32786,
};

// The key codes the overlay hears (letters, digits, keypad, function keys,
// punctuation, navigation and modifiers); the others stay with the game.
bool OverlayKey(int code) {
    switch (code) {
        case 8:
        case 9:
        case 13:
        case 19:
        case 27:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
        case 44:
        case 45:
        case 46:
        case 91:
        case 92:
        case 106:
        case 107:
        case 109:
        case 110:
        case 111:
            return true;
        default:
            break;
    }
    return (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 96 && code <= 105) ||
           (code >= 112 && code <= 123) || (code >= 160 && code <= 165) || (code >= 186 && code <= 192) ||
           (code >= 219 && code <= 222);
}

struct RendererData {
    int fontSlot = -1;  // the texture slot of the font atlas, -1 for none
};
struct PlatformData {};

ImGuiContext* g_context = nullptr;
RendererData* g_renderer = nullptr;
PlatformData* g_platform = nullptr;
int g_fontTextureBuilds = 0;
int g_fontCount = 0;
// Font files the atlas reads again at every rebuild: kept for its lifetime.
std::deque<std::vector<uint8_t>> g_fontFiles;

// Makes the overlay's context current for a scope.
class ContextScope {
public:
    ContextScope() : m_previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(g_context); }
    ~ContextScope() { ImGui::SetCurrentContext(m_previous); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* m_previous;
};

// Basic Latin, Latin-1 and Greek and Coptic (this library's atlas offers no
// Greek table of its own).
constexpr ImWchar kGreekRanges[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};

const ImWchar* GlyphRanges(ImFontAtlas* atlas, int kind) {
    switch (kind) {
        case 0:
            return kGreekRanges;
        case 1:
            return atlas->GetGlyphRangesKorean();
        case 2:
            return atlas->GetGlyphRangesJapanese();
        case 3:
            return atlas->GetGlyphRangesChineseFull();
        case 4:
            return atlas->GetGlyphRangesChineseSimplifiedCommon();
        case 5:
            return atlas->GetGlyphRangesCyrillic();
        case 6:
            return atlas->GetGlyphRangesThai();
        case 7:
            return atlas->GetGlyphRangesVietnamese();
        default:
            return atlas->GetGlyphRangesDefault();
    }
}

Texture* SlotTexture(int slot) {
    RTexture* t = slot >= 0 ? GR_Texture_Get(slot) : nullptr;
    return t ? t->pTexture : nullptr;
}

void SetupRenderState() {
    GraphicsPerf::EndDebugDraw();
    GraphicsPerf::BeginDebugDraw();
}

// The library's copy and paste (the log's "Copy" button, Ctrl+C and Ctrl+V
// in its fields) go through the system clipboard.
void SetClipboard(void*, const char* text) {
    RValue arg{}, result{};
    arg.kind = KIND_UNDEFINED;
    result.kind = KIND_UNDEFINED;
    ZVCreateString(&arg, text ? text : "");
    F_ClipboardSetText(result, nullptr, nullptr, 1, &arg);
    FREE_RValue(&arg);
    FREE_RValue(&result);
}

std::string g_pasted;

const char* GetClipboard(void*) {
    RValue result{};
    result.kind = KIND_UNDEFINED;
    F_ClipboardGetText(result, nullptr, nullptr, 0, nullptr);
    g_pasted = KIND_OF(&result) == KIND_STRING ? RValueStringText(&result) : "";
    FREE_RValue(&result);
    return g_pasted.c_str();
}

}  // namespace

ImGuiContext* Overlay_Context() { return g_context; }

// ---- Renderer ----

void ImGui_ImplKTGFX_Init() {
    ImGuiIO& io = ImGui::GetIO();
    KESTOVA_ASSERT(io.BackendRendererUserData == nullptr);
    g_renderer = new RendererData();
    io.BackendRendererUserData = g_renderer;
    io.BackendRendererName = kRendererName;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

bool ImGui_ImplKTGFX_CreateFontsTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    const int slot = GR_Texture_Create_And_Fill(w, h, pixels, w * h * 4, kFontTextureFormat, 0);
    g_renderer->fontSlot = slot;
    io.Fonts->SetTexID(static_cast<ImTextureID>(SlotTexture(slot)));
    ++g_fontTextureBuilds;
    return slot >= 0;
}

void ImGui_ImplKTGFX_DestroyFontsTexture() {
    if (!g_renderer) return;
    // The old atlas texture is released: nothing draws with it any more.
    if (g_renderer->fontSlot >= 0) GR_Texture_Free(g_renderer->fontSlot);
    g_renderer->fontSlot = -1;
    ImGui::GetIO().Fonts->SetTexID(nullptr);
}

bool ImGui_ImplKTGFX_CreateDeviceObjects() {
    ImGui_ImplKTGFX_CreateFontsTexture();
    return true;
}

void ImGui_ImplKTGFX_DestroyDeviceObjects() { ImGui_ImplKTGFX_DestroyFontsTexture(); }

void ImGui_ImplKTGFX_NewFrame() {
    if (!g_renderer || g_renderer->fontSlot >= 0) return;
    // Without a drawing device the atlas is built all the same: the frame
    // needs its glyphs to lay out.
    if (g_GraphicsInitialised == 1) {
        ImGui_ImplKTGFX_CreateDeviceObjects();
    } else if (!ImGui::GetIO().Fonts->IsBuilt()) {
        ImGui::GetIO().Fonts->Build();
    }
}

bool ImGui_ImplKTGFX_ClipToScissor(const float clip[4], float displayX, float displayY, float scaleX, float scaleY,
                                   OverlayScissor* out) {
    const float x1 = (clip[0] - displayX) * scaleX, y1 = (clip[1] - displayY) * scaleY;
    const float x2 = (clip[2] - displayX) * scaleX, y2 = (clip[3] - displayY) * scaleY;
    if (x2 <= x1 || y2 <= y1) return false;
    out->x = int(x1);
    out->y = int(y1);
    out->w = int(x2 - x1);
    out->h = int(y2 - y1);
    return true;
}

void ImGui_ImplKTGFX_RenderDrawData(ImDrawData* data) {
    if (!data) return;
    const int fbWidth = int(data->DisplaySize.x * data->FramebufferScale.x);
    const int fbHeight = int(data->DisplaySize.y * data->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;
    const float sx = data->FramebufferScale.x, sy = data->FramebufferScale.y;
    GraphicsPerf::BeginDebugDraw();
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    SetupRenderState();
                } else {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            const float clip[4] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            OverlayScissor s;
            if (!ImGui_ImplKTGFX_ClipToScissor(clip, data->DisplayPos.x, data->DisplayPos.y, sx, sy, &s)) continue;
            const int count = int(cmd.ElemCount);
            if (count <= 0) continue;
            // Indices must stay inside the list's buffers.
            if (int(cmd.IdxOffset) + count > list->IdxBuffer.Size) continue;
            Graphics::Flush();
            Graphics::ScissorRect(s.x, s.y, s.w, s.h);
            auto* out = static_cast<TexturedVertex*>(
                Graphics::AllocVerts(PRIM_TRIANGLELIST, cmd.TextureId, kBatchVertexFormat, count));
            if (!out) continue;
            for (int e = 0; e < count; ++e) {
                const int at = int(cmd.VtxOffset) + int(list->IdxBuffer[int(cmd.IdxOffset) + e]);
                TexturedVertex& v = out[e];
                if (at < 0 || at >= list->VtxBuffer.Size) {
                    v = TexturedVertex{0, 0, 0, 0, 0, 0};
                    continue;
                }
                const ImDrawVert& src = list->VtxBuffer[at];
                v.x = src.pos.x * sx;
                v.y = src.pos.y * sy;
                v.z = 0.0f;
                v.colour = src.col;
                v.u = src.uv.x;
                v.v = src.uv.y;
            }
        }
    }
    GraphicsPerf::EndDebugDraw();
    Graphics::Flush();
    Graphics::ScissorRect(0, 0, g_DeviceWidth, g_DeviceHeight);
}

// ---- Platform ----

void ImGui_ImplKT_Init() {
    ImGuiIO& io = ImGui::GetIO();
    KESTOVA_ASSERT(io.BackendPlatformUserData == nullptr);
    g_platform = new PlatformData();
    io.BackendPlatformUserData = g_platform;
    io.BackendPlatformName = kPlatformName;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.SetClipboardTextFn = SetClipboard;
    io.GetClipboardTextFn = GetClipboard;
    // The library's named keys are the runtime's key codes.
    io.KeyMap[ImGuiKey_Tab] = kKeyTab;
    io.KeyMap[ImGuiKey_LeftArrow] = kKeyLeft;
    io.KeyMap[ImGuiKey_RightArrow] = kKeyRight;
    io.KeyMap[ImGuiKey_UpArrow] = kKeyUp;
    io.KeyMap[ImGuiKey_DownArrow] = kKeyDown;
    io.KeyMap[ImGuiKey_PageUp] = kKeyPageUp;
    io.KeyMap[ImGuiKey_PageDown] = kKeyPageDown;
    io.KeyMap[ImGuiKey_Home] = kKeyHome;
    io.KeyMap[ImGuiKey_End] = kKeyEnd;
    io.KeyMap[ImGuiKey_Insert] = kKeyInsert;
    io.KeyMap[ImGuiKey_Delete] = kKeyDelete;
    io.KeyMap[ImGuiKey_Backspace] = kKeyBackspace;
    io.KeyMap[ImGuiKey_Space] = kKeySpace;
    io.KeyMap[ImGuiKey_Enter] = kKeyEnter;
    io.KeyMap[ImGuiKey_Escape] = kKeyEscape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = kKeyEnter;
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
}

float ImGui_ImplKT_StickValue(float value) { return std::fabs(value) <= kStickDeadZone ? 0.0f : value; }

int ImGui_ImplKT_GamepadSlot() {
    const int index = GraphicsPerf::ms_debugGamepadIndex;
    if (index >= 0) {
        KTGamePad* pad = KTGamePad::Slot(index);
        return pad && pad->IsConnected() ? index : -1;
    }
    if (index != -1) return -1;
    for (int i = 0; i < KTGamePad::msGamePadCount; ++i) {
        KTGamePad* pad = KTGamePad::Slot(i);
        if (pad && pad->IsConnected()) return i;
    }
    return -1;
}

namespace {

// The packaged widget library (1.86) takes a pad as navigation inputs, which
// have nothing for Start, Back, the stick buttons (L3, R3) or the right
// stick: those controls reach nothing in the overlay, where the newer
// library's gamepad keys would receive them. Every control that has a
// navigation input drives it, the face buttons, d-pad, shoulders, triggers
// and left stick. The runtime's symbolic codes are translated for the pad's
// layout first, as every gamepad built-in does.
void FeedGamepad(ImGuiIO& io) {
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    if (!GraphicsPerf::ms_debugGamepadEnable || !GamepadSupportedM()) return;
    const int slot = ImGui_ImplKT_GamepadSlot();
    if (slot < 0) return;
    KTGamePad* pad = KTGamePad::Slot(slot);
    auto button = [&](ImGuiNavInput nav, int code) {
        if (pad->ButtonDown(TranslateGamepadButtonM(slot, code))) io.NavInputs[nav] = 1.0f;
    };
    button(ImGuiNavInput_Activate, kPadFaceDown);
    button(ImGuiNavInput_Cancel, kPadFaceRight);
    button(ImGuiNavInput_Menu, kPadFaceLeft);
    button(ImGuiNavInput_Input, kPadFaceUp);
    button(ImGuiNavInput_DpadLeft, kPadDpadLeft);
    button(ImGuiNavInput_DpadRight, kPadDpadRight);
    button(ImGuiNavInput_DpadUp, kPadDpadUp);
    button(ImGuiNavInput_DpadDown, kPadDpadDown);
    button(ImGuiNavInput_FocusPrev, kPadL1);
    button(ImGuiNavInput_FocusNext, kPadR1);
    button(ImGuiNavInput_TweakSlow, kPadL2);
    button(ImGuiNavInput_TweakFast, kPadR2);
    const float lh = ImGui_ImplKT_StickValue(pad->AxisValue(TranslateGamepadAxisM(slot, kPadAxisLH)));
    const float lv = ImGui_ImplKT_StickValue(pad->AxisValue(TranslateGamepadAxisM(slot, kPadAxisLV)));
    if (lh < 0) io.NavInputs[ImGuiNavInput_LStickLeft] = 1.0f;
    if (lh > 0) io.NavInputs[ImGuiNavInput_LStickRight] = 1.0f;
    if (lv < 0) io.NavInputs[ImGuiNavInput_LStickUp] = 1.0f;
    if (lv > 0) io.NavInputs[ImGuiNavInput_LStickDown] = 1.0f;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
}

}  // namespace

void ImGui_ImplKT_NewFrame() {
    KESTOVA_ASSERT(g_platform != nullptr);
    ImGuiIO& io = ImGui::GetIO();
    const float scale = GraphicsPerf::ms_frameScale > 0 ? GraphicsPerf::ms_frameScale : 1.0f;
    io.DisplaySize = ImVec2(float(g_DeviceWidth) / scale, float(g_DeviceHeight) / scale);
    const float delta = float(double(g_GameTimer.GetLastDelta()) / kMicrosPerSecond);
    // The library refuses a frame that took no time.
    io.DeltaTime = delta > 0 ? delta : kMinDeltaTime;
    io.MousePos = ImVec2(float(g_MousePosX[0]) / scale, float(g_MousePosY[0]) / scale);
    // The window's own state, not the step's: the step does not see what
    // the overlay takes.
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = (g_DoMouseButton & (1 << b)) != 0;
    io.MouseWheelH = IO_Wheel_X(0);
    io.MouseWheel = IO_Wheel_Y(0);
    auto held = [](int code) { return g_mac_keysDown[code] != 0; };
    for (int code = 0; code < kKeyCount; ++code) io.KeysDown[code] = OverlayKey(code) && held(code);
    io.KeyCtrl = held(kKeyControl) || held(kKeyLeftCtrl) || held(kKeyRightCtrl);
    io.KeyShift = held(kKeyShift) || held(kKeyLeftShift) || held(kKeyRightShift);
    io.KeyAlt = held(kKeyAlt) || held(kKeyLeftAlt) || held(kKeyRightAlt);
    io.KeySuper = held(kKeyLeftSuper) || held(kKeyRightSuper);
    FeedGamepad(io);
}

void ImGui_ImplKT_AddChar(int code) {
    if (!g_Imgui_Inited || code <= 0) return;
    ContextScope scope;
    ImGui::GetIO().AddInputCharacter(unsigned(code));
}

// ---- Fonts ----

void ActionFontInfo() {
    std::vector<DebugFontRequest> pending = Debug_TakeFontRequests();
    if (pending.empty()) return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Newest first, as they were queued.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        g_fontFiles.push_back(std::move(it->data));
        std::vector<uint8_t>& file = g_fontFiles.back();
        ImFontConfig config;
        config.MergeMode = true;
        config.FontDataOwnedByAtlas = false;
        if (atlas->Fonts.empty()) atlas->AddFontDefault();
        if (atlas->AddFontFromMemoryTTF(file.data(), int(file.size()), float(it->size), &config,
                                        GlyphRanges(atlas, it->range))) {
            ++g_fontCount;
        }
        atlas->Build();
        ImGui_ImplKTGFX_DestroyFontsTexture();
        if (g_GraphicsInitialised == 1) ImGui_ImplKTGFX_CreateFontsTexture();
    }
}

int Overlay_FontCount() { return g_fontCount; }
int Overlay_FontTextureBuilds() { return g_fontTextureBuilds; }

// ---- Start-up and frame ----

void ImGui_DoInit() {
    if (g_Imgui_Inited) return;
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    g_context = ImGui::CreateContext();
    ImGui::SetCurrentContext(g_context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplKT_Init();
    ImGui_ImplKTGFX_Init();
    g_Imgui_Inited = true;
    // The packaged library (1.86) is the release without docking: there is
    // no docking flag to set, and the windows float on their own. Nor is a
    // plot library packaged, so no plot context is made: the overlay's plots
    // are drawn by its own plotting (OverlayPlot.h) with the widget library's
    // draw lists.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    // A hook already installed (a host's own) is left in place.
    if (!g_pOutputFunc) g_pOutputFunc = ImGui_OutputFunc;
    OverlayWindows_Create();
    ImGui::SetCurrentContext(previous);
}

namespace {

bool OverlayShown() { return (GraphicsPerf::ms_DisplayFlags & kPerfOverlayShown) != 0; }

// Opens the overlay's frame (the caller holds the overlay's context). The
// first one builds the font atlas and its texture, a few milliseconds that a
// run which never shows the overlay does not pay.
void NewOverlayFrame() {
    ImGui_ImplKT_NewFrame();
    ImGui_ImplKTGFX_NewFrame();
    ImGui::NewFrame();
    ++g_Imgui_NewFrameCount;
}

}  // namespace

void Overlay_BeginFrame() {
    if (!g_Imgui_Inited || g_Imgui_NewFrameCount != 0) return;
    ContextScope scope;
    ActionFontInfo();
    // Hidden, nothing reads the frame: Overlay_EndFrame opens one if the step
    // shows the overlay.
    if (OverlayShown()) NewOverlayFrame();
}

void Overlay_EndFrame() {
    if (!g_Imgui_Inited) return;
    ContextScope scope;
    ImGuiIO& io = ImGui::GetIO();
    const bool shown = OverlayShown();
    // Shown during this frame's step: drawn in this frame, as when it was shown before.
    if (shown && g_Imgui_NewFrameCount == 0 && g_GraphicsInitialised == 1) NewOverlayFrame();
    if (!shown || g_Imgui_NewFrameCount == 0 || g_GraphicsInitialised != 1) {
        GraphicsPerf::ms_mouseOverOverlay = false;
        GraphicsPerf::ms_keyboardUsedByOverlay = false;
        return;
    }
    io.DisplayFramebufferScale = ImVec2(GraphicsPerf::ms_frameScale, GraphicsPerf::ms_frameScale);
    OverlayWindows_Frame();
    ImGui::Render();
    ImGui_ImplKTGFX_RenderDrawData(ImGui::GetDrawData());
    g_Imgui_NewFrameCount = 0;
    OverlayWindows_EndRender();
    GraphicsPerf::ms_mouseOverOverlay = io.WantCaptureMouse;
    GraphicsPerf::ms_keyboardUsedByOverlay = io.WantCaptureKeyboard;
}
