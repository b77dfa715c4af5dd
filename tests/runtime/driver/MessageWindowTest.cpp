// The in-view message window: its rectangle and button layout, the click
// rule over two steps, the entry keys, the text caps, the refusal while the
// game ends, the modal calls driven by a scripted event source, and the
// high-score keys.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/driver/MessageWindow.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/support/RecordingGraphicsDevice.h"

namespace {

// What the window asked to draw.
struct PaintCall {
    enum Kind { kRectangle, kTexture, kSprite, kText };
    explicit PaintCall(Kind k) : kind(k) {}
    Kind kind;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rectangle corners, or x, y, width, height
    int red = 0, green = 0, blue = 0;
    bool outline = false;
    int id = 0, frame = 0;
    std::string text;
    int separation = 0, width = 0;
};

// Records the calls; text is 8 units wide per byte.
class RecordingPainter : public MessagePainter {
public:
    void Rectangle(float x1, float y1, float x2, float y2, int r, int g, int b, bool outline) override {
        PaintCall c(PaintCall::kRectangle);
        c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2, c.red = r, c.green = g, c.blue = b, c.outline = outline;
        calls.push_back(c);
    }
    void Texture(int texture, float x, float y, float w, float h) override {
        PaintCall c(PaintCall::kTexture);
        c.id = texture, c.x1 = x, c.y1 = y, c.x2 = w, c.y2 = h;
        calls.push_back(c);
    }
    void Sprite(int sprite, int frame, float x, float y, float w, float h) override {
        PaintCall c(PaintCall::kSprite);
        c.id = sprite, c.frame = frame, c.x1 = x, c.y1 = y, c.x2 = w, c.y2 = h;
        calls.push_back(c);
    }
    MessageSpriteInfo SpriteInfo(int) override { return sprite; }
    void Text(float x, float y, const char* text, int separation, int width) override {
        PaintCall c(PaintCall::kText);
        c.x1 = x, c.y1 = y, c.text = text, c.separation = separation, c.width = width;
        calls.push_back(c);
    }
    float TextWidth(const char* text, int, int) override { return 8.0f * static_cast<float>(std::strlen(text)); }

    std::vector<PaintCall> Of(PaintCall::Kind kind) const {
        std::vector<PaintCall> out;
        for (const PaintCall& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    std::vector<PaintCall> calls;
    MessageSpriteInfo sprite;
};

// The scripted event source of the modal tests: one action per message step;
// past the script the window is "closed", so a test that goes wrong ends.
std::vector<std::function<void()>> g_script;
size_t g_scriptStep = 0;
int g_pausedSets = 0;
bool g_paused = false;
bool g_running = true;
std::vector<std::string> g_log;

bool ScriptedPump() {
    if (g_scriptStep >= g_script.size()) return false;
    g_script[g_scriptStep++]();
    return true;
}

void CaptureLine(const char* text) { g_log.emplace_back(text); }

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_windowMessage = WindowMessage{};
        ClearPlatformKeys();
        g_DoMouseButton = g_DoMouseButtonDownEdge = 0;
        g_script.clear();
        g_scriptStep = 0;
        g_pausedSets = 0;
        g_paused = false;
        g_running = true;
        g_log.clear();
        MessageWindowHost host;
        host.gameRunning = [] { return g_running; };
        host.setPaused = [](bool paused) {
            g_paused = paused;
            if (paused) ++g_pausedSets;
        };
        host.pumpEvents = ScriptedPump;
        host.canShow = [] { return true; };
        host.sleep = [](double) {};
        MessageWindow_SetHost(host);
        m_output = g_pOutputFunc;
        g_pOutputFunc = CaptureLine;
    }
    void TearDown() override {
        g_pOutputFunc = m_output;
        MessageWindow_SetHost({});
        g_windowMessage = WindowMessage{};
        ClearPlatformKeys();
        g_DoMouseButton = g_DoMouseButtonDownEdge = 0;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : g_log)
            if (l == line) return true;
        return false;
    }
    ConsoleOutputFunc m_output = nullptr;
};

