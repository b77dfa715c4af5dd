// The dialog window `ob_window`: one instance in each overlay room frames
// that room's dialog. This header names what its units share: the overlay
// rooms it serves, the control objects it makes, the layout units read from
// the globals, and the making of a control on the controls' layer.
//
// Invariants: every control is made at (0, 0) on "la_10" and placed later by
// the layout (user event 3); the window keeps the ids of the controls other
// events need in its own variables.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dialog {

// The user events of the window.
inline constexpr int kEventBuildControls = 0, kEventShowPage = 1, kEventLayout = 3;

// The layer of the window's controls.
inline constexpr const char* kControlsLayer = "la_10";

// The layout units (globals set from the font size).
double LineHeight();    // event_height_max
double HalfLine();      // event_height_min
double ButtonHeight();  // height_mid
double CurveHeight();   // skew_h

// The room's margin a dialog keeps free: the window is never wider than the
// room less this, and its bottom edge stays half of it above the room's.
inline constexpr double kRoomMargin = 20;
// The height a dialog whose top is at `top` may take so that it ends inside
// the room (no less than a title strip and a button row).
double HeightLeftBelow(CInstance* window, double top, double wanted);

// Fits an open dialog to its room again when the room's size has changed
// since the window last saw it (the program's window was resized): the
// window takes the size it wants as far as the room holds it, is centred
// again and lays its page out anew. Nothing happens while the room keeps
// its size.
void RefitToRoom(CInstance* window);

// A new instance of the object at (0, 0) on the controls' layer.
ZVRValue MakeControl(CInstance* window, int object);
// Runs a user event of an instance (nothing for no instance).
void RunUserEvent(const ZVRValue& instance, int event);
// The width of a text in the font set for drawing.
double TextWidth(CInstance* self, const std::string& text);
// A check box's width: its text in the current font and twice its height.
void FitCheckbox(const ZVRValue& box);
// A button's width: its text in the button font and one button height.
void FitButton(const ZVRValue& button);

// The title of the preferences page the page list shows ("" for none), and
// the controls of a page, in the order the page wakes them.
std::string ShownPreferencesPage(CInstance* window);
std::vector<ZVRValue> PreferencesPageControls(CInstance* window, const std::string& page);

// The controls of the preferences' six pages (room 12).
void BuildPreferencesControls(CInstance* window);

}  // namespace tovarin::dialog
