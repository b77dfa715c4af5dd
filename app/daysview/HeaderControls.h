// The header controls the calendar views make and place alike: the "Today",
// back and forward buttons, the text toggles and the check boxes (all sized
// from `event_height_max` and the button fonts), the navigation row beside the
// sidebar's menu button, the header fit test that decides between one and two
// header rows, and the breakdown of a shown day into its local date parts.
//
// Invariants: every text is measured in the font the caller names and the
// drawing font is `font_main` again afterwards; no function here creates or
// destroys anything but the control it is asked for.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::daysview {

// Where the header controls are made; the room layout moves them at once.
inline constexpr const char* kControlLayer = "la_10";
inline constexpr const char* kStripLayer = "la_9";

// A text button ("Today", "School"): as wide as its text in `font_button`
// plus two rows, two rows high, in `accent` with `font_button_bold`.
ZVRValue MakeTextButton(CInstance* owner, double x, double y, const char* layer, const char* text);
// A square image button of two rows showing the sprite, in `accent`.
ZVRValue MakeImageButton(CInstance* owner, double x, double y, const char* layer, int sprite);
// A check box labelled in `font_button`: two rows less 10 high, as wide as
// its label plus its height plus 5.
ZVRValue MakeCheckbox(CInstance* owner, double x, double y, const char* layer, const char* text, const ZVRValue& value);

// The width of the text in the font, the drawing font left at `font_main`.
double TextWidth(const char* font, const std::string& text);

// Puts "Today" beside the sidebar's menu button (or at the view's left edge,
// whichever lies further right), back and forward touching it on its right.
void PlaceNavigationRow(const ZVRValue& today, const ZVRValue& back, const ZVRValue& forward);

// The header fit test: the header takes two rows unless the room A left
// right of the title exceeds what the controls need, N + 5. Values within the
// runtime's comparison epsilon count as equal, so equality gives two rows.
bool NeedsTwoRows(double available, double needed);

// Whether the pointer is over the open menu of a text menu bar, where a
// view's controls wait for a later step.
bool PointerOverOpenMenu();

// Whether (mx, my) is over the shown sidebar (with a band on each side) and
// below the header, where the wheel scrolls the sidebar's rows, not the view.
bool PointerOverSidebar(double mx, double my);

// A shown day (a day number) as its calendar date, the same in every zone
// (weekday 0 = Sunday).
struct DayParts {
    int year = 0, month = 1, day = 1, weekday = 0;
};
DayParts PartsOf(double date);

// Reads and writes of another instance's fields by id; a missing instance
// reads as 0 and takes no write.
double Get(const ZVRValue& instance, const char* name);
void Put(const ZVRValue& instance, const char* name, double value);
// The same through a held name (`Get(id, "w"_held)`), which the view's draws
// and steps use: no look-up of the name's slot by its text on each call.
double Get(const ZVRValue& instance, const rt::FieldName& name);
void Put(const ZVRValue& instance, const rt::FieldName& name, double value);
double GlobalNumber(const char* name);
// The first instance of the object as an id (noone when there is none).
ZVRValue FirstOf(int object);

}  // namespace tovarin::daysview
