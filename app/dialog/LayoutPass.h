// What the dialog window's layout pass (user event 3) shares between its
// rooms: the window's rectangle and the two line units read once per run,
// the placing of a control by its id, and text measures taken in the main
// font.
//
// Invariants: a write to a control that does not exist does nothing; a
// measure always uses `font_main`, whatever font was set before the pass
// (the pass restores that font when it ends), so a control never moves
// between runs because another draw event left a different font set.
#pragma once

#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dialog {

// The window's rectangle and the line units of one run.
struct LayoutFrame {
    CInstance* window = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
    double line = 0;                            // E: event_height_max
    double mid = 0;                             // M: height_mid (title strip and button height)
    double Top() const { return y + mid + 5; }  // the page area, 5 below the title strip
};

// The control whose id the field of the owner holds, or null.
CInstance* ControlOf(CInstance* owner, const char* field);
double Get(CInstance* control, const char* field);
void Put(CInstance* control, const char* field, double value);
void PutXY(CInstance* control, double x, double y);
// A list's scroll bar set against its right edge with its top and height
// (its width is the bar's own); the bar is returned, null when there is none.
CInstance* PlaceScrollbar(CInstance* list);
// Runs a user event of the instance (nothing for null).
void UserEvent(CInstance* instance, int event);
// The width of a text, and the height of a text wrapped at a width, in the
// current draw font (the pass sets the main font before it measures).
double Width(CInstance* self, const std::string& text);
double WrappedHeight(CInstance* self, const std::string& text, double width);

// The width the preferences' page texts wrap at: the page area right of
// the page list, less the page's scroll bar while the page scrolls.
double PreferencesTextWidth(CInstance* window);
// The room a scroll bar takes at a page's right edge (0 for none).
double ScrollbarMargin(CInstance* bar);

// The room branches of the pass.
void LayOutPreferences(const LayoutFrame& f);
void LayOutCourseEditor(const LayoutFrame& f);

}  // namespace tovarin::dialog