MessageInput At(float x, float y, bool held, int64_t step = 1) {
    MessageInput in;
    in.pointerX = x;
    in.pointerY = y;
    in.held = held;
    in.step = step;
    return in;
}

TEST(MessageWindowRect, DefaultsAreTheMiddleHalfAndExplicitSizesWin) {
    struct Case {
        int x, y, w, h;
        float renderW, renderH;
        MessageRect expected;
    } cases[] = {
        {0, 0, 0, 0, 640, 480, {160, 120, 320, 240}},
        // Single precision: a quarter of an odd size keeps its fraction.
        {0, 0, 0, 0, 1023, 767, {255.75f, 191.75f, 511.5f, 383.5f}},
        {10, 20, 300, 100, 640, 480, {10, 20, 300, 100}},
        // Each field falls back on its own.
        {0, 40, 0, 90, 800, 600, {200, 40, 400, 90}},
    };
    for (const Case& c : cases) {
        WindowMessage w;
        w.positionX = c.x, w.positionY = c.y, w.width = c.w, w.height = c.h;
        const MessageRect r = getMesageWindowRect(w, c.renderW, c.renderH);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST(MessageWindowButtons, LayoutOfOneTwoAndThreeButtonsAndOfTextEntry) {
    // A window at (100, 50), 401 x 300: the inner width is 341. An odd width
    // shows where the divisions are whole.
    const MessageRect rect{100, 50, 401, 300};
    struct Case {
        const char* texts[3];
        int mode;
        MessageSpriteInfo sprite;
        std::vector<MessageButtonPlace> expected;
    } cases[] = {
        // One: gap 341 / 4 = 85, width 401 - 2 x 85 = 231, centred at 200.
        {{"OK", "", ""}, kMessageModeMessage, {}, {{0, 185, 310, 231, 20}}},
        // Two: gap 341 / 3 = 113, width (401 - 339) / 2 = 31, centres 133 and 266.
        {{"Yes", "No", ""}, kMessageModeMessage, {}, {{0, 218, 310, 31, 20}, {1, 351, 310, 31, 20}}},
        // Three: gap 85, width (401 - 340) / 3 = 20, centres 100, 200, 300.
        {{"A", "B", "C"},
         kMessageModeMessage,
         {},
         {{0, 190, 310, 20, 20}, {1, 290, 310, 20, 20}, {2, 390, 310, 20, 20}}},
        // Empty texts are skipped: the first and third make a pair.
        {{"A", "", "C"}, kMessageModeMessage, {}, {{0, 218, 310, 31, 20}, {2, 351, 310, 31, 20}}},
        // Text entry: centred at three quarters of the width it would end at
        // 516, past the window's 501: it ends at the edge.
        {{"Ok", "", ""}, kMessageModeGetString, {}, {{0, 270, 310, 231, 20}}},
        // A sprite gives its own size.
        {{"Yes", "No", ""}, kMessageModeMessage, {true, 48, 24, 3}, {{0, 209, 306, 48, 24}, {1, 342, 306, 48, 24}}},
    };
    for (const Case& c : cases) {
        WindowMessage w;
        w.messageMode = c.mode;
        for (int i = 0; i < 3; ++i) w.button[i].text = c.texts[i];
        MessageButtonPlace places[kMessageButtonCount];
        const int n = MessageButtonLayout(w, rect, c.sprite, places);
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.texts[0];
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(std::string(c.texts[0]) + " button " + std::to_string(i));
            EXPECT_EQ(places[i].index, c.expected[i].index);
            EXPECT_FLOAT_EQ(places[i].x, c.expected[i].x);
            EXPECT_FLOAT_EQ(places[i].y, c.expected[i].y);
            EXPECT_FLOAT_EQ(places[i].width, c.expected[i].width);
            EXPECT_FLOAT_EQ(places[i].height, c.expected[i].height);
        }
    }
}

TEST_F(MessageWindowTest, AClickIsAReleaseOverTheButtonAfterAStepWithAButtonHeld) {
    // The default window of 640 x 480 with one button: (400, 320) is on it,
    // (10, 10) is not.
    struct Case {
        bool heldBefore;
        bool insideBefore;
        bool heldNow;
        bool insideNow;
        bool closes;
    } cases[] = {
        {true, true, false, true, true},    // pressed and released over it
        {true, false, false, true, true},   // held anywhere, released over it
        {true, true, false, false, false},  // released off it
        {false, true, false, true, false},  // nothing was held before
        {true, true, true, true, false},    // still held
    };
    for (const Case& c : cases) {
        g_windowMessage = WindowMessage{};
        g_windowMessage.bIsInMessageMode = true;
        g_windowMessage.message = "Save?";
        g_windowMessage.button[0].text = "OK";
        RecordingPainter painter;
        const float bx = c.insideBefore ? 400 : 10, nx = c.insideNow ? 400 : 10;
        EXPECT_FALSE(
            MessageWindow_Step(g_windowMessage, painter, 640, 480, At(bx, c.insideBefore ? 320 : 10, c.heldBefore)));
        g_mac_keysDownEdge['Q'] = 1;  // a key that the closing step clears
        const bool closed =
            MessageWindow_Step(g_windowMessage, painter, 640, 480, At(nx, c.insideNow ? 320 : 10, c.heldNow));
        EXPECT_EQ(closed, c.closes) << c.heldBefore << c.insideBefore << c.heldNow << c.insideNow;
        EXPECT_EQ(g_windowMessage.bIsInMessageMode, !c.closes);
        EXPECT_EQ(g_mac_keysDownEdge['Q'], c.closes ? 0 : 1);
        ClearPlatformKeys();
    }
}

TEST_F(MessageWindowTest, ButtonsShowWhetherThePointerIsOverThemAndHeld) {
    struct Case {
        bool inside, held;
        int red, green, blue;
        int frame3, frame2;  // frames of a sprite with three frames, with two
    } cases[] = {
        {false, false, 64, 64, 64, 0, 0},
        {false, true, 64, 64, 64, 0, 0},
        {true, false, 192, 192, 255, 1, 1},
        {true, true, 192, 192, 192, 2, 0},
    };
    const MessageButtonPlace place{0, 100, 200, 80, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inside) + std::to_string(c.held));
        const MessageInput in = At(c.inside ? 140 : 20, c.inside ? 210 : 20, c.held);
        MessageButton button{false, "Go"};
        RecordingPainter plain;
        messageRenderButton(button, place, plain, -1, {}, in);
        const auto rects = plain.Of(PaintCall::kRectangle);
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_EQ(rects[0].red, c.red);
        EXPECT_EQ(rects[0].green, c.green);
        EXPECT_EQ(rects[0].blue, c.blue);
        EXPECT_FALSE(rects[0].outline);
        EXPECT_TRUE(rects[1].outline);
        EXPECT_EQ(rects[1].red + rects[1].green + rects[1].blue, 0);
        EXPECT_EQ(button.bMouseWasDownOver, c.held);
        // The text is centred at the button's top: 80 / 2 - 16 / 2 = 32 in.
        const auto texts = plain.Of(PaintCall::kText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_FLOAT_EQ(texts[0].x1, 132);
        EXPECT_FLOAT_EQ(texts[0].y1, 200);
        EXPECT_EQ(texts[0].separation, 10);
        EXPECT_EQ(texts[0].width, 80);
        for (int frames : {3, 2}) {
            RecordingPainter painter;
            MessageButton b{false, "Go"};
            messageRenderButton(b, place, painter, 7, {true, 80, 20, frames}, in);
            const auto sprites = painter.Of(PaintCall::kSprite);
            ASSERT_EQ(sprites.size(), 1u);
            EXPECT_EQ(sprites[0].id, 7);
            EXPECT_EQ(sprites[0].frame, frames == 3 ? c.frame3 : c.frame2);
            EXPECT_TRUE(painter.Of(PaintCall::kRectangle).empty());
        }
    }
}

