// The in-view message window: its state, layout, drawing, keys and clicks,
// and the modal loop of the calls that open it.
#include "runtime/driver/MessageWindow.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/GraphicsText.h"

WindowMessage g_windowMessage;

namespace {

// Insets of the message text within the window.
constexpr float kMessageInsetX = 30;
constexpr float kMessageInsetY = 50;
constexpr int kMessageSeparation = 20;
// The text-entry box: inset from the window's sides, its height, the
// entry text's inset within it, and the caret.
constexpr float kEntryBoxInsetX = 40;
constexpr float kEntryBoxHeight = 20;
constexpr float kEntryTextInsetX = 10;
constexpr int kEntrySeparation = 20;
constexpr float kCaretWidth = 2;
constexpr float kCaretHeight = 16;
constexpr float kCaretDrop = 2;
constexpr int kCaretEvery = 3;
// Buttons: the height without a sprite, the margin under them, the text's
// line separation.
constexpr int kButtonHeight = 20;
constexpr float kButtonBottomMargin = 20;
constexpr int kButtonSeparation = 10;
// Greys of the window and its controls.
constexpr int kBackgroundGrey = 128;
constexpr int kEntryGrey = 192;
constexpr int kButtonGrey = 64;
constexpr int kButtonHeldGrey = 192;
constexpr int kButtonHoverRed = 192, kButtonHoverGreen = 192, kButtonHoverBlue = 255;
// The sprite frames of a button: resting, under the pointer, pressed.
constexpr int kFrameResting = 0, kFrameHover = 1, kFramePressed = 2;
// Entry keys.
constexpr int kKeyDelete = 46;
constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
// The mouse buttons of the platform's mask.
constexpr int32_t kAllMouseButtons = 0x1F;
// The wait between message steps (the single-precision value widened).
constexpr float kMessageStepWait = 0.05f;
// The high-score hooks' keys and the longest keyboard string they append to.
constexpr int kHighScoreFirstKey = 28;
constexpr int kHighScoreLastKey = 127;
constexpr int kHighScoreLongest = 1023;

MessageWindowHost g_host;
int64_t g_messageSteps = 0;
// Whether a mouse button was held in the previous step, for a window with
// no button (the buttons keep their own).
bool g_heldLastStep = false;

std::string Text(const char* s) { return s ? s : ""; }

// The start of the character holding byte `at` (a UTF-8 lead byte or 0).
size_t CharStart(const std::string& text, size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

bool Inside(const MessageInput& input, const MessageButtonPlace& place) {
    return input.pointerX >= place.x && input.pointerX < place.x + place.width && input.pointerY >= place.y &&
           input.pointerY < place.y + place.height;
}

bool GameRunning() { return !g_host.gameRunning || g_host.gameRunning(); }

void SetPaused(bool paused) {
    if (g_host.setPaused) g_host.setPaused(paused);
}

// Without a window on screen, or with nothing to read its events, nobody
// could answer: the loop would never end.
bool CanShow() {
    if (g_host.canShow) return g_host.canShow();
    return g_host.pumpEvents && DesktopWindow_Exists() && g_pGLView && g_pGLView->bContextCreated;
}

class RuntimePainter final : public MessagePainter {
public:
    void Rectangle(float x1, float y1, float x2, float y2, int red, int green, int blue, bool outline) override {
        GR_Draw_Set_Color4(red, green, blue, 1.0f);
        ZVKTL_draw_rectangle(x1, y1, x2, y2, outline);
    }
    void Texture(int texture, float x, float y, float width, float height) override {
        GR_Texture_Draw_Stretched(texture, x, y, width, height, 0xFFFFFF, 1.0f);
    }
    void Sprite(int sprite, int frame, float x, float y, float width, float height) override {
        if (const CSprite* s = Sprite_Data(sprite))
            s->DrawStretched(static_cast<float>(frame), x, y, width, height, 0xFFFFFF, 1.0f);
    }
    MessageSpriteInfo SpriteInfo(int sprite) override {
        MessageSpriteInfo info;
        const CSprite* s = sprite >= 0 ? Sprite_Data(sprite) : nullptr;
        if (!s) return info;
        info.present = true;
        info.width = s->m_width;
        info.height = s->m_height;
        info.frames = s->m_numFrames;
        return info;
    }
    void Text(float x, float y, const char* text, int separation, int width) override {
        GR_Draw_Set_Color4(0, 0, 0, 1.0f);
        GR_Text_Draw(x, y, text, separation, width);
    }
    float TextWidth(const char* text, int separation, int width) override {
        return GR_Text_Width(text, separation, width);
    }
};

// What the window changes of the game's drawing, put back after it drew.
struct DrawingState {
    uint32_t colour = Draw_Color;
    uint32_t alpha = Draw_Alpha;
    int halign = GR_Text_Get_HAlign();
    int valign = GR_Text_Get_VAlign();
    int viewport[4] = {g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH};
    float view[16] = {};
    float projection[16] = {};
    float area[5] = {g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA};

    DrawingState() {
        Graphics::GetMatrix(MATRIX_VIEW, view);
        Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    }
    void Restore() const {
        Draw_Color = colour;
        Draw_Alpha = alpha;
        GR_Text_Set_HAlign(halign);
        GR_Text_Set_VAlign(valign);
        if (viewport[2] > 0 && viewport[3] > 0)
            GR_D3D_Set_View_Port(viewport[0], viewport[1], viewport[2], viewport[3]);
        if (area[2] > 0 && area[3] > 0) SetViewExtents(area[0], area[1], area[2], area[3], area[4]);
        g_ViewAreaX = area[0];
        g_ViewAreaY = area[1];
        g_ViewAreaW = area[2];
        g_ViewAreaH = area[3];
        g_ViewAreaA = area[4];
        Graphics::SetMatrix(MATRIX_VIEW, view);
        Graphics::SetMatrix(MATRIX_PROJECTION, projection);
    }
};

void RenderSize(float* width, float* height) {
    if (g_pGLView && g_pGLView->renderSize.width > 0 && g_pGLView->renderSize.height > 0) {
        *width = static_cast<float>(g_pGLView->renderSize.width);
        *height = static_cast<float>(g_pGLView->renderSize.height);
        return;
    }
    *width = static_cast<float>(GR_Window_Get_Region_Width());
    *height = static_cast<float>(GR_Window_Get_Region_Height());
}

void RunMessageLoop() {
    while (g_windowMessage.bIsInMessageMode) {
        if (g_host.sleep)
            g_host.sleep(static_cast<double>(kMessageStepWait));
        else
            Timing_Sleep(static_cast<int64_t>(static_cast<double>(kMessageStepWait) * 1000000.0), false);
        performMessageStep();
    }
}

void ShowMessageWithButtons(const char* message, const char* button1, const char* button2, const char* button3) {
    releaseOldMessageData();
    g_windowMessage.message = Text(message);
    g_windowMessage.button[0].text = Text(button1);
    g_windowMessage.button[1].text = Text(button2);
    g_windowMessage.button[2].text = Text(button3);
    showMessageWindow();
}

const std::string& GetStringWithDefault(const char* caption, const char* defaultText) {
    // The buttons of an earlier message would stand beside "Ok" otherwise.
    releaseOldMessageData();
    g_windowMessage.message = Text(caption);
    g_windowMessage.button[0].text = "Ok";
    g_windowMessage.getStringText = Text(defaultText);
    showGetStringWindow();
    return g_windowMessage.getStringText;
}

}  // namespace

std::string MessageWindow_CutText(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    // Never half a character: the cut moves back to the start of the one it splits.
    return text.substr(0, CharStart(text, bytes));
}

MessageRect getMesageWindowRect(const WindowMessage& window, float renderWidth, float renderHeight) {
    MessageRect r;
    r.x = window.positionX ? static_cast<float>(window.positionX) : renderWidth / 4;
    r.y = window.positionY ? static_cast<float>(window.positionY) : renderHeight / 4;
    r.width = window.width ? static_cast<float>(window.width) : renderWidth / 2;
    r.height = window.height ? static_cast<float>(window.height) : renderHeight / 2;
    return r;
}

int MessageButtonLayout(const WindowMessage& window, const MessageRect& rect, const MessageSpriteInfo& sprite,
                        MessageButtonPlace out[kMessageButtonCount]) {
    int n = 0;
    for (int i = 0; i < kMessageButtonCount; ++i)
        if (!window.button[i].text.empty()) out[n++].index = i;
    if (n == 0) return 0;
    // Whole units: the gaps and centres are integer divisions of the
    // window's width and of the message's inner (inset) width.
    const int width = static_cast<int>(rect.width);
    const int inner = static_cast<int>(rect.width - 2 * kMessageInsetX);
    const int gap = n == 1 ? inner / 4 : inner / (n + 1);
    const int buttonWidth = sprite.present ? sprite.width : (width - (n + 1) * gap) / n;
    const int buttonHeight = sprite.present ? sprite.height : kButtonHeight;
    for (int i = 0; i < n; ++i) {
        int centre;
        if (window.messageMode == kMessageModeGetString)
            centre = width * 3 / 4;
        else if (n == 1)
            centre = width / 2;
        else if (n == 2)
            centre = width / 3 * (i + 1);
        else
            centre = width / 4 * (i + 1);
        out[i].x = static_cast<float>(centre) + rect.x - static_cast<float>(buttonWidth / 2);
        // Text entry centres its one button at three quarters, where half
        // of its width does not fit: it ends at the window's edge instead
        // of standing past it.
        const float right = rect.x + rect.width;
        if (out[i].x + static_cast<float>(buttonWidth) > right)
            out[i].x = std::max(rect.x, right - static_cast<float>(buttonWidth));
        out[i].y = rect.y + rect.height - kButtonBottomMargin - static_cast<float>(buttonHeight);
        out[i].width = static_cast<float>(buttonWidth);
        out[i].height = static_cast<float>(buttonHeight);
    }
    return n;
}

void messageRenderBackground(const WindowMessage& window, MessagePainter& painter, const MessageRect& rect) {
    if (window.backgroundTexture >= 0) {
        painter.Texture(window.backgroundTexture, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    painter.Rectangle(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, kBackgroundGrey, kBackgroundGrey,
                      kBackgroundGrey, false);
}

void messageRenderMessage(const WindowMessage& window, MessagePainter& painter, const MessageRect& rect) {
    const float left = rect.x + kMessageInsetX;
    const float top = rect.y + kMessageInsetY;
    const int width = static_cast<int>(rect.width - 2 * kMessageInsetX);
    const std::string text = MessageWindow_CutText(window.message, kMessageTextBytes);
    const int textWidth = static_cast<int>(painter.TextWidth(text.c_str(), kMessageSeparation, width));
    const float x = static_cast<float>(width / 2) + left - static_cast<float>(textWidth / 2);
    painter.Text(x, top, text.c_str(), kMessageSeparation, width);
}

void messageRenderGetString(const WindowMessage& window, MessagePainter& painter, const MessageRect& rect,
                            bool showCaret) {
    const float boxX = rect.x + kEntryBoxInsetX;
    const float boxY = rect.y + rect.height / 2 - kEntryBoxHeight / 2;
    const float boxWidth = rect.width - 2 * kEntryBoxInsetX;
    painter.Rectangle(boxX, boxY, boxX + boxWidth, boxY + kEntryBoxHeight, kEntryGrey, kEntryGrey, kEntryGrey, false);
    const std::string text = MessageWindow_CutText(window.getStringText, kMessageTextBytes);
    const int wrap = static_cast<int>(boxWidth - 2 * kEntryTextInsetX);
    const float textX = boxX + kEntryTextInsetX;
    painter.Text(textX, boxY, text.c_str(), kEntrySeparation, wrap);
    if (!showCaret) return;
    const float caretX = textX + painter.TextWidth(text.c_str(), kEntrySeparation, wrap);
    const float caretY = boxY + kCaretDrop;
    painter.Rectangle(caretX, caretY, caretX + kCaretWidth, caretY + kCaretHeight, 0, 0, 0, false);
}

bool messageUpdateGetStringChars(WindowMessage& window) {
    // Each edge is taken as it is read: nothing else takes the edges while the
    // game waits in the loop, so a key left marked would type on every step.
    auto take = [](int key) {
        const bool down = g_mac_keysDownEdge[key] != 0;
        g_mac_keysDownEdge[key] = 0;
        return down;
    };
    std::string& text = window.getStringText;
    if (take(kKeyDelete) && !text.empty()) {
        // The last character, all its bytes.
        text.erase(CharStart(text, text.size() - 1));
    }
    for (int key = 'A'; key <= 'Z'; ++key)
        if (take(key)) text.push_back(static_cast<char>(key));
    for (int key = '0'; key <= '9'; ++key)
        if (take(key)) text.push_back(static_cast<char>(key));
    if (take(kKeySpace)) text.push_back(' ');
    return g_mac_keysDownEdge[kKeyEnter] != 0;
}

bool messageRenderButton(MessageButton& button, const MessageButtonPlace& place, MessagePainter& painter, int sprite,
                         const MessageSpriteInfo& spriteInfo, const MessageInput& input) {
    const bool inside = Inside(input, place);
    const bool clicked = !input.held && inside && button.bMouseWasDownOver;
    if (spriteInfo.present) {
        int frame = kFrameResting;
        if (inside) frame = input.held ? kFramePressed : kFrameHover;
        if (frame >= spriteInfo.frames) frame = kFrameResting;
        painter.Sprite(sprite, frame, place.x, place.y, place.width, place.height);
    } else {
        int red = kButtonGrey, green = kButtonGrey, blue = kButtonGrey;
        if (inside && !input.held) {
            red = kButtonHoverRed;
            green = kButtonHoverGreen;
            blue = kButtonHoverBlue;
        } else if (inside) {
            red = green = blue = kButtonHeldGrey;
        }
        const float x2 = place.x + place.width, y2 = place.y + place.height;
        painter.Rectangle(place.x, place.y, x2, y2, red, green, blue, false);
        painter.Rectangle(place.x, place.y, x2, y2, 0, 0, 0, true);
    }
    const std::string text = MessageWindow_CutText(button.text, kMessageButtonTextBytes);
    const int wrap = static_cast<int>(place.width);
    const int textWidth = static_cast<int>(painter.TextWidth(text.c_str(), kButtonSeparation, wrap));
    const float x = place.x + static_cast<float>(wrap / 2) - static_cast<float>(textWidth / 2);
    painter.Text(x, place.y, text.c_str(), kButtonSeparation, wrap);
    button.bMouseWasDownOver = input.held;
    return clicked;
}

bool messageRenderButtons(WindowMessage& window, MessagePainter& painter, const MessageRect& rect,
                          const MessageInput& input) {
    const MessageSpriteInfo sprite =
        window.buttonSprite >= 0 ? painter.SpriteInfo(window.buttonSprite) : MessageSpriteInfo{};
    MessageButtonPlace places[kMessageButtonCount];
    const int n = MessageButtonLayout(window, rect, sprite, places);
    bool clicked = false;
    for (int i = 0; i < n; ++i)
        if (messageRenderButton(window.button[places[i].index], places[i], painter, window.buttonSprite, sprite, input))
            clicked = true;
    return clicked;
}

bool MessageWindow_Step(WindowMessage& window, MessagePainter& painter, float renderWidth, float renderHeight,
                        const MessageInput& input) {
    const MessageRect rect = getMesageWindowRect(window, renderWidth, renderHeight);
    messageRenderBackground(window, painter, rect);
    messageRenderMessage(window, painter, rect);
    bool close = false;
    if (window.messageMode == kMessageModeGetString) {
        messageRenderGetString(window, painter, rect, input.step % kCaretEvery == 0);
        close = messageUpdateGetStringChars(window);
    }
    const bool anyButton = std::any_of(std::begin(window.button), std::end(window.button),
                                       [](const MessageButton& b) { return !b.text.empty(); });
    if (messageRenderButtons(window, painter, rect, input)) close = true;
    if (!anyButton) {
        // A window without a button has nothing to click: Enter, or a click
        // anywhere (released after a step with a button held), closes it, so
        // that it cannot hold the game for ever.
        if (g_mac_keysDownEdge[kKeyEnter] || (!input.held && g_heldLastStep)) close = true;
    }
    g_heldLastStep = input.held;
    if (!close) return false;
    exitMessageWindowMode();
    if (g_pGLView)
        g_pGLView->clearKeys();
    else
        ClearPlatformKeys();
    return true;
}

MessagePainter& MessageWindow_RuntimePainter() {
    static RuntimePainter painter;
    return painter;
}

void updateRenderMessageWindow() {
    if (!g_windowMessage.bIsInMessageMode) return;
    float width = 0, height = 0;
    RenderSize(&width, &height);
    MessageInput input;
    // The pointer is in drawable pixels; the window is laid out in render units.
    input.pointerX = g_DeviceWidth > 0 ? g_MouseX * width / static_cast<float>(g_DeviceWidth) : g_MouseX;
    input.pointerY = g_DeviceHeight > 0 ? g_MouseY * height / static_cast<float>(g_DeviceHeight) : g_MouseY;
    // A click pressed and released between two steps still counts as held in
    // this one: a quick tap would otherwise never be seen at 20 steps a second.
    input.held = ((g_DoMouseButton | g_DoMouseButtonDownEdge) & kAllMouseButtons) != 0;
    g_DoMouseButtonDownEdge = 0;
    input.step = g_messageSteps++;
    const DrawingState saved;
    GR_Text_Set_HAlign(0);
    GR_Text_Set_VAlign(0);
    if (g_DeviceWidth > 0 && g_DeviceHeight > 0) GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    if (width > 0 && height > 0) GR_D3D_Set_View_Area(0, 0, width, height, 0);
    MessageWindow_Step(g_windowMessage, MessageWindow_RuntimePainter(), width, height, input);
    saved.Restore();
}

void MessageWindow_SetHost(const MessageWindowHost& host) { g_host = host; }

void beginFrame() {
    if (g_pGLView) g_pGLView->beginRender(false);
    // The game waits inside the call that opened the window: its own loop
    // reads no events until the call returns, so the window's keys and
    // clicks are read here.
    if (g_host.pumpEvents && !g_host.pumpEvents()) exitMessageWindowMode();
    if (g_pGLView) g_pGLView->updateEvents();
    GR_D3D_Start_Frame();
}

void endFrame() {
    GR_D3D_Finish_Frame(true);
    if (g_pGLView)
        g_pGLView->endRender(
            {static_cast<double>(GR_Window_Get_Region_Width()), static_cast<double>(GR_Window_Get_Region_Height())},
            true, true);
}

void performMessageStep() {
    beginFrame();
    updateRenderMessageWindow();
    endFrame();
}

void releaseOldMessageData() {
    g_windowMessage.message.clear();
    g_windowMessage.getStringText.clear();
    for (MessageButton& b : g_windowMessage.button) b.text.clear();
}

void enterMessageWindowMode(int mode) {
    g_windowMessage.messageMode = mode;
    g_windowMessage.bIsInMessageMode = true;
    SetPaused(true);
}

void exitMessageWindowMode() {
    g_windowMessage.bIsInMessageMode = false;
    SetPaused(false);
}

void showMessageWindow() {
    enterMessageWindowMode(kMessageModeMessage);
    RunMessageLoop();
}

void showGetStringWindow() {
    enterMessageWindowMode(kMessageModeGetString);
    RunMessageLoop();
    dbg_csol.Output("Exiting message loop\n");
}

void Message_ShowMessage(const char* message, const char* button1, const char* button2, const char* button3) {
    if (!GameRunning()) {
        dbg_csol.Output("Messages are disabled whilst game is quitting on Mac (%s)\n", message ? message : "");
        return;
    }
    if (!CanShow()) {
        // Nobody can answer a window that is not on screen: the message takes
        // the blocking message's road instead of waiting for ever.
        ShowMessage(message);
        return;
    }
    ShowMessageWithButtons(message, button1, button2, button3);
}

void Message_GetString(const char* caption, const char* defaultText, char* destination, size_t capacity) {
    // Without a window the text stays as proposed.
    const std::string text = CanShow() ? GetStringWithDefault(caption, defaultText) : Text(defaultText);
    if (!destination || capacity == 0) return;
    // The destination's size is the caller's: the text is cut to it, never past it.
    const std::string cut = MessageWindow_CutText(text, capacity - 1);
    std::memcpy(destination, cut.c_str(), cut.size() + 1);
}

void Message_SetBackground(int texture) { g_windowMessage.backgroundTexture = texture; }

void Message_SetButtonSprite(int sprite) { g_windowMessage.buttonSprite = sprite; }

void beginFrameHighScore() { beginFrame(); }

void endFrameHighScore() { endFrame(); }

void processHighScoreChars() {
    for (int key = kHighScoreFirstKey; key <= kHighScoreLastKey; ++key) {
        if (!g_mac_keysDownEdge[key]) continue;
        g_mac_keysDownEdge[key] = 0;
        if (key == kKeyDelete) {
            if (g_IO_String_Curr > 0) g_mac_IO_String[--g_IO_String_Curr] = 0;
        } else if (g_IO_String_Curr <= kHighScoreLongest) {
            g_mac_IO_String[g_IO_String_Curr++] = static_cast<uint32_t>(key);
            g_mac_IO_String[g_IO_String_Curr] = 0;
        }
    }
}
