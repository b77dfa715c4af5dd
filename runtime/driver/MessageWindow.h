// The in-view message window: a message (or a caption over a line of text to
// type) with up to three buttons, drawn over the game with the runtime's own
// drawing while the game waits, paused, inside the call that opened it.
//
// The call runs a loop of its own: every 0.05 s one message step reads the
// window's events, draws the window and answers its keys and clicks, until a
// button is clicked (or, for text entry, Enter is pressed). The driver takes
// a step as a message step while the message mode is on.
//
// Invariants: the message mode is on exactly while a call is inside its loop,
// and `Run_Paused` is set for that time; a key or click that closes the window
// reaches neither the next step of the window nor the game (the keys are
// cleared as the window closes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kMessageButtonCount = 3;

enum MessageWindowMode { kMessageModeMessage = 0, kMessageModeGetString = 1 };

struct MessageButton {
    // A mouse button was held in the previous message step.
    bool bMouseWasDownOver = false;
    std::string text;
};

// The delegate's message window, fields in its order. Sizes of 0 take the
// defaults (a window of half the render size in its middle).
struct WindowMessage {
    bool bIsInMessageMode = false;
    int messageMode = kMessageModeMessage;
    int positionX = 0;
    int positionY = 0;
    int width = 0;
    int height = 0;
    // The texture slot of the background tile set's image, -1 for none. The
    // tile set table lives above this layer; a slot that was freed since
    // simply draws nothing.
    int backgroundTexture = -1;
    std::string message;
    std::string getStringText;
    // The button sprite by its sprite id, -1 for none: an id stays valid
    // (as an empty slot) when the sprite is deleted, a pointer would not.
    int buttonSprite = -1;
    MessageButton button[kMessageButtonCount];
    int nButtonHit = 0;  // never set
};

extern WindowMessage g_windowMessage;

// The window's rectangle in render-size units.
struct MessageRect {
    float x = 0, y = 0, width = 0, height = 0;
};
MessageRect getMesageWindowRect(const WindowMessage& window, float renderWidth, float renderHeight);

// The button sprite as the layout sees it (present false: no sprite).
struct MessageSpriteInfo {
    bool present = false;
    int width = 0;
    int height = 0;
    int frames = 0;
};

// One drawn button: which of the three it is and where.
struct MessageButtonPlace {
    int index = 0;
    float x = 0, y = 0, width = 0, height = 0;
};
// Lays out the buttons with non-empty text, in order; returns their count.
int MessageButtonLayout(const WindowMessage& window, const MessageRect& rect, const MessageSpriteInfo& sprite,
                        MessageButtonPlace out[kMessageButtonCount]);

// The drawing the window needs; the default draws with the runtime's own
// drawing functions, tests record the calls.
class MessagePainter {
public:
    virtual ~MessagePainter() = default;
    // A rectangle from (x1, y1) to (x2, y2) in an opaque colour (red, green, blue 0-255).
    virtual void Rectangle(float x1, float y1, float x2, float y2, int red, int green, int blue, bool outline) = 0;
    // A texture slot stretched over the rectangle in white at alpha 1.
    virtual void Texture(int texture, float x, float y, float width, float height) = 0;
    // A sprite frame stretched over the rectangle in white at alpha 1.
    virtual void Sprite(int sprite, int frame, float x, float y, float width, float height) = 0;
    virtual MessageSpriteInfo SpriteInfo(int sprite) = 0;
    // Text in black, top-left at (x, y), with a line separation and wrapped to `width`.
    virtual void Text(float x, float y, const char* text, int separation, int width) = 0;
    virtual float TextWidth(const char* text, int separation, int width) = 0;
};
// The painter that draws with the runtime (the draw colour, alpha and text
// alignment the game had are put back after each window).
MessagePainter& MessageWindow_RuntimePainter();

// What one message step reads of the input, in render-size units.
struct MessageInput {
    float pointerX = 0;
    float pointerY = 0;
    // A mouse button is held (or went down) in this step.
    bool held = false;
    // Message steps counted from the first; the caret shows on every third.
    int64_t step = 0;
};
// One message step of `window` in a render area of the given size: draws it,
// takes the entry keys from the platform's key edges and answers the clicks.
// True when the window closed in this step (the message mode is then off and
// the keys are cleared).
bool MessageWindow_Step(WindowMessage& window, MessagePainter& painter, float renderWidth, float renderHeight,
                        const MessageInput& input);

// The pieces of one step, for the step above and its tests.
void messageRenderBackground(const WindowMessage& window, MessagePainter& painter, const MessageRect& rect);
void messageRenderMessage(const WindowMessage& window, MessagePainter& painter, const MessageRect& rect);
void messageRenderGetString(const WindowMessage& window, MessagePainter& painter, const MessageRect& rect,
                            bool showCaret);
// The entry keys, in order: 46 removes the last character, 65-90 append their
// letter, 48-57 their digit, 32 a space; true when Enter (13) went down.
bool messageUpdateGetStringChars(WindowMessage& window);
// Draws the buttons and answers their clicks; true when one was clicked.
bool messageRenderButtons(WindowMessage& window, MessagePainter& painter, const MessageRect& rect,
                          const MessageInput& input);
// One button: true when it was clicked (released over it, held in the previous step).
bool messageRenderButton(MessageButton& button, const MessageButtonPlace& place, MessagePainter& painter, int sprite,
                         const MessageSpriteInfo& spriteInfo, const MessageInput& input);

// The step on the global window with the view's render size, the pointer
// and the button mask of the platform, drawn by the runtime painter.
void updateRenderMessageWindow();

// Texts are cut to at most this many bytes before they are drawn, at a
// character boundary.
inline constexpr size_t kMessageTextBytes = 250;
inline constexpr size_t kMessageButtonTextBytes = 100;
std::string MessageWindow_CutText(const std::string& text, size_t bytes);

// What the window asks of the program above the platform.
struct MessageWindowHost {
    // The game is running (`Run_Running`); null: it is.
    bool (*gameRunning)() = nullptr;
    // Sets or clears `Run_Paused`.
    void (*setPaused)(bool paused) = nullptr;
    // Reads the window's pending events for one message step; false once the
    // window was closed or the program is to end (the loop then stops).
    bool (*pumpEvents)() = nullptr;
    // Someone can answer the window; null: there is a window whose view has
    // a context, and events are pumped.
    bool (*canShow)() = nullptr;
    // Waits between message steps; null: the thread sleeps.
    void (*sleep)(double seconds) = nullptr;
};
void MessageWindow_SetHost(const MessageWindowHost& host);

// The delegate's frame operations around a message step.
void beginFrame();
void endFrame();
void performMessageStep();

void releaseOldMessageData();
void enterMessageWindowMode(int mode);
void exitMessageWindowMode();
void showMessageWindow();
void showGetStringWindow();

// The plain entries. Message_ShowMessage refuses while the game is ending
// (with a line in the log); Message_GetString copies the typed text into
// `destination`, cut to `capacity` bytes with its terminating zero.
void Message_ShowMessage(const char* message, const char* button1, const char* button2, const char* button3);
void Message_GetString(const char* caption, const char* defaultText, char* destination, size_t capacity);
void Message_SetBackground(int texture);
void Message_SetButtonSprite(int sprite);

// The high-score entry hooks: the frame operations, and the typed keys into
// the keyboard string.
void beginFrameHighScore();
void endFrameHighScore();
void processHighScoreChars();
