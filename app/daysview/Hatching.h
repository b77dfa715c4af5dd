// The hatch band that shades days off and hours outside school in both of
// the days view's strips: 45-degree lines 10 pixels apart, rising to the
// right, cut off at the band's top and bottom, in the current colour and
// alpha on the current target.
//
// Invariants: a band of no width (or a negative one) draws nothing; every
// line lies inside the band [xl, xl + bw] × [0, H].
#pragma once

#include <vector>

namespace tovarin::daysview {

constexpr double kHatchGap = 10;

void HatchBand(double xl, double bw, double height);

// The hatching's alpha: five times the palette's highlight, at most opaque.
double HatchAlpha();

// Whether the user's default week has the date's weekday off.
bool DayOff(double date);

// The stretches of a day outside school as minute pairs (a, b, a, b, ...):
// before school, in each break and after school. Breaks are (start, end)
// pairs taken in order: one that begins at or before the school's start
// moves the start to its end when that is later, one that ends at or after
// the school's end moves the end to its start when that is earlier, and one
// inside the school day splits it. The first pair starts at 0, the last ends
// at 1440.
std::vector<double> OutsideSchool(double schoolStart, double schoolEnd, const std::vector<double>& breaks);

}  // namespace tovarin::daysview
