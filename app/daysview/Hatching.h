// The hatch band that shades days off and hours outside school in both of
// the days view's strips: 45-degree lines 10 pixels apart, rising to the
// right, cut off at the band's top and bottom, in the current colour and
// alpha on the current target.
//
// Invariants: a band of no width (or a negative one) draws nothing; every
// line lies inside the band [xl, xl + bw] × [0, H].
#pragma once

namespace tovarin::daysview {

constexpr double kHatchGap = 10;

void HatchBand(double xl, double bw, double height);

// The hatching's alpha: five times the palette's highlight, at most opaque.
double HatchAlpha();

// Whether the user's default week has the date's weekday off.
bool DayOff(double date);

}  // namespace tovarin::daysview
