// The text toolbar `ob_toolbar_text`: a menu bar as wide as the room with a
// row of titles; a press on a title opens its drop-down list under it, a
// press on an entry runs the entry its label names (switch users, forget
// the account, back it up or import one, the preferences and about pages,
// find and replace). While a list is open the pointer carries it to the
// title it rests on; any other press closes it one step later, so every
// other handler of that press still sees it open. The entries that ask for
// a file close the list and run one step later, once a frame without the
// list was drawn (the panel shows over the last frame). It draws in Draw End,
// over everything the room drew.
//
// Invariants: `menu` is 0 or an array of menus (element 0 the title, then
// the entries) fixed at Create; `w2[i]` is the width of menu i's list;
// `selected_1` is -1 or the open menu; `xx2` is the highlighted title's left
// edge as the last Draw End left it (-1 when none).
#include <algorithm>
#include <cmath>
#include <string>

#include "app/accounts/ForgetAccount.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/WidgetSupport.h"
#include "app/ui/Gestures.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr double kClosed = -1;
// A cell is its text's width plus this padding; titles are centred in it.
constexpr double kPadding = 20;
constexpr double kHalfPadding = kPadding / 2;
// The entries that ask for a file.
constexpr const char* kExportEntry = "Export account (Backup)";
constexpr const char* kImportEntry = "Import account";

bool MainRoom(double room) {
    return room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard;
}

// Appends the text to the menu when `present`.
void AddEntry(ZVRValue& menu, bool present, const std::string& text) {
    if (present) SetElement(menu, Length(menu), Text(text));
}

// The menus of the current room (0 in rooms without a menu bar).
ZVRValue BuildMenus(double room) {
    const bool desktop = Truthy(Global("not_a_browser"_held));
    if (MainRoom(room)) {
        ZVRValue file = Array({Text("File")}), tools = Array({Text("Tools")}), help = Array({Text("Help")});
        AddEntry(file, desktop, "Print (coming soon)");
        AddEntry(file, true, "Switch Users");
        AddEntry(file, !Truthy(Global("loaded_student_from_teacher"_held)), "Forget Account");
        AddEntry(tools, desktop, kExportEntry);
        AddEntry(tools, desktop, kImportEntry);
        AddEntry(tools, true, "Preferences");
        AddEntry(help, true, "About");
        return Array({file, tools, help});
    }
    if (room == kRoomCourseEditor) {
        const std::string course = TextOf(Call(g_Func_string, {Global("terminology_course"_held)}));
        ZVRValue file = Array({Text("File")}), edit = Array({Text("Edit")});
        AddEntry(file, desktop, "Import " + course);
        AddEntry(file, desktop, "Export " + course);
        AddEntry(edit, true, "Find & Replace");
        return Array({file, edit});
    }
    return Num(0);
}

// The bar as one handler sees it.
struct Bar {
    explicit Bar(CInstance* instance)
        : self(instance),
          x(NumberField(instance, "x"_held)),
          y(NumberField(instance, "y"_held)),
          h(NumberField(instance, "h"_held)),
          menus(FieldOf(instance, "menu"_held)),
          open(NumberField(instance, "selected_1"_held, kClosed)) {}

    int MenuCount() const { return Length(menus); }
    ZVRValue Menu(int i) const { return Element(menus, i); }
    ZVRValue Title(int i) const { return ElementInPlace(ElementInPlace(menus, i), 0); }
    double CellWidth(int i) const { return TextWidth(self, Title(i)) + kPadding; }
    bool IsOpen() const { return open != kClosed; }
    int OpenMenu() const { return int(open); }
    double ListWidth() const { return Number(Element(FieldOf(self, "w2"_held), OpenMenu())); }
    double ListLeft() const { return NumberField(self, "xx2"_held); }
    // The top of entry j's row (j from 1; the title is element 0).
    double RowTop(int j) const { return y + j * h; }

    CInstance* self;
    double x, y, h;
    ZVRValue menus;
    double open;
};

void Close(CInstance* self) {
    Set(self, "selected_1"_held, Num(kClosed));
    Set(self, "selected_2"_held, Num(kClosed));
}

void SetControllers(const char* name, const ZVRValue& value) {
    ForEachInstance(kObjectPersistent,
                    [&](const ZVRValue& controller) { SetInstanceVariable(controller, name, value); });
}

void ForgetAccount(CInstance* self) {
    if (!tovarin::accounts::WriteForgetMarker(self)) return;
    RunScript(ktl_Script_sc_close_account_now, self);
    RunScript(ktl_Script_sc_clean_accounts, self);
    tovarin::accounts::ReloadAccountsAtLogin(self);
}

