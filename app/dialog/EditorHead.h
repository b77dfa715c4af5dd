// The head of a course editor tab: what stands on the tab bar's row at the
// window's left (the Edit tab's two list buttons, the other tabs' opening
// text). The layout and the drawing both ask it, so a text and the controls
// under it move together.
//
// Invariants: the head stays on the bar's row only when all of it stands
// clear of the bar (every line of a text narrower than the room left of the
// bar); otherwise it starts under the bar and a text wraps to the window's
// inner width. `drop` is how much lower than on the bar's row everything
// under the head then stands, extra wrapped lines included; it is 0 on the
// bar's row, so a roomy window keeps its usual places.
#pragma once

#include <string>

class CInstance;

namespace tovarin::dialog {

struct EditorHead {
    double y = 0;     // the top of the head
    double wrap = 0;  // the width a head text wraps to
    double drop = 0;  // the extra depth of everything under the head
};

// The opening text of a tab ("" for the Edit tab, whose head is its buttons);
// `word` is the account's word for a course.
std::string EditorHeadText(CInstance* self, int tab, const std::string& word);

// The head of a tab whose head is a text, in the current draw font; the
// window's rectangle is (x, y, w, h) and `mid` its title strip's height.
EditorHead TextHead(CInstance* self, CInstance* bar, double x, double y, double w, double mid, const std::string& text);
// The head of a tab whose head is a row of controls `width` wide, starting
// 5 right of the window's left edge.
EditorHead RowHead(CInstance* bar, double x, double y, double mid, double width);

}  // namespace tovarin::dialog
