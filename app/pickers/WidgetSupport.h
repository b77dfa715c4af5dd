// What the curve editor, the colour picker and the two toolbars share: the
// modal test that makes them ignore input under a message window, the
// pointer in room coordinates, thin drawing calls in the current colour and
// alpha, and the hand-over to an overlay page of the dialog window.
#pragma once

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::pickers {

// Colours the widgets draw in besides the theme's (red in the lowest byte).
constexpr double kRed = 0x0000FF;
constexpr double kLightGrey = 0xC0C0C0;
constexpr double kDarkGrey = 0x404040;

// A question or a statement window is open: presses go to it alone.
bool MessageWindowOpen();

double MouseX(CInstance* self);
double MouseY(CInstance* self);
double CurrentRoom(CInstance* self);
// The height of one line of the main text (`global.event_height_max`).
double LineHeight();

// Drawing in the current colour and alpha.
void SetColour(CInstance* self, const ZVRValue& colour);
void SetAlpha(CInstance* self, double alpha);
void SetHalign(CInstance* self, double align);
void FillRectangle(CInstance* self, double x1, double y1, double x2, double y2);
void OutlineRectangle(CInstance* self, double x1, double y1, double x2, double y2);
void Line(CInstance* self, double x1, double y1, double x2, double y2);
void Circle(CInstance* self, double x, double y, double radius, bool outline);
void DrawText(CInstance* self, double x, double y, const ZVRValue& text);
// The main text font (`global.font_main`), in which the toolbars and the
// curve editor's labels measure and draw.
void UseMainFont(CInstance* self);
// string_width of the text in the current font (kept between frames while
// the text and the font stay, KeptMeasures.h).
double TextWidth(CInstance* self, const ZVRValue& text);

// Opens an overlay page of the dialog window: the controller takes the
// accent as the window's colour and the title, the courses are saved and
// the controller is asked to enter `room` after its screenshot. With
// `carryLatestCourseDate` the controller first copies the events store's
// `latest_course_date` (kept as it was when there is no store).
void OpenOverlayPage(CInstance* self, const char* title, double room, bool carryLatestCourseDate);

}  // namespace tovarin::pickers
