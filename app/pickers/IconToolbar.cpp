// The icon toolbar `ob_toolbar_icons`: a strip as wide as the room with
// square click targets in the days, month and year views and the
// dashboard: "Print", "Settings" and "Sync" from the left end, "About",
// "Help" and "Report bug" ending the right-hand group. A press on a square
// runs the entry its label names ("Sync" asks the service at once whether
// the shown course files changed, SyncBeat.h); Ctrl+P prints too. The strip draws its
// background and a bottom rule; in Draw End, one step above the menu bar
// (whose row the room layout gives the strip, right of the menu titles),
// the tint under the pointer and each square's picture (frame i of the
// toolbar sprite for entry i).
//
// Invariants: `menu`, `menu_name` and `menu_x` are set together and only in
// the four main rooms (elsewhere `menu` stays 0 and the strip has no
// entries); `selected` is the label of the last press no window blocked.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/WidgetSupport.h"
#include "app/sync/SyncBeat.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

// The entries: label and slot (p > 0: the p-th square from the left end;
// -p: the p-th square leftward from the right end of the group).
struct IconEntry {
    const char* label;
    double slot;
};
constexpr IconEntry kEntries[] = {{"Print", 1},       {"Settings", 2}, {"Sync", 3},
                                  {"Report bug", -1}, {"Help", -2},    {"About", -3}};
// Squares stand this far apart.
constexpr double kGap = 10;
constexpr double kKeyP = 80;
// A picture stands this far inside its square on every side.
constexpr double kPictureInset = 2;
// The strip lies over the menu bar's row (the bar sits two steps above the
// layer both share): one step more.
constexpr double kStepsAboveLayer = 3;

bool MainRoom(double room) {
    return room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard;
}

// The strip's place and size, as its fields give them.
struct Strip {
    explicit Strip(CInstance* self)
        : x(NumberField(self, "x"_held)),
          y(NumberField(self, "y"_held)),
          w(NumberField(self, "w"_held)),
          h(NumberField(self, "h"_held)) {}
    // The left edge of the square of a slot.
    double SquareLeft(double slot) const { return slot > 0 ? x + (h + kGap) * (slot - 1) : x + w - (h + kGap) * -slot; }
    double x, y, w, h;
};

int EntryCount(CInstance* self) { return Length(FieldOf(self, "menu"_held)); }

// The point lies on the square from `left` in the strip from `y`, `h`
// high: its right column and the strip's bottom row excluded and included
// respectively.
bool OnSquare(double left, double y, double h, double mx, double my) {
    return ZVNumbersLessEqual(left, mx) && ZVNumbersLess(mx, left + h) && ZVNumbersLessEqual(y, my) &&
           ZVNumbersLessEqual(my, y + h);
}

// The pointer is over entry i's square.
bool PointerOn(CInstance* self, int i) {
    const Strip strip(self);
    const double left = strip.SquareLeft(Number(Element(FieldOf(self, "menu_x"_held), i)));
    return OnSquare(left, strip.y, strip.h, MouseX(self), MouseY(self));
}

void Print(CInstance* self) { RunScript(ktl_Script_sc_print, self); }

}  // namespace

ZVRValue& ktl_Object_ob_toolbar_icons_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue layer = BuiltinVariable("layer"_held, self);
    Set(self, "depth"_held, Num(Number(Call(g_Func_layer_get_depth, {layer}, self)) - kStepsAboveLayer));
    Set(self, "menu"_held, Num(0));
    if (MainRoom(CurrentRoom(self))) {
        ZVRValue menu = Array({}), names = Array({}), slots = Array({});
        int i = 0;
        for (const IconEntry& entry : kEntries) {
            SetElement(menu, i, Num(i));
            SetElement(names, i, Text(entry.label));
            SetElement(slots, i, Num(entry.slot));
            ++i;
        }
        Set(self, "menu"_held, menu);
        Set(self, "menu_name"_held, names);
        Set(self, "menu_x"_held, slots);
    }
    Set(self, "selected"_held, Text(""));
    Set(self, "w"_held, Num(Number(BuiltinVariable("room_width"_held, self)) * 2 / 3));
    Set(self, "h"_held, Num(2 * LineHeight()));
    return result;
}

