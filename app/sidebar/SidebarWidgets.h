// What the sidebar's events share: the objects and sprites of its widgets
// and the layer they are made on. Widgets are made at (0, 0); the room
// layout and the sidebar's drawing place them.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::sidebar {

constexpr int kObjectButton = 4;
constexpr int kObjectSelector = 6;
constexpr int kObjectCheckbox = 10;
constexpr int kObjectDashboard = 21;
constexpr int kObjectViewPicker = 71;
constexpr int kSpriteSidebar = 17;   // the show/hide icon
constexpr int kSpriteSettings = 19;  // a row's settings icon
constexpr const char* kWidgetLayer = "la_10";

// A new widget of the object on the widget layer at (0, 0).
ZVRValue MakeWidget(CInstance* self, int object);

}  // namespace tovarin::sidebar
