// The date picker's geometry and month grid, computed afresh from its
// fields by every handler (nothing of it is stored), and the day numbers
// its grid shows.
//
// Invariants: the grid is always 6 x 7 cells; cell 0 is the Sunday on or
// before the 1st of the shown month and cell i the day i later, as whole
// day numbers of local dates (so the date built-ins read each cell as its
// own day in every zone); all ranges include both ends.
#pragma once

class CInstance;

namespace tovarin::pickers {

constexpr int kGridColumns = 7;
constexpr int kGridRows = 6;
constexpr int kGridCells = kGridColumns * kGridRows;

struct DatePickerGeometry {
    double fieldX = 0, fieldY = 0, fieldW = 0, fieldH = 0;  // the date field
    double boxX = 0, boxY = 0, w = 0, h = 0;                // the dropdown (header and grid)
    double headerH = 0, arrow = 0, columnW = 0, rowH = 0;

    // Room coordinates of the parts; each test includes its edges.
    bool InField(double mx, double my) const;
    bool InDropdown(double mx, double my) const;
    bool InGrid(double mx, double my) const;
    bool InPreviousArrow(double mx, double my) const;
    bool InNextArrow(double mx, double my) const;
    bool InNoDateRow(double mx, double my) const;
    // The dropdown with the no-date row below it when it is offered.
    bool InOpenArea(double mx, double my, bool noDateRow) const;
    // Cell i's rectangle in room coordinates.
    bool InCell(int i, double mx, double my) const;
    // The cell a point of the grid picks: edges go to the last column and
    // row, so the right edge is column 6 and the bottom edge cell 41.
    int CellAt(double mx, double my) const;
};

DatePickerGeometry GeometryOf(CInstance* picker);

// The day number of the grid's first cell for a view on any date of a month.
double FirstCellOf(double viewDate);

}  // namespace tovarin::pickers
