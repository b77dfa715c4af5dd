// The dialog window `ob_window`: its opening (size per room, centring, the
// foot buttons, the preferences' page list, the requests sent at opening),
// its end, and moving it by its title strip or resizing it by its corner
// grip (the gesture dispatcher's drag start, move and drop).
//
// Invariants: `dragging` and `resizing` are never both set by one drag;
// while moving, at least 2 × `height_mid` of the width and `height_mid` of
// the height stay in the room and the top never rises above
// `event_height_max`; a resize keeps the size between the opening size and
// the room less 20 pixels (the room wins when it is the smaller). A dialog
// opens no wider than the room less 20 pixels and no taller than what lies
// between the top band of `event_height_max` (at least 10) and 10 pixels
// above the room's bottom, so its title strip, close box and foot buttons
// are always in the room; the opening size is that fitted size.
#include "app/dialog/DialogWindow.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"

using namespace tovarin::rt;
using namespace tovarin::dialog;

namespace {

// The size of the blank dialog and of the About window's width and picture.
constexpr double kBlankWidth = 500, kBlankHeight = 300;
constexpr double kAboutWidth = 266, kAboutPicture = 256;
constexpr int kRowStudentFlag = 2;
constexpr int kPermissionTimes = 3, kPermissionSkew = 4;

double Room(CInstance* self) { return RoomSeenBy(self); }

// The overlay rooms whose dialog the window frames; elsewhere (a window made
// by code in another room) it keeps the place it was made at.
bool DialogRoom(double room) {
    for (const int dialog : {kRoomAbout, kRoomAddCalendars, kRoomAddStudent, kRoomBlankDialog, kRoomCourseEditor,
                             kRoomBackOnTrack, kRoomPreferences, kRoomPrint})
        if (room == dialog) return true;
    return false;
}
double RoomWidth(CInstance* self) { return Number(BuiltinVariable("room_width"_held, self)); }
double RoomHeight(CInstance* self) { return Number(BuiltinVariable("room_height"_held, self)); }
double Field(CInstance* self, const char* name) { return NumberField(self, name); }

// min(hi, max(lo, v)): the upper bound wins when lo > hi.
double Clamp(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

CInstance* Controller() { return FirstInstance(kObjectPersistent); }
ZVRValue ControllerField(const char* name) {
    CInstance* controller = Controller();
    return controller ? FieldOf(controller, name) : ZVRValue{};
}

// The largest dialog the room holds whole: as wide as the room less the
// margin, and as tall as the room less the top band the window never rises
// into (`event_height_max`, at least half the margin) and half the margin
// below it. Without the height bound a dialog of many lines in a small room
// would put its OK and Cancel buttons below the room's edge.
double FittedWidth(CInstance* self, double w) { return std::min(w, RoomWidth(self) - kRoomMargin); }
double FittedHeight(CInstance* self, double h) {
    const double top = std::max(LineHeight(), kRoomMargin / 2);
    return std::min(h, RoomHeight(self) - top - kRoomMargin / 2);
}

// The size a dialog wants is kept, so that a room that grows again gives
// it back what a smaller room took.
void SetSize(CInstance* self, double w, double h) {
    SetField(self, "w_wanted", Num(w));
    SetField(self, "h_wanted", Num(h));
    SetField(self, "w", Num(FittedWidth(self, w)));
    SetField(self, "h", Num(FittedHeight(self, h)));
}

void NoteRoomSize(CInstance* self) {
    SetField(self, "room_w_seen", Num(RoomWidth(self)));
    SetField(self, "room_h_seen", Num(RoomHeight(self)));
}

void StandardSize(CInstance* self) {
    SetSize(self, 5 * TextWidth(self, "Student Permissions"),
            ButtonHeight() + 3 * CurveHeight() + 18 * LineHeight() + 5);
}

void KeepOpeningSize(CInstance* self) {
    SetField(self, "w_start", FieldOf(self, "w"_held));
    SetField(self, "h_start", FieldOf(self, "h"_held));
}

void MakeButtons(CInstance* self) {
    const ZVRValue colour = FieldOf(self, "color"_held);
    const char* texts[] = {"OK", "Cancel"};
    const char* names[] = {"button_0", "button_1"};
    for (int i = 0; i < 2; ++i) {
        const ZVRValue button = MakeControl(self, kObjectButton);
        SetField(self, names[i], button);
        SetInstanceVariable(button, "text", Text(texts[i]));
        SetInstanceVariable(button, "color", colour);
        SetInstanceVariable(button, "h", Num(ButtonHeight()));
    }
}

void Post(CInstance* self, const std::string& path, const std::string& body) {
    Call(g_Func_http_post_string,
         {Text(tovarin::core::ServiceAddress() + path), Text(body + "&key=" + tovarin::core::ServiceAccessKey())},
         self);
}

void PostCourseStatus(CInstance* self) {
    const ZVRValue course = ControllerField("course_id");
    if (!InstanceOf(course)) return;  // no course record to ask about
    const std::string id = TextOf(Call(g_Func_string, {InstanceVariable(course, "unique_id")}, self));
    Post(self, "/php/library.php?", "action=status&course_id=" + id + ".course");
}

bool StudentAccount() { return Truthy(Element(Element(Global("accounts"_held), 0), kRowStudentFlag)); }

// The preferences' page list, with the pages this account may open.
void MakePageList(CInstance* self) {
    const ZVRValue list = MakeControl(self, kObjectTextList);
    SetField(self, "navigation_id", list);
    SetInstanceVariable(list, "w", Num(TextWidth(self, "Student Permissions") + 10));
    SetInstanceVariable(list, "h", Num(Field(self, "h") - ButtonHeight() - 10));
    const bool student = StudentAccount();
    const bool byTeacher = Truthy(Global("loaded_student_from_teacher"_held));
    const ZVRValue permissions = Global("permissions"_held);
    const ZVRValue rows = ControllerField("temp_list_of_ccs_ordered");
    const struct {
        const char* name;
        bool shown;
    } pages[] = {
        {"User interface", true},
        {"Global time settings", !student || byTeacher || Truthy(Element(permissions, kPermissionTimes))},
        {"Skew workload", !student || byTeacher || Truthy(Element(permissions, kPermissionSkew))},
        {"Grading", !student},
        {"Share Calendar", Length(rows) >= 1},
        {"Student Permissions", !student || byTeacher},
    };
    ZVRValue items = Array({});
    for (const auto& page : pages)
        if (page.shown) SetElement(items, Length(items), Text(page.name));
    SetInstanceVariable(list, "items", items);
}

void Centre(CInstance* self) {
    const double w = Field(self, "w"), h = Field(self, "h");
    SetField(self, "x", Num(std::max(0.0, std::floor((RoomWidth(self) - w) / 2))));
    SetField(self, "y", Num(std::max(LineHeight(), std::floor((RoomHeight(self) - h) / 2))));
}

// Steps 4 to 6 of the opening: the size of the room's dialog.
void SizeForRoom(CInstance* self, double room) {
    const double line = LineHeight();
    if (room == kRoomBackOnTrack) {
        StandardSize(self);
        KeepOpeningSize(self);
        const ZVRValue ok = FieldOf(self, "button_0"_held), cancel = FieldOf(self, "button_1"_held);
        SetInstanceVariable(ok, "visible", ZVRValue::Bool(false));
        SetInstanceVariable(cancel, "text", Text("Done"));
        RunUserEvent(Me(self), kEventBuildControls);  // before the window is placed
    }
    if (room == kRoomPrint) {
        StandardSize(self);
        KeepOpeningSize(self);
    }
    if (room == kRoomPreferences) {
        StandardSize(self);
        SetField(self, "dark_mode", Global("dark_mode"_held));
    } else if (room == kRoomCourseEditor) {
        SetSize(self, std::floor(59 * line), std::floor(35 * line));
        KeepOpeningSize(self);
        SetField(self, "end_date_text", Text(""));
        if (!Truthy(ControllerField("new_course"))) PostCourseStatus(self);
    } else if (room == kRoomAddStudent) {
        SetSize(self, 32 * line, 20 * line);
    } else if (room == kRoomAbout) {
        double h = std::floor(ButtonHeight() + kAboutPicture + 5 + 5 * line + 40);
        // The row of the "Check for updates" button.
        if (Truthy(Global("not_a_browser"_held))) h += std::floor(2 * line + 10 + 5);
        SetSize(self, kAboutWidth, h);
        RunUserEvent(Me(self), kEventBuildControls);  // before the window is placed
    } else if (room == kRoomBlankDialog) {
        SetSize(self, kBlankWidth, kBlankHeight);
    } else if (room == kRoomAddCalendars) {
        SetSize(self, 30 * line, 19 * line);
        SetInstanceVariable(FieldOf(self, "button_0"_held), "text", Text("Add"));
    }
}

// Step 8 of the opening: the controls of the dialogs placed first.
void BuildAfterPlacing(CInstance* self, double room) {
    if (room == kRoomPrint || room == kRoomCourseEditor || room == kRoomAddStudent) {
        RunUserEvent(Me(self), kEventBuildControls);
    } else if (room == kRoomPreferences) {
        SetField(self, "terminology_course", Global("terminology_course"_held));
        MakePageList(self);
        RunUserEvent(Me(self), kEventBuildControls);
        RunUserEvent(Me(self), kEventShowPage);
    } else if (room == kRoomAddCalendars) {
        RunUserEvent(Me(self), kEventBuildControls);
        Post(self, "/php/calendars.php?", "action=get_calendars");
    }
}

}  // namespace

double tovarin::dialog::HeightLeftBelow(CInstance* window, double top, double wanted) {
    const double least = 2 * ButtonHeight() + 10;
    return std::min(wanted, std::max(least, RoomHeight(window) - kRoomMargin / 2 - top));
}

ZVRValue& ktl_Object_ob_window_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double room = Room(self);
    SetField(self, "permissions_id", Array({}));
    SetField(self, "color", ControllerField("window_color"));
    SetField(self, "title", ControllerField("window_title"));
    SetField(self, "dragging", ZVRValue::Bool(false));
    SetField(self, "x_offset", Num(0));
    SetField(self, "y_offset", Num(0));
    // A room outside the dialogs' list keeps the window as large as the room.
    SetField(self, "w", Num(RoomWidth(self)));
    SetField(self, "h", Num(RoomHeight(self)));
    if (room != kRoomAbout) MakeButtons(self);
    SetField(self, "font_temp", Num(-1));
    SetField(self, "resizable", ZVRValue::Bool(false));
    SetField(self, "resizing", ZVRValue::Bool(false));
    SetField(self, "header_h", Num(ButtonHeight()));
    SizeForRoom(self, room);
    if (DialogRoom(room)) Centre(self);
    NoteRoomSize(self);
    BuildAfterPlacing(self, room);
    RunUserEvent(Me(self), kEventLayout);
    return result;
}

