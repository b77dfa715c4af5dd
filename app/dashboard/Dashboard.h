// What the dashboard screen's units share: the objects, sprites and layers
// it makes and reads, its four views with their buttons, the colours of a
// selectable button, the date texts of its header, and the one place
// through which it reaches the scripts other subsystems build (each view's
// data, the filter captions, the grade write-back).
//
// Invariants: a view name is one of kViews or the empty text (a panel not
// switched yet); an instance-id variable holds kNoInstance (-4) when it
// designates nothing; the drawing font is `font_main` whenever a unit here
// returns.
#pragma once

#include <initializer_list>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Scripts.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dashboard {

constexpr double kNoColour = -1;
constexpr int kUserEventLayout = 0;
// Column of an assignment row that holds its grade (-1 none).
constexpr int kAssignmentGradeColumn = 9;

inline constexpr const char* kWidgetLayer = "la_9";
inline constexpr const char* kRefreshLayer = "la_10";

// One view: its name (the panel's `version`), the dashboard variable that
// holds its button, and the button's caption; in the buttons' order.
struct View {
    const char* name;
    const char* buttonField;
    const char* caption;
};
inline constexpr View kViews[] = {
    {"progress", "progress_button_id", "Progress"},
    {"grades", "grades_button_id", "Grades"},
    {"today", "today_button_id", "Schedule"},
    {"assignments", "assignments_button_id", "Assignments"},
};

// The assignment filters, in the order of their buttons.
inline constexpr const char* kFilters[] = {"all", "not_marked", "marked", "overdue", "needs_marking"};

// Captions each filter button of the dashboard with the number of the rows
// (the gathered assignment rows) that its filter passes: "All (n)",
// "Not marked (n)", "Marked (n)", "Overdue (n)", "Needs Marking (n)".
void CaptionFilterButtons(CInstance* dashboard, const ZVRValue& rows);
// Whether a stored planned day names a day the student planned: a day
// count above 0 (readers that pad a short row write 0 for "not planned").
// Only a planned row can be overdue.
bool IsPlannedDay(const ZVRValue& planned, double* day);
// The day-navigation buttons' versions, in their order.
inline constexpr const char* kNavigationToday = "today";
inline constexpr const char* kNavigationBackward = "backward";
inline constexpr const char* kNavigationForward = "forward";

// True when the value names a live instance.
bool Exists(const ZVRValue& instance);
// A new instance of the object at (0, 0) on the layer, made by the owner.
ZVRValue Make(CInstance* owner, int object, const char* layer);
// Destroys the instance when it lives.
void Destroy(CInstance* owner, const ZVRValue& instance);
// The dashboard screen object of the room, or null.
CInstance* Screen();

// Gives a view or filter button the selected colours (filled accent with
// primary text) or the unselected ones (accent text, no frame, no fill).
void SetSelected(const ZVRValue& button, bool selected);

// The header date of a date-time in one of three lengths: 0 "Monday,
// January 5, 2026", 1 "Mon, January 5, 2026", 2 "Mon, Jan 5, 2026".
constexpr int kDateForms = 3;
std::string HeaderDate(double datetime, int form);
// The longest of the three forms whose width in `font_button_bold` is at
// most `available` (an exact fit counts), or "" when none fits.
std::string FittingHeaderDate(double datetime, double available);
// The room-header date's left edge: right of the sidebar when the room
// shows it, and right of the sidebar's menu button.
double RoomDateLeft(double roomWidth);
// The date form the room header draws: the longest that leaves the refresh
// button its width before the view tabs ("" when none does, or without tabs);
// with `left`, also where it starts (RoomDateLeft), read once for both.
std::string RoomHeaderDate(CInstance* screen, double roomWidth, double* left = nullptr);
// Places the refresh button again when the date the header draws now is not
// the one the layout placed it after (a new day whose date takes another
// length); the screen's step calls it, so the two never overlap.
void RefreshFollowsTheDate(CInstance* screen);
// The today view's title for the shown day: "Today's Schedule",
// "Tomorrow's Schedule", "Yesterday's Schedule", else "Friday, January 9".
std::string DayTitle(CInstance* self, double shown, double today);

// Runs a script that another subsystem builds with the instance as self and
// `other` as the other instance (a view's data script runs on the panel with
// the dashboard as the other). Tests stand in for these scripts through
// SetScriptRunner (null puts the default back).
using ScriptRunner = ZVRValue (*)(rt::ScriptFn script, CInstance* self, CInstance* other,
                                  std::initializer_list<ZVRValue> args);
void SetScriptRunner(ScriptRunner runner);
ZVRValue RunWithOther(rt::ScriptFn script, CInstance* self, CInstance* other,
                      std::initializer_list<ZVRValue> args = {});

}  // namespace tovarin::dashboard