TEST_F(MessageWindowTest, EntryKeysApplyInTheirOrderOnceEachAndEnterCloses) {
    g_windowMessage.bIsInMessageMode = true;
    g_windowMessage.messageMode = kMessageModeGetString;
    g_windowMessage.button[0].text = "Ok";
    g_windowMessage.getStringText = "AB";
    // Delete first, then the letters, the digits and the space, whatever
    // order they were typed in.
    const int typed[] = {32, '7', 'Z', 46, 'C', '0'};
    for (int key : typed) g_mac_keysDownEdge[key] = 1;
    g_mac_keysDownEdge[8] = 1;  // backspace is not an entry key
    RecordingPainter painter;
    EXPECT_FALSE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(0, 0, false)));
    EXPECT_EQ(g_windowMessage.getStringText, "ACZ07 ");
    // Each edge counted once: the next step types nothing.
    EXPECT_FALSE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(0, 0, false)));
    EXPECT_EQ(g_windowMessage.getStringText, "ACZ07 ");
    // Delete on an empty text does nothing; a multi-byte character goes whole.
    g_windowMessage.getStringText = "\xC3\xA9";
    g_mac_keysDownEdge[46] = 1;
    messageUpdateGetStringChars(g_windowMessage);
    EXPECT_EQ(g_windowMessage.getStringText, "");
    g_mac_keysDownEdge[46] = 1;
    messageUpdateGetStringChars(g_windowMessage);
    EXPECT_EQ(g_windowMessage.getStringText, "");
    g_mac_keysDownEdge[13] = 1;
    EXPECT_TRUE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(0, 0, false)));
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
    EXPECT_EQ(g_mac_keysDownEdge[13], 0);
    EXPECT_EQ(g_mac_keysDownEdge[8], 0);
}