void tovarin::dialog::RefitToRoom(CInstance* self) {
    if (!self || !DialogRoom(Room(self))) return;
    if (Field(self, "room_w_seen") == RoomWidth(self) && Field(self, "room_h_seen") == RoomHeight(self)) return;
    NoteRoomSize(self);
    // What the page grew the window to (the add-student window's welcome
    // text, a user's resize) counts as wanted too.
    const double w = std::max(Field(self, "w_wanted"), Field(self, "w"));
    const double h = std::max(Field(self, "h_wanted"), Field(self, "h"));
    SetSize(self, w, h);
    if (Field(self, "w_start") > 0) {
        // A resize may not have to grow the window past the room.
        SetField(self, "w_start", Num(std::min(Field(self, "w_start"), Field(self, "w"))));
        SetField(self, "h_start", Num(std::min(Field(self, "h_start"), Field(self, "h"))));
    }
    Centre(self);
    if (CInstance* list = InstanceOf(FieldOf(self, "navigation_id"_held)))
        SetField(list, "h", Num(Field(self, "h") - ButtonHeight() - 10));
    RunUserEvent(Me(self), kEventLayout);
}

ZVRValue& ktl_Object_ob_window_Destroy_0(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (CInstance* controller = Controller()) {
        SetField(controller, "is_in_library", ZVRValue::Bool(false));
        SetField(controller, "loaded_assignment_generator", Text(""));
    }
    return result;
}

