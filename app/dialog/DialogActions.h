// What the dialog window's live and confirming events share: the clock of a
// time picker, the merge of the preferences' breaks, the checks on a calendar
// id taken from outside, and the confirming actions of each overlay room.
//
// Invariants: a picker's minutes are 0 to 1439 whenever its hour is 1 to 12
// and its minute 0 to 59; merged breaks are start, end pairs ordered by
// start; a calendar id is used in a file name only when
// AcceptableCalendarId holds, so no file name leaves the account's folder.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dialog {

inline constexpr int kEventRecolour = 2;
// The shortest school day, in minutes.
inline constexpr double kShortestSchoolDay = 15;

// A time picker's value in minutes since midnight: (hour mod 12) × 60 +
// minute + 720 when pm.
double PickerMinutes(CInstance* picker);
// Sets a picker's hour (1-12), minute and pm from minutes since midnight.
void SetPickerClock(CInstance* picker, double minutes);

// One enabled break row: its start and its length in minutes.
struct BreakRow {
    double start = 0, minutes = 0;
};
// The rows (in page order) as a flat start, end, ... list ordered by start,
// a row starting with an earlier one placed after it; only neighbours that
// overlap are merged, the third into the second first.
std::vector<double> MergeBreaks(const std::vector<BreakRow>& rows);

// A calendar id that may name a file: letters, digits, "@", ".", "_", "-"
// and "#" only, no "..", not empty and not starting with ".".
bool AcceptableCalendarId(const std::string& id);
// The id or path as it goes into an address: "#" as "%23" (a raw "#" would
// end the address there).
std::string EncodeForAddress(const std::string& text);

// The room's dialog ends: back to the view it was opened from.
void ReturnToView(CInstance* window);

// The confirming actions (OK) of the rooms.
void AddStudent(CInstance* window);
void AddCalendars(CInstance* window);
void ConfirmCourseEditor(CInstance* window);
void SavePreferences(CInstance* window);

}  // namespace tovarin::dialog