TEST_F(MessageWindowTest, EnterDoesNotCloseAMessageWithButtons) {
    g_windowMessage.bIsInMessageMode = true;
    g_windowMessage.button[1].text = "Later";
    g_mac_keysDownEdge[13] = 1;
    RecordingPainter painter;
    EXPECT_FALSE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(0, 0, false)));
    EXPECT_TRUE(g_windowMessage.bIsInMessageMode);
}

TEST_F(MessageWindowTest, AWindowWithoutButtonsClosesOnEnterOrAClickAnywhere) {
    RecordingPainter painter;
    g_windowMessage.bIsInMessageMode = true;
    g_mac_keysDownEdge[13] = 1;
    EXPECT_TRUE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(0, 0, false)));
    g_windowMessage.bIsInMessageMode = true;
    EXPECT_FALSE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(5, 5, true)));
    EXPECT_TRUE(MessageWindow_Step(g_windowMessage, painter, 640, 480, At(5, 5, false)));
    EXPECT_TRUE(painter.Of(PaintCall::kSprite).empty());
}

TEST_F(MessageWindowTest, MessageAndEntryDrawingPlacesAndCaps) {
    g_windowMessage.messageMode = kMessageModeGetString;
    g_windowMessage.message = std::string(300, 'm');
    g_windowMessage.getStringText = "HI";
    g_windowMessage.button[0].text = std::string(120, 'b');
    RecordingPainter painter;
    MessageWindow_Step(g_windowMessage, painter, 640, 480, At(0, 0, false, 3));
    // Grey background over the default rectangle.
    ASSERT_FALSE(painter.calls.empty());
    const PaintCall& back = painter.calls[0];
    EXPECT_EQ(back.kind, PaintCall::kRectangle);
    EXPECT_FLOAT_EQ(back.x1, 160);
    EXPECT_FLOAT_EQ(back.y1, 120);
    EXPECT_FLOAT_EQ(back.x2, 480);
    EXPECT_FLOAT_EQ(back.y2, 360);
    EXPECT_EQ(back.red, 128);
    const auto texts = painter.Of(PaintCall::kText);
    ASSERT_EQ(texts.size(), 3u);
    // The message: 250 bytes, wrapped to 260, centred: 130 + 190 - 1000.
    EXPECT_EQ(texts[0].text.size(), 250u);
    EXPECT_EQ(texts[0].width, 260);
    EXPECT_EQ(texts[0].separation, 20);
    EXPECT_FLOAT_EQ(texts[0].x1, 130 + 190 - 1000);
    EXPECT_FLOAT_EQ(texts[0].y1, 170);
    // The entry text in its box at (200, 230), 240 wide.
    EXPECT_EQ(texts[1].text, "HI");
    EXPECT_FLOAT_EQ(texts[1].x1, 210);
    EXPECT_FLOAT_EQ(texts[1].y1, 230);
    EXPECT_EQ(texts[1].width, 220);
    // The button's text is cut to 100 bytes.
    EXPECT_EQ(texts[2].text.size(), 100u);
    const auto rects = painter.Of(PaintCall::kRectangle);
    ASSERT_GE(rects.size(), 3u);
    EXPECT_FLOAT_EQ(rects[1].x1, 200);
    EXPECT_FLOAT_EQ(rects[1].y1, 230);
    EXPECT_FLOAT_EQ(rects[1].x2, 440);
    EXPECT_FLOAT_EQ(rects[1].y2, 250);
    EXPECT_EQ(rects[1].red, 192);
    // The caret on step 3, right after the 16-unit text, 2 below the box top.
    EXPECT_FLOAT_EQ(rects[2].x1, 226);
    EXPECT_FLOAT_EQ(rects[2].y1, 232);
    EXPECT_FLOAT_EQ(rects[2].x2, 228);
    EXPECT_FLOAT_EQ(rects[2].y2, 248);
    EXPECT_EQ(rects[2].red + rects[2].green + rects[2].blue, 0);
    // Not on steps 4 and 5.
    for (int step : {4, 5}) {
        RecordingPainter later;
        MessageWindow_Step(g_windowMessage, later, 640, 480, At(0, 0, false, step));
        for (const PaintCall& c : later.Of(PaintCall::kRectangle))
            EXPECT_FALSE(c.x2 - c.x1 == 2 && c.y2 - c.y1 == 16) << "caret on step " << step;
    }
}