// The preferences page takes the sidebar's rows in their order (none in
// the dashboard, whose sidebar lists students).
void OpenPreferences(CInstance* self) {
    ZVRValue rows = Array({});
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    if (CurrentRoom(self) != kRoomDashboard && sidebar) rows = FieldOf(sidebar, "list"_held);
    SetControllers("temp_list_of_ccs_ordered", rows);
    OpenOverlayPage(self, "Preferences", kRoomPreferences, true);
}

void FillCell(CInstance* self, double x1, double y1, double x2, double y2, const ZVRValue& colour) {
    SetColour(self, colour);
    FillRectangle(self, x1, y1, x2, y2);
}

// The titles: the open one, or the one under the pointer, is filled; with a
// list open, the pointer's title becomes the open one.
void DrawTitles(CInstance* self, Bar& bar, double mx, double my, const ZVRValue& ink, const ZVRValue& accent) {
    const bool outside = Truthy(Global("out_of_window"_held));
    Set(self, "xx2"_held, Num(-1));
    SetHalign(self, kAlignCentre);
    double xx = bar.x;
    for (int i = 0; i < bar.MenuCount(); ++i) {
        const ZVRValue title = bar.Title(i);
        const double textWidth = TextWidth(self, title), tw = textWidth + kPadding;
        const bool hovered = ZVNumbersLessEqual(xx, mx) && ZVNumbersLess(mx, xx + tw) &&
                             ZVNumbersLessEqual(bar.y, my) && ZVNumbersLessEqual(my, bar.y + bar.h);
        if ((!outside || bar.IsOpen()) && (bar.open == i || hovered)) {
            if (bar.IsOpen() && bar.open != i) {
                bar.open = i;
                Set(self, "selected_1"_held, Num(i));
            }
            FillCell(self, xx, bar.y, xx + tw, bar.y + bar.h, accent);
            Set(self, "xx2"_held, Num(xx));
        }
        SetColour(self, ink);
        DrawText(self, std::floor(xx + textWidth / 2 + kHalfPadding), bar.y, title);
        xx += tw;
    }
}

void DrawList(CInstance* self, const Bar& bar, double mx, double my, const ZVRValue& ink) {
    const ZVRValue menu = bar.Menu(bar.OpenMenu());
    const int n = Length(menu);
    const double left = bar.ListLeft(), width = bar.ListWidth();
    const double top = bar.y + bar.h, bottom = top + bar.h * (n - 1);
    FillCell(self, left, top, left + width, bottom, Global("primary"_held));
    SetColour(self, Num(kLightGrey));
    OutlineRectangle(self, left, top, left + width, bottom);
    SetHalign(self, kAlignLeft);
    for (int j = 1; j < n; ++j) {
        const double t = bar.RowTop(j);
        if (ZVNumbersLessEqual(left, mx) && ZVNumbersLessEqual(mx, left + width) && ZVNumbersLess(t, my) &&
            ZVNumbersLess(my, t + bar.h))
            FillCell(self, left, t, left + width, t + bar.h, Num(kLightGrey));
        SetColour(self, ink);
        DrawText(self, std::floor(left), t, Text(" " + TextOf(Element(menu, j))));
    }
}

}  // namespace

ZVRValue& ktl_Object_ob_toolbar_text_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The open list drops over whatever shares the bar's layer (the account
    // header one step above it among them): the bar goes two steps above.
    const ZVRValue layer = BuiltinVariable("layer"_held, self);
    Set(self, "depth"_held, Num(Number(Call(g_Func_layer_get_depth, {layer}, self)) - 2));
    UseMainFont(self);
    Set(self, "menu"_held, Num(0));
    const ZVRValue menus = BuildMenus(CurrentRoom(self));
    Set(self, "menu"_held, menus);
    // `w2` stays 0 in a room without menus.
    ZVRValue widths = Length(menus) > 0 ? Array({}) : Num(0);
    for (int i = 0; i < Length(menus); ++i) {
        const ZVRValue menu = Element(menus, i);
        double widest = 0;
        for (int s = 0; s < Length(menu); ++s) widest = std::max(widest, TextWidth(self, Element(menu, s)) + kPadding);
        SetElement(widths, i, Num(widest));
    }
    Set(self, "w2"_held, widths);
    Close(self);
    Set(self, "w"_held, BuiltinVariable("room_width"_held, self));
    Set(self, "h"_held, Num(LineHeight()));
    Set(self, "xx2"_held, FieldOf(self, "x"_held));
    Set(self, "color_accent"_held, Num(Truthy(Global("dark_mode"_held)) ? kDarkGrey : kLightGrey));
    Set(self, "pending_entry"_held, Text(""));
    return result;
}

