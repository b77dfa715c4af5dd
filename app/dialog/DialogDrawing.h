// What the dialog window's Draw event shares between its units: the draw
// calls it makes, in room coordinates, and the page texts of the dialogs
// other than the preferences.
//
// Invariants: the event changes no variable of the window or of any
// control but for a refit when the room's size changed since the window
// last saw it; otherwise it only sets the draw state and draws. Page texts start from
// the main font, left and top alignment and alpha 1.
#pragma once

#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dialog {

// The window's rectangle and the line units of one frame.
struct DrawFrame {
    CInstance* window = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
    double line = 0;  // E
    double mid = 0;   // M
};

void Colour(CInstance* self, const ZVRValue& colour);
void HAlign(CInstance* self, int align);
void VAlign(CInstance* self, int align);
void Font(CInstance* self, const ZVRValue& font);
void DrawText(CInstance* self, double x, double y, const std::string& text);
void DrawTextWrapped(CInstance* self, double x, double y, const std::string& text, double width);
double MeasureWidth(CInstance* self, const std::string& text);
std::string Lower(CInstance* self, const std::string& text);

// The explanation a preferences page opens with ("" for a page without
// one); `course` is the window's word for a course, in lower case.
std::string PreferencesIntro(const std::string& page, const std::string& course);

// The "Version 2026.4.1" form of a version text: a point after the first
// four characters and another after the next one when more follow it.
std::string VersionText(const std::string& version);
// "Warning:\n" and a line for each row of grade ranges [minimum, maximum,
// letter] with an end inside the range of the row before it.
std::string GradingWarning(CInstance* self, const ZVRValue& rows);
// The label over the course description field; `word` is the account's
// word for a course.
std::string DescriptionLabel(const std::string& word);
// The height of a text wrapped at a width, in the current draw font.
double MeasureWrapped(CInstance* self, const std::string& text, double width);
// The catch-up note after the course's days-to-get-back-on-track counter.
std::string CatchUpNote(double days);
// The texts of About, the course editor's tabs, add calendars, add student
// and back on track, by room.
void DrawAboutTexts(const DrawFrame& f);
void DrawCourseEditorTexts(const DrawFrame& f);
void DrawOtherDialogTexts(const DrawFrame& f, double room);

}  // namespace tovarin::dialog