// Ctrl held (every step): P down as well prints, message window or not.
ZVRValue& ktl_Object_ob_toolbar_icons_Keyboard_17(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!Truthy(Call(g_Func_keyboard_check, {Num(kKeyP)}, self))) return result;
    const ZVRValue names = FieldOf(self, "menu_name"_held);
    for (int i = 0; i < Length(names); ++i)
        if (TextOf(Element(names, i)) == "Print") {
            Print(self);
            break;
        }
    return result;
}

// A press picks the first square under the pointer and runs its entry.
ZVRValue& ktl_Object_ob_toolbar_icons_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    Set(self, "selected"_held, Text(""));
    for (int i = 0; i < EntryCount(self); ++i)
        if (PointerOn(self, i)) {
            Set(self, "selected"_held, Element(FieldOf(self, "menu_name"_held), i));
            break;
        }
    if (!TextOf(FieldOf(self, "selected"_held)).empty()) Call(g_Func_event_user, {Num(0)}, self);
    return result;
}

// The action of `selected`. "Report bug" and "Help" only trace. "Sync",
// which had no action of its own, asks at once what the steady beat asks
// (the shown course files changed on the service?): a person who expects a
// change need not wait for the beat.
ZVRValue& ktl_Object_ob_toolbar_icons_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue selected = FieldOf(self, "selected"_held);
    RunScript(ktl_Script_sc_show_debug_message, self, {selected});
    const std::string label = TextOf(selected);
    if (label == "Print")
        Print(self);
    else if (label == "Settings")
        OpenOverlayPage(self, "Settings", kRoomPreferences, true);
    else if (label == "About")
        OpenOverlayPage(self, "About", kRoomAbout, false);
    else if (label == "Sync")
        tovarin::sync::BeatNow(FirstInstance(kObjectPersistent));
    return result;
}

// Draw: the strip's background and bottom rule. The tint and the pictures
// come in Draw End, where they lie over the menu bar's row.
ZVRValue& ktl_Object_ob_toolbar_icons_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
    const double right = x + Number(BuiltinVariable("room_width"_held, self));
    SetColour(self, Global("primary"_held));
    FillRectangle(self, x, y, right, y + h);
    SetColour(self, Num(kLightGrey));
    Line(self, x, y + h, right, y + h);
    return result;
}

// Draw End: the squares' pictures, with the tint under the pointer, over the
// menu bar's row.
ZVRValue& ktl_Object_ob_toolbar_icons_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const Strip strip(self);
    const double y = strip.y, h = strip.h;
    const bool outside = Truthy(Global("out_of_window"_held));
    // Nothing the loop draws moves the pointer, the strip, its slots or the
    // theme's colours.
    const double mx = MouseX(self), my = MouseY(self);
    const ZVRValue slots = FieldOf(self, "menu_x"_held), ink = Global("primary_inverse"_held);
    const int count = EntryCount(self);
    for (int i = 0; i < count; ++i) {
        const double left = strip.SquareLeft(Number(ElementInPlace(slots, i)));
        if (!outside && OnSquare(left, y, h, mx, my)) {
            SetColour(self, Global("accent"_held));
            SetAlpha(self, Number(Global("alpha_highlight"_held)));
            FillRectangle(self, left, y, left + h, y + h);
            SetAlpha(self, 1);
        }
        const double side = h - 2 * kPictureInset;
        // Frame i of the toolbar's sprite pictures entry i.
        DrawSpriteStretched(Num(kSpriteToolbar), i, left + kPictureInset, y + kPictureInset, side, side, ink, 1, self);
    }
    return result;
}
