// The days view header's texts: the title forms of the shown day or week,
// longest first, and the hour labels of the day view's axis.
#pragma once

#include <string>
#include <vector>

namespace tovarin::daysview {

// The title forms, longest first, for `days` days from the first shown day
// (a local day number): for one day "Thursday, September 10, 2026" down to
// "Thu, Sep 10"; for a week "April 27 - May 3, 2026" down to "Apr 27 - May 3".
// Only the first month of a week is ever abbreviated, and only the last day's
// year is shown. Month and weekday names come from the globals `month`,
// `month_3`, `weekday` and `weekday_3`.
std::vector<std::string> TitleForms(int days, double firstDay);

// One label of the day view's hour axis: its hour, its x from the axis'
// left edge, and how it is aligned there (the first hour of the range
// left-aligned, the last right-aligned, the others centred).
enum class AxisAlign { Left, Centre, Right };
struct AxisLabel {
    int hour = 0;
    double x = 0;
    AxisAlign align = AxisAlign::Centre;
    bool operator==(const AxisLabel&) const = default;
};

// The labels of an axis `width` wide from `startMinutes` to `endMinutes`,
// given the width of "12PM": every hour while an hour is wider than the label
// and 4 pixels, else every second or third hour, leaving out the labels next
// to the ends where they would crowd them. A range that does not end after it
// starts shows the whole day.
std::vector<AxisLabel> HourAxis(double startMinutes, double endMinutes, double width, double labelWidth);

// The week view's column heads: for each shown day its weekday name (from
// the global `weekday`) and its day of the month, as the days come.
struct ColumnHead {
    std::string weekday, day;
    bool operator==(const ColumnHead&) const = default;
};
std::vector<ColumnHead> ColumnHeads(int days, double firstDay);

// The label of a whole hour of the axis (0 to 24): "12AM", "9AM", "12PM", "3PM".
std::string HourLabel(int hour);

}  // namespace tovarin::daysview
