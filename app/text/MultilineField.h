// What the events of the multi-line text field `ob_text_multiline` share:
// its object and keys, its display lines (`line`, rebuilt by the word wrap),
// the line height it measures and draws with, the gates every press passes,
// and the caret position under the pointer on the wrapped lines.
//
// Invariants the events keep together: `cursor_position_2` is the caret and
// `cursor_position_1` the selection's anchor (equal: nothing selected), both
// character positions into `text`; `line` holds at least one row once the
// first Draw has run; the four request flags `cut`, `copy`, `paste` and
// `select_all` are cleared by every key press the field acts on; the field
// measures with the current font and never sets one.
#pragma once

#include <vector>

#include "app/core/AppIndices.h"
#include "app/text/TextLine.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::text {

constexpr double kKeyReturn = 13;
constexpr double kKeyUp = 38;
constexpr double kKeyDown = 40;

// One display line: its text as shown, the position of its first character
// in `text`, and its length in characters.
struct Row {
    ZVRValue text;
    double start = 0;
    double length = 0;
};

// The field's display lines; an empty list only before the first Draw.
std::vector<Row> Rows(CInstance* self);
// The lines rebuilt from `text` wrapped to `w` (links left in `line_links`).
void Rewrap(CInstance* self);
// The height of one line: "M" in the current font.
double LineHeight(CInstance* self);

// The row that holds a position: the last one whose start <= position <=
// its end, so a position at a wrap belongs to the later row; the last row
// when none does (lines not yet rebuilt for the text). -1 without rows.
int RowHolding(const std::vector<Row>& rows, double position);
// A position's column within the row that holds it.
double ColumnOf(CInstance* self, double position);

// A question or statement window is open: the field's presses and keys wait.
bool MessageWindowOpen();

// The caret position under the pointer on the display lines, kept out of
// smart-text placeholders; sets `column_ideal` to its column in its line.
double PositionOnLines(CInstance* self);

}  // namespace tovarin::text
