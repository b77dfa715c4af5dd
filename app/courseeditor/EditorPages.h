// What the course room's page build (the view tabs' user event 1) and the
// page polling (the tabs' Step) share: the pages' numbers, the objects they
// make, the button styles and the small steps both take.
//
// Invariants: every widget a page makes is created at (0, 0) on "la_10"
// (the generator's info icon on "la_11") unless its page says otherwise;
// a button's width is measured in `font_button` and the draw font is
// `font_main` again afterwards.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::courseeditor {

// The course room's pages, as `selection` numbers them.
constexpr double kPageEdit = 0, kPageGenerate = 1, kPageImport = 2, kPageShare = 3;

// The tabs' user events: build the page of `selection`, show the schedule
// type; the dialog window's layout.
constexpr double kTabsBuildPage = 1, kTabsScheduleType = 2, kWindowLayout = 3;

// The share panel's row: the student, its button, its state.
enum ShareSlot : int { kShareStudent = 0, kShareButton = 1, kShareState = 2 };
inline constexpr const char* kNotShared = "Not shared";
inline constexpr const char* kShared = "Shared";
inline constexpr const char* kSharedModified = "Shared but modified";
inline constexpr const char* kShareVersion = "sharewithstudents";

// A new instance of the object at (x, y) on the layer.
ZVRValue MakeWidget(CInstance* self, int object, const char* layer = "la_10", double x = 0, double y = 0);
// The text's width in `font_button` (the main font selected afterwards).
double ButtonTextWidth(CInstance* self, const std::string& text);
// A push button in the standard style: outlined, the text's width plus a line.
ZVRValue StandardButton(CInstance* self, const std::string& text);
void StyleAsStandard(CInstance* self, const ZVRValue& button, const std::string& text);
// A red button of the accent's saturation and value.
ZVRValue DeleteButton(CInstance* self, const std::string& text);
// The user's word for a course, as it is and in lower case.
std::string CourseWord();
std::string CourseWordLower(CInstance* self);
// Raises user event 3 of every dialog window (it lays the room out again).
void LayOutWindows(CInstance* self);
// The first dialog window, null when there is none.
CInstance* DialogWindow();
// The course file name of the open course: its `unique_id` + ".course".
std::string OpenCourseFile();

// The Share page: one row per student with its sharing state (SharePage.cpp).
void BuildSharePage(CInstance* self);
void TearDownSharePage(CInstance* self);
// The polling of the Share page's buttons: one press handled per call.
void ServeShareRows(CInstance* self);

}  // namespace tovarin::courseeditor