TEST(MessageWindowText, CutsAtACharacterBoundary) {
    EXPECT_EQ(MessageWindow_CutText("abc", 250), "abc");
    EXPECT_EQ(MessageWindow_CutText(std::string(251, 'a'), 250), std::string(250, 'a'));
    // A two-byte character across the limit goes whole.
    EXPECT_EQ(MessageWindow_CutText(std::string(249, 'a') + "\xC3\xA9", 250), std::string(249, 'a'));
    EXPECT_EQ(MessageWindow_CutText(std::string(248, 'a') + "\xC3\xA9z", 250), std::string(248, 'a') + "\xC3\xA9");
}

TEST_F(MessageWindowTest, ABackgroundTextureIsStretchedOverTheWindow) {
    Message_SetBackground(12);
    RecordingPainter painter;
    messageRenderBackground(g_windowMessage, painter, getMesageWindowRect(g_windowMessage, 640, 480));
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_EQ(painter.calls[0].kind, PaintCall::kTexture);
    EXPECT_EQ(painter.calls[0].id, 12);
    EXPECT_FLOAT_EQ(painter.calls[0].x2, 320);
    EXPECT_FLOAT_EQ(painter.calls[0].y2, 240);
}

TEST_F(MessageWindowTest, MessagesAreRefusedWhileTheGameIsQuitting) {
    g_running = false;
    g_script.push_back([] { FAIL() << "no step may run"; });
    Message_ShowMessage("Bye now", "OK", "", "");
    EXPECT_TRUE(Logged("Messages are disabled whilst game is quitting on Mac (Bye now)\n"));
    EXPECT_EQ(g_scriptStep, 0u);
    EXPECT_EQ(g_pausedSets, 0);
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
    EXPECT_TRUE(g_windowMessage.message.empty());
}

