// What the widgets share with the gesture dispatcher `ob_gestures`: the
// objects it knows by index, the user events it sends, the states of its
// `event` field, and its instance, whose press position and state a widget
// reads while it handles one of those events.
#pragma once

class CInstance;

namespace tovarin::ui {

// The user events of a gesture.
constexpr int kUserClick = 11;
constexpr int kUserDoubleClick = 12;
constexpr int kUserDragStart = 13;
constexpr int kUserDragMove = 14;
constexpr int kUserDrop = 15;

// The states of `event`.
constexpr double kStatePressed = -1;  // also idle: no click completed since the press
constexpr double kStateClicked = 0;
constexpr double kStateDoubleClicked = 1;
constexpr double kStateDragStarted = 2;
constexpr double kStateDragging = 3;

// The dispatcher as its fields are read through the object's name: its
// first instance, or the runtime's error when the room holds none.
CInstance* Gestures();

}  // namespace tovarin::ui