// The list closes one step after a press that chose nothing; an entry
// that asks for a file runs now, a frame after its list closed.
ZVRValue& ktl_Object_ob_toolbar_text_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Close(self);
    const std::string pending = TextOf(FieldOf(self, "pending_entry"_held));
    Set(self, "pending_entry"_held, Text(""));
    if (pending == kExportEntry)
        RunScript(ktl_Script_sc_zip_account, self);
    else if (pending == kImportEntry)
        RunScript(ktl_Script_sc_unzip_account, self);
    return result;
}

// A press on a title opens its list (or closes the open one at once); a
// press on an entry of the open list runs it; anything else closes the list
// in the next step.
ZVRValue& ktl_Object_ob_toolbar_text_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    UseMainFont(self);
    const Bar bar(self);
    const double mx = MouseX(self), my = MouseY(self);
    bool close = true;
    if (ZVNumbersLessEqual(bar.y, my) && ZVNumbersLessEqual(my, bar.y + bar.h)) {
        double xx = bar.x;
        for (int i = 0; i < bar.MenuCount(); ++i) {
            const double tw = bar.CellWidth(i);
            if (ZVNumbersLessEqual(xx, mx) && ZVNumbersLessEqual(mx, xx + tw)) {
                Set(self, "selected_1"_held, Num(NumberField(self, "selected_1"_held, kClosed) == i ? kClosed : i));
                close = false;
            }
            xx += tw;
        }
    } else if (bar.IsOpen()) {
        const int n = Length(bar.Menu(bar.OpenMenu()));
        const double left = bar.ListLeft(), width = bar.ListWidth();
        for (int j = 1; j < n; ++j) {
            const double t = bar.RowTop(j);
            if (ZVNumbersLessEqual(left, mx) && ZVNumbersLessEqual(mx, left + width) && ZVNumbersLessEqual(t, my) &&
                ZVNumbersLess(my, t + bar.h)) {
                Set(self, "selected_2"_held, Num(j));
                Call(g_Func_event_user, {Num(0)}, self);
                return result;
            }
        }
    }
    if (close) SetAlarm(self, 0, 1);
    return result;
}

// The chosen entry's action, by its label. Every action but "Find &
// Replace" closes the list first; the entries without an action leave it open.
ZVRValue& ktl_Object_ob_toolbar_text_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const int open = int(NumberField(self, "selected_1"_held, kClosed));
    const int entry = int(NumberField(self, "selected_2"_held, kClosed));
    const ZVRValue label = Element(Element(FieldOf(self, "menu"_held), open), entry);
    RunScript(ktl_Script_sc_show_debug_message, self, {label});
    const std::string text = TextOf(label);
    if (text == "Find & Replace") {
        if (!InstanceExists(Num(kObjectFindReplace), self))
            Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectFindReplace)}, self);
        return result;
    }
    const bool known = text == "Switch Users" || text == "Forget Account" || text == kExportEntry ||
                       text == kImportEntry || text == "Preferences" || text == "About";
    if (!known) return result;
    Close(self);
    if (text == "Switch Users") {
        RunScript(ktl_Script_sc_close_account_now, self);
        tovarin::accounts::ReloadAccountsAtLogin(self);
    } else if (text == "Forget Account") {
        ForgetAccount(self);
    } else if (text == kExportEntry || text == kImportEntry) {
        // A file panel shows over the last frame drawn: it waits for one
        // without the list, so that the list is not left over the panel.
        Set(self, "pending_entry"_held, label);
        SetAlarm(self, 0, 1);
    } else if (text == "Preferences") {
        OpenPreferences(self);
    } else {
        OpenOverlayPage(self, "About", kRoomAbout, false);
    }
    return result;
}

// Draw End: the bar, its titles and the open list over everything else.
ZVRValue& ktl_Object_ob_toolbar_text_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    UseMainFont(self);
    Bar bar(self);
    const double right = bar.x + Number(BuiltinVariable("room_width"_held, self));
    const double mx = MouseX(self), my = MouseY(self);
    const ZVRValue ink = Global("primary_inverse"_held), accent = FieldOf(self, "color_accent"_held);
    FillCell(self, bar.x, bar.y, right, bar.y + bar.h, Global("primary"_held));
    SetColour(self, accent);
    Line(self, bar.x, bar.y + bar.h, right, bar.y + bar.h);
    DrawTitles(self, bar, mx, my, ink, accent);
    if (bar.IsOpen()) DrawList(self, bar, mx, my, ink);
    SetHalign(self, kAlignLeft);
    return result;
}
