// What the events of the time picker `ob_time_picker` share: its modes, the
// pop-up's geometry in room coordinates, and the angle arithmetic that turns
// a pointer direction into an hour or a minute.
//
// Invariants: `hour` is 1 to 12, `minute` 0 to 59, `pm` false (AM) or true;
// `mode` is closed, hours or minutes; `selected` is the hand's direction in
// degrees counter-clockwise from 3 o'clock (any real, read modulo 360).
#pragma once

class CInstance;

namespace tovarin::pickers {

constexpr double kModeClosed = 0, kModeHours = 1, kModeMinutes = 2;

// The pop-up under the field: its corner, size and face centre.
struct TimeFace {
    double left = 0, top = 0, w = 0, h = 0;
    double cx = 0, cy = 0;  // face centre, room coordinates
};
TimeFace FaceOf(CInstance* self);

bool InFieldRect(CInstance* self, double mx, double my);
bool InPopupRect(const TimeFace& face, double mx, double my);
// Within the face's hit circle (radius w / 2).
bool OnFace(const TimeFace& face, double mx, double my);

// Snaps the pointer's direction from the face centre to the hand: to the
// hour marks (every 30 degrees) or, when `fine`, to the minutes (every 6).
void SnapHand(CInstance* self, const TimeFace& face, bool fine);
// Sets `hour` (hours mode) or `minute` from `selected`.
void TakeHand(CInstance* self);
// Points the hand at the current hour or minute.
void PointAtHour(CInstance* self);
void PointAtMinute(CInstance* self);

}  // namespace tovarin::pickers