TEST_F(MessageWindowTest, ModalGetStringReturnsTheTypedText) {
    RecordingGraphicsDevice device;
    ResetGraphicsForTest();
    g_windowMessage.button[2].text = "Stale";  // left by an earlier message
    g_script = {
        [] {
            EXPECT_TRUE(g_paused);
            EXPECT_TRUE(g_windowMessage.bIsInMessageMode);
            g_mac_keysDownEdge['H'] = 1;
        },
        [] { g_mac_keysDownEdge['I'] = 1; },
        [] {},
        [] { g_mac_keysDownEdge[13] = 1; },
        [] {},  // not reached: Enter closed the window
    };
    char answer[16];
    Message_GetString("Your name?", "X", answer, sizeof answer);
    EXPECT_STREQ(answer, "XHI");
    EXPECT_EQ(g_scriptStep, 4u);
    EXPECT_EQ(g_pausedSets, 1);
    EXPECT_FALSE(g_paused);
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
    EXPECT_EQ(g_windowMessage.message, "Your name?");
    EXPECT_EQ(g_windowMessage.button[0].text, "Ok");
    EXPECT_EQ(g_windowMessage.button[2].text, "");
    EXPECT_TRUE(Logged("Exiting message loop\n"));
}

TEST_F(MessageWindowTest, ModalGetStringCutsTheAnswerToTheDestination) {
    RecordingGraphicsDevice device;
    ResetGraphicsForTest();
    g_script = {[] { g_mac_keysDownEdge[13] = 1; }};
    char answer[4] = {'#', '#', '#', '#'};
    Message_GetString("?", "ABCDEF", answer, sizeof answer);
    EXPECT_STREQ(answer, "ABC");
}

TEST_F(MessageWindowTest, ModalMessageEndsWhenItsButtonIsClicked) {
    RecordingGraphicsDevice device;
    ResetGraphicsForTest();
    const int deviceW = g_DeviceWidth, deviceH = g_DeviceHeight;
    const int regionW = wind_regionwidth, regionH = wind_regionheight;
    // The drawable has twice the window region's pixels: the pointer is
    // mapped back to the region's units.
    wind_regionwidth = 640, wind_regionheight = 480;
    g_DeviceWidth = 1280, g_DeviceHeight = 960;
    // The second of two buttons of the default window: centred at
    // 2 x (width / 3) and 20 above the window's bottom edge.
    const MessageRect rect = getMesageWindowRect(g_windowMessage, 640, 480);
    const int x = 2 * (static_cast<int>(rect.x) + static_cast<int>(rect.width) / 3 * 2);
    const int y = 2 * (static_cast<int>(rect.y + rect.height) - 30);
    static int sx, sy;
    sx = x, sy = y;
    g_script = {
        [] {
            g_MouseX = sx;
            g_MouseY = sy;
            g_DoMouseButton = 1;
        },
        [] { g_DoMouseButton = 0; }, [] {},  // not reached: the release over the button closed the window
    };
    // A colour the game drew with is given back.
    GR_Draw_Set_Color4(10, 20, 30, 0.5f);
    const uint32_t colour = Draw_Color;
    Message_ShowMessage("Quit?", "Yes", "No", "");
    EXPECT_EQ(g_scriptStep, 2u);
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
    EXPECT_FALSE(g_paused);
    EXPECT_EQ(Draw_Color, colour);
    // The window was drawn with the runtime's drawing: its grey background.
    Graphics::Flush();
    bool grey = false;
    for (const DeviceCall* draw : device.Draws()) {
        if (draw->vertices.size() % sizeof(TexturedVertex) != 0) continue;
        const auto* v = reinterpret_cast<const TexturedVertex*>(draw->vertices.data());
        for (size_t i = 0; i < draw->vertices.size() / sizeof(TexturedVertex); ++i)
            if ((v[i].colour & 0xFFFFFF) == 0x808080 && v[i].x == rect.x) grey = true;
    }
    EXPECT_TRUE(grey);
    g_DeviceWidth = deviceW, g_DeviceHeight = deviceH;
    wind_regionwidth = regionW, wind_regionheight = regionH;
}

