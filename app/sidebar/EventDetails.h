// What the events of the event details panel `ob_calendar_event_details`
// share: its objects and fields, the permission rule of the built-in
// calendars, the panel's vertical bounds in each room, the time pickers'
// minutes and the re-plan rule after a time change.
//
// Invariants: the six child ids are live widgets exactly while the panel is
// open and -4 otherwise; every read of the active event is made only while it
// exists; texts are measured in `font_main`, which the drawing font is left at.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::eventdetails {

constexpr double kNothingRemembered = -4;
constexpr double kLastMinute = 1439;
constexpr double kWholeDay = 1439;  // end − start of an all-day event
constexpr int kPermissionImpactful = 5, kPermissionNeutral = 6;

// The user events the panel answers, by number.
constexpr int kEventClose = 0, kEventConnector = 1, kEventOpen = 2, kEventLayout = 3, kEventDelete = 4;

// The child widgets in the order they are destroyed.
inline constexpr const char* kChildren[] = {"title_id",    "description_id", "start_time_id",
                                            "end_time_id", "all_day_id",     "calendar_type_id"};
inline constexpr const char* kDeleteLabel = "Delete event";
inline constexpr const char* kImportLabel = "Import event";
inline constexpr const char* kChildLayer = "la_12";
inline constexpr const char* kEventLayer = "la_10";

// A student signed in to his own account: the only account the permission
// switches restrict (a teacher working in it is never restricted).
bool StudentRestricted();
bool Permitted(int which);
// Whether the user may delete an event of the calendar, or import one from
// it: impactful needs permission 5, neutral and public calendars need 6.
bool MayDeleteFrom(const ZVRValue& calendar);

// The panel's vertical bounds: the two strips in the days room, its view
// controller's rectangle elsewhere.
struct Bounds {
    double top = 0, bottom = 0;
};
Bounds VerticalBounds(CInstance* panel);

bool InDaysRoom();
bool InMonthRoom();

// A picker's time in minutes after midnight (12 AM is 0, 12 PM 720), and the
// picker set to a minute value.
double PickerMinutes(const ZVRValue& picker);
void SetPicker(const ZVRValue& picker, double minutes);

// After a time change of the event: a neutral event only re-lays the open
// view out, any other re-plans; nothing outside the two calendar rooms.
void Replan(CInstance* self, const ZVRValue& event);

// Closes the panel (its user event 0): destroys the children, resets the
// panel and saves the calendars. A close the user asked for also bans a new
// event for the click that closed it, and deletes a never-edited new event.
void ClosePanel(CInstance* panel, bool byUser);

// Runs one of the panel's user events on it.
void RunUserEvent(CInstance* panel, int event);

// Keeps value between low and high as the language's clamp does:
// min(high, max(low, value)), so when the bounds cross the upper one wins.
double Clamp(double value, double low, double high);
double TextWidth(const std::string& text);

double MouseX(CInstance* self);
double MouseY(CInstance* self);
bool Exists(const ZVRValue& instance);

}  // namespace tovarin::eventdetails