// Drag start: the title strip (less its close box) moves the window, the
// corner grip of a resizable window resizes it.
ZVRValue& ktl_Object_ob_window_Other_23(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* gestures = FirstInstance(kObjectGestures);
    if (!gestures) return result;
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    const double x = Field(self, "x"), y = Field(self, "y"), w = Field(self, "w"), h = Field(self, "h");
    const double header = Field(self, "header_h");
    if (x <= px && px <= x + w - header && y <= py && py <= y + header) {
        SetField(self, "dragging", ZVRValue::Bool(true));
        SetField(self, "x_offset", Num(px - x));
        SetField(self, "y_offset", Num(py - y));
        return result;
    }
    if (!FlagField(self, "resizable"_held)) return result;
    const double grip = 3 * HalfLine() / 2 + 2;
    const bool inTriangle = Truthy(
        Call(g_Func_point_in_triangle,
             {Num(px), Num(py), Num(x + w - grip), Num(y + h), Num(x + w), Num(y + h - grip), Num(x + w), Num(y + h)},
             self));
    const bool inCircle =
        Truthy(Call(g_Func_point_in_circle, {Num(px), Num(py), Num(x + w), Num(y + h), Num(HalfLine())}, self));
    if (inTriangle || inCircle) {
        SetField(self, "resizing", ZVRValue::Bool(true));
        SetField(self, "x_offset", Num(px - w));
        SetField(self, "y_offset", Num(py - h));
    }
    return result;
}

// Drag move: the window follows the pointer, or its size does.
ZVRValue& ktl_Object_ob_window_Other_24(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double mid = ButtonHeight();
    if (FlagField(self, "dragging"_held)) {
        const double w = Field(self, "w");
        SetField(self, "x", Num(Clamp(mx - Field(self, "x_offset"), 2 * mid - w, RoomWidth(self) - 2 * mid)));
        SetField(self, "y", Num(Clamp(my - Field(self, "y_offset"), LineHeight(), RoomHeight(self) - mid)));
        RunUserEvent(Me(self), kEventLayout);
    } else if (FlagField(self, "resizing"_held)) {
        SetField(self, "w",
                 Num(Clamp(mx - Field(self, "x_offset"), Field(self, "w_start"), RoomWidth(self) - kRoomMargin)));
        SetField(self, "h",
                 Num(Clamp(my - Field(self, "y_offset"), Field(self, "h_start"), RoomHeight(self) - kRoomMargin)));
        // The user's size is the one a later refit keeps.
        SetField(self, "w_wanted", FieldOf(self, "w"_held));
        SetField(self, "h_wanted", FieldOf(self, "h"_held));
        RunUserEvent(Me(self), kEventLayout);
    }
    return result;
}

// Drop: the pointer lets go of the window.
ZVRValue& ktl_Object_ob_window_Other_25(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetField(self, "dragging", ZVRValue::Bool(false));
    SetField(self, "resizing", ZVRValue::Bool(false));
    return result;
}