TEST_F(MessageWindowTest, ClosingTheWindowEndsTheLoop) {
    RecordingGraphicsDevice device;
    ResetGraphicsForTest();
    g_script = {[] {}, [] {}};  // then the source reports the window closed
    Message_ShowMessage("Wait", "OK", "", "");
    EXPECT_EQ(g_scriptStep, 2u);
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
    EXPECT_FALSE(g_paused);
}

TEST_F(MessageWindowTest, WithoutAWindowTheTextKeepsItsDefault) {
    MessageWindowHost host;
    host.gameRunning = [] { return true; };
    host.canShow = [] { return false; };
    host.pumpEvents = ScriptedPump;
    MessageWindow_SetHost(host);
    char answer[8];
    Message_GetString("Name?", "Ann", answer, sizeof answer);
    EXPECT_STREQ(answer, "Ann");
    EXPECT_EQ(g_scriptStep, 0u);
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
}

std::vector<std::string> g_blocking;

// The program's own host, without the driver's event source: no window on
// screen here, and nothing would read one's events anyway.
TEST_F(MessageWindowTest, WithNobodyToAnswerAMessageTakesTheBlockingMessage) {
    MessageWindowHost host;
    host.gameRunning = [] { return true; };
    MessageWindow_SetHost(host);
    Platform_SetMessageRecorder([](const char* text) { g_blocking.emplace_back(text); });
    g_blocking.clear();
    Message_ShowMessage("Saved", "OK", "", "");
    Platform_SetMessageRecorder(nullptr);
    ASSERT_EQ(g_blocking.size(), 1u);
    EXPECT_EQ(g_blocking[0], "Saved");
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
}

TEST_F(MessageWindowTest, HighScoreKeysTypeIntoTheKeyboardString) {
    const int length = g_IO_String_Curr;
    g_IO_String_Curr = 0;
    g_mac_IO_String[0] = 0;
    // 27 is below the range; 46 deletes (nothing yet, it comes first).
    const int typed[] = {27, 46, 'A', 'B', 127};
    for (int key : typed) g_mac_keysDownEdge[key] = 1;
    processHighScoreChars();
    EXPECT_EQ(g_IO_String_Curr, 3);
    EXPECT_EQ(g_mac_IO_String[0], uint32_t('A'));
    EXPECT_EQ(g_mac_IO_String[1], uint32_t('B'));
    EXPECT_EQ(g_mac_IO_String[2], 127u);
    EXPECT_EQ(g_mac_IO_String[3], 0u);
    EXPECT_EQ(g_mac_keysDownEdge[27], 1);
    EXPECT_EQ(g_mac_keysDownEdge['A'], 0);
    g_mac_keysDownEdge[46] = 1;
    processHighScoreChars();
    EXPECT_EQ(g_IO_String_Curr, 2);
    EXPECT_EQ(g_mac_IO_String[2], 0u);
    // 1023 characters take one more; 1024 take none.
    g_IO_String_Curr = 1023;
    g_mac_keysDownEdge['C'] = 1;
    processHighScoreChars();
    EXPECT_EQ(g_IO_String_Curr, 1024);
    EXPECT_EQ(g_mac_IO_String[1023], uint32_t('C'));
    g_mac_keysDownEdge['D'] = 1;
    processHighScoreChars();
    EXPECT_EQ(g_IO_String_Curr, 1024);
    EXPECT_EQ(g_mac_keysDownEdge['D'], 0);
    std::memset(g_mac_IO_String, 0, sizeof g_mac_IO_String);
    g_IO_String_Curr = length;
}

}  // namespace
