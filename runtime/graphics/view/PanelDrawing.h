// Draws the visible panels (Panels.h, FilePanel.h) over the window's frame
// with Dear ImGui and turns their buttons and keys into the panels'
// operations. The runtime's frame is drawn first; the panels are added just
// before it is shown, with the device's program and buffers put aside and
// restored, so the game's drawing state is what it was.
//
// While a panel is visible it has the keyboard and mouse: the window's input
// events go to it and not to the game. A panel just shown gives its first
// field the keyboard, and Enter answers it (as its OK button) from any field.
#pragma once

union SDL_Event;

// Builds the widgets of every visible panel into the current ImGui frame
// (between ImGui::NewFrame and ImGui::Render). Button presses run the panels'
// operations at once.
void Panels_BuildFrame();

// Where the named button ("MessageView.OK", "LoginPanel.Cancel", ...) was laid
// out in the last built frame, in pixels; false when it was not drawn. The
// scripted tests click through it.
bool Panels_ButtonRect(const char* id, float* x, float* y, float* width, float* height);

// ---- The window's overlay (needs the desktop window and its GL context).
// Hands a window event to the panels; true when the panels took it.
bool PanelOverlay_HandleEvent(const SDL_Event& event);
// Called with the game's finished frame in the current frame buffer of the
// given size: keeps a copy of it, then draws the visible panels over it
// (nothing when no panel is visible). `changed` (x, y from the bottom left,
// w, h, within the frame; it may be empty), when given, is the only box in
// which the frame differs from the one passed before it.
void PanelOverlay_Render(int drawableWidth, int drawableHeight, const int* changed = nullptr);
// True when a panel is visible (PanelOverlay_Render would draw over the frame).
bool PanelOverlay_Visible();
// A frame of panels shown at once where the game draws none (the download
// states, a modal panel): the panels over the last kept game frame, or over a
// cleared background before the game has shown one.
void PanelOverlay_PresentFrame();
// Frees the overlay's GL objects and ImGui state (before the context goes).
void PanelOverlay_Shutdown();
// One turn of a panel that holds the caller until it is answered: the
// window's events go to the panels and a frame of them is shown over the
// game's last frame. False when the window is asked to close (the request is
// put back for the program's loop) or there is no window.
bool PanelOverlay_ModalTurn();
// Shows frames of panels, reading the window's events, until `done(user)`
// is true or the window is asked to close (false then, and the caller
// answers as cancelled). False at once without a window.
bool PanelOverlay_RunModal(bool (*done)(void* user), void* user);
