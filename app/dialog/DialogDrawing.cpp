// The dialog window's Draw event: the veil over the room, the window's
// body, outline and header with its title, the close square (red under the
// pointer unless a message window is open) and its cross, the page texts of
// the open dialog, and the resize grip. The preferences pages' labels,
// break separators and grading warning are drawn here; the other dialogs'
// texts in DialogPageTexts.cpp.
//
// Invariants: no variable is changed; labels follow their controls every
// frame; the grading warning compares each row only with the one before it.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dialog/DialogDrawing.h"
#include "app/dialog/DialogWindow.h"
#include "app/dialog/LayoutPass.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

constexpr double kRed = 200, kWarningRed = 255, kGripGrey = 4210752;
constexpr int kBreakColumns = 3;

double Get(CInstance* c, const char* f) { return NumberField(c, f); }
CInstance* Ctl(CInstance* owner, const char* field) { return owner ? InstanceOf(FieldOf(owner, field)) : nullptr; }

void Rectangle(CInstance* self, double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)}, self);
}
void Line(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}, self);
}
ZVRValue TextColourOn(CInstance* self, const ZVRValue& colour) {
    return RunScript(ktl_Script_sc_text_color, self, {colour});
}
bool Exists(CInstance* self, int object) { return InstanceExists(Num(object), self); }

void Veil(const DrawFrame& f) {
    CInstance* self = f.window;
    Colour(self, Global("primary"_held));
    Call(g_Func_draw_set_alpha, {Num(0.5)}, self);
    Rectangle(self, 0, 0, Number(BuiltinVariable("room_width"_held, self)),
              Number(BuiltinVariable("room_height"_held, self)), false);
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
}

void Body(const DrawFrame& f, double room, double header) {
    CInstance* self = f.window;
    Colour(self, room == kRoomBackOnTrack ? Num(kRed) : Global("primary"_held));
    Rectangle(self, f.x, f.y, f.x + f.w, f.y + f.h, false);
    Colour(self, FieldOf(self, "color"_held));
    Rectangle(self, f.x, f.y, f.x + f.w, f.y + f.h, true);
    Rectangle(self, f.x, f.y, f.x + f.w, f.y + header, false);
}

void Title(const DrawFrame& f, double header) {
    CInstance* self = f.window;
    Colour(self, TextColourOn(self, FieldOf(self, "color"_held)));
    Font(self, Global("font_button"_held));
    HAlign(self, kAlignLeft);
    VAlign(self, kAlignMiddle);
    DrawText(self, std::floor(f.x + 5), std::floor(f.y + header / 2), TextOf(FieldOf(self, "title"_held)));
    Font(self, Global("font_main"_held));
    VAlign(self, kAlignTop);
}

void CloseBox(const DrawFrame& f, double header) {
    CInstance* self = f.window;
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double left = f.x + f.w - header, right = f.x + f.w;
    if (mx >= left && mx <= right && my >= f.y && my <= f.y + header && !Exists(self, kObjectWindowQuestion) &&
        !Exists(self, kObjectWindowStatement)) {
        Colour(self, Num(kRed));
        Rectangle(self, left, f.y, right, f.y + header, false);
        Colour(self, TextColourOn(self, FieldOf(self, "color"_held)));
    }
    const double q = header / 4;
    Call(g_Func_draw_line_width, {Num(left + q), Num(f.y + q), Num(right - q), Num(f.y + header - q), Num(2)}, self);
    Call(g_Func_draw_line_width, {Num(right - q), Num(f.y + q), Num(left + q), Num(f.y + header - q), Num(2)}, self);
}

}  // namespace

// A row conflicts when one of its ends lies inside the row before it, ends
// included; rows further apart are not compared.
std::string GradingWarning(CInstance* self, const ZVRValue& rows) {
    std::string w = "Warning:\n";
    const auto text = [&](const ZVRValue& v) { return TextOf(Call(g_Func_string, {v}, self)); };
    for (int i = 1; i < Length(rows); ++i) {
        const ZVRValue cur = Element(rows, i), prev = Element(rows, i - 1);
        const double lo = Number(Element(prev, 0)), hi = Number(Element(prev, 1));
        const double a = Number(Element(cur, 0)), b = Number(Element(cur, 1));
        if ((lo <= a && a <= hi) || (lo <= b && b <= hi))
            w += "The range " + text(Element(cur, 0)) + " - " + text(Element(cur, 1)) + " is in conflict with " +
                 text(Element(prev, 0)) + " - " + text(Element(prev, 1)) + "\n";
    }
    return w;
}

std::string PreferencesIntro(const std::string& page, const std::string& t) {
    if (page == "User interface") return "Personalize Tovarin to your liking:";
    if (page == "Global time settings")
        return "These settings apply across all aspects of Tovarin for this student. Default values can be changed "
               "on a per-" +
               t + " basis when you edit a " + t + ".";
    if (page == "Skew workload")
        return "Skewing your workload allows you to adjust how much work you want to do throughout the year rather "
               "than having the same amount of work every day. Here are some examples of how you can use this "
               "feature:\n - Start the week off hard but relax a bit more on Fridays\n - Decrease the amount of "
               "school work in the month of December to accommodate an inevitably busy month\n - Skew the workload "
               "towards the beginning of a course so that you won't feel as stressed towards the end";
    if (page == "Share Calendar")
        return "You can select which calendars to share with other programs such as Google Calendar, Apple "
               "Calendar, Skylight, and many more.\nTo add your calendar to any of these other programs please copy "
               "the link.\n\nCalendars to share:";
    if (page == "Student Permissions")
        return "By enabling these features you are allowing the student to modify these aspects of Tovarin on "
               "their own. When they are disabled only you will have control over those features.";
    return {};
}

namespace {

// Vertical lines in the accent colour between the three break columns,
// each reaching down past an open clock face beside it.
void BreakSeparators(CInstance* self) {
    const ZVRValue pickers = FieldOf(self, "break_start_time_id"_held);
    const ZVRValue boxes = FieldOf(self, "break_enabled_id"_held);
    CInstance* first = InstanceOf(Element(pickers, 0));
    const double b = Get(first, "y") + Get(first, "h_min");
    double bottom[2] = {b, b};
    const double g = Get(first, "h_gap") + Get(first, "h");
    for (int i = 0; i < kBreakColumns; ++i) {
        if (Get(InstanceOf(Element(pickers, i)), "mode") <= 0) continue;
        if (i <= 1) bottom[0] += g;
        if (i >= 1) bottom[1] += g;
    }
    Colour(self, Global("accent"_held));
    for (int i = 1; i < kBreakColumns; ++i) {
        CInstance* before = InstanceOf(Element(pickers, i - 1));
        CInstance* picker = InstanceOf(Element(pickers, i));
        // A narrow window stacks the columns: only side by side is there a
        // gap to mark.
        if (Get(picker, "y") != Get(before, "y")) continue;
        // Halfway across the 10 pixels before the column (its picker stands
        // half a closed field in): with columns an open clock face wide, the
        // point halfway between the left picker's left edge and the right
        // picker's closed right edge; with a wider column (a large text's
        // labels) still between the columns, never through a label.
        const double cx = std::floor(Get(picker, "x") - Get(picker, "w_min") / 2 - 5);
        Line(self, cx, Get(InstanceOf(Element(boxes, i)), "y"), cx, bottom[i - 1]);
    }
}

void PreferencesTexts(const DrawFrame& f) {
    CInstance* self = f.window;
    const double e = f.line;
    Colour(self, Global("primary_inverse"_held));
    HAlign(self, kAlignLeft);
    CInstance* list = Ctl(self, "navigation_id");
    const double n = std::floor(Get(list, "x") + Get(list, "w") + 5);
    // The page's texts scroll with its controls.
    const double top = Get(list, "y") + Get(self, "draw_y_offset"), wrap = PreferencesTextWidth(self);
    const std::string page = TextOf(Element(FieldOf(list, "items"_held), int(Get(list, "selected"))));
    const auto above = [&](const char* field, const std::string& text) {
        CInstance* c = Ctl(self, field);
        DrawText(self, Get(c, "x"), Get(c, "y") - e, text);
    };
    const std::string t = Lower(self, TextOf(FieldOf(self, "terminology_course"_held)));
    const std::string intro = PreferencesIntro(page, t);
    if (!intro.empty()) DrawTextWrapped(self, n, top, intro, wrap);
    if (page == "User interface") {
        above("accent_color_id", "Accent color:");
        above("font_size_id", "Font size:");
        above("terminology_id", "Terminology for 'course':");
        CInstance* size = Ctl(self, "font_size_id");
        Font(self, FieldOf(self, "font_temp"_held));
        VAlign(self, kAlignMiddle);
        DrawText(self, std::floor(Get(size, "x") + Get(size, "w") + 5), std::floor(Get(size, "y") + Get(size, "h") / 2),
                 "Example size");
        Font(self, Global("font_main"_held));
        VAlign(self, kAlignTop);
    } else if (page == "Global time settings") {
        CInstance* days = Ctl(self, "weekday_id");
        DrawText(self, Get(days, "x"), Get(days, "y") - e, "Default school days:");
        DrawText(self, Get(days, "x"), Get(Ctl(self, "school_start_time_id"), "y") - e, "School hours:");
        above("min_time_slot_id", "Minimum time slot to do school work in minutes:");
        DrawText(self, Get(Ctl(self, "school_end_time_id"), "x") - MeasureWidth(self, " - "),
                 Get(Ctl(self, "school_start_time_id"), "y"), " -");
        const ZVRValue boxes = FieldOf(self, "break_enabled_id"_held),
                       durations = FieldOf(self, "break_duration_id"_held),
                       pickers = FieldOf(self, "break_start_time_id"_held);
        DrawText(self, Get(days, "x"), Get(InstanceOf(Element(boxes, 0)), "y") - e, "Schedule daily breaks:");
        for (int i = 0; i < kBreakColumns; ++i) {
            CInstance* duration = InstanceOf(Element(durations, i));
            DrawText(self, Get(duration, "x"), Get(duration, "y") - e, "Duration (minutes):");
            DrawText(self, Get(duration, "x"), Get(InstanceOf(Element(pickers, i)), "y") - e, "Break time:");
        }
        BreakSeparators(self);
    } else if (page == "Skew workload") {
        DrawText(self, n, std::floor(Get(Ctl(self, "skew_path_year_id"), "y") - e), "Skew the workload over the year:");
        DrawText(self, n, std::floor(Get(Ctl(self, "skew_path_course_id"), "y") - e),
                 "Skew the workload over each " + t + ":");
        DrawText(self, n, std::floor(Get(Ctl(self, "skew_path_week_id"), "y") - e),
                 "Skew the workload over each week:");
    } else if (page == "Grading") {
        const std::string warning = GradingWarning(self, Global("grade_ranges"_held));
        if (warning != "Warning:\n") {
            CInstance* grades = Ctl(self, "grades_id");
            Colour(self, Num(kWarningRed));
            DrawTextWrapped(self, n, Get(grades, "y") + Get(grades, "h") + 5, warning, wrap);
        }
    }
}

// A page scrolled by its scroll bar draws its texts only inside the page
// area, so that a label of a control out of view does not run over the
// title strip or the foot buttons.
void ClippedToPage(const DrawFrame& f, void (*draw)(const DrawFrame&)) {
    CInstance* self = f.window;
    if (!FlagField(self, "page_scrolls"_held)) return draw(f);
    const ZVRValue kept = Call(g_Func_gpu_get_scissor, {}, self);
    const double top = Get(self, "page_top"), bottom = Get(self, "page_bottom");
    Call(g_Func_gpu_set_scissor, {Num(std::floor(f.x)), Num(top), Num(std::floor(f.w)), Num(bottom - top)}, self);
    draw(f);
    Call(g_Func_gpu_set_scissor, {kept}, self);
}

void Grip(const DrawFrame& f) {
    CInstance* self = f.window;
    if (!FlagField(self, "resizable"_held)) return;
    Colour(self, Num(kGripGrey));
    const double l = Number(Global("event_height_min"_held));
    for (int i = 1; i <= 2; ++i) Line(self, f.x + f.w - i * l / 2, f.y + f.h - 2, f.x + f.w - 2, f.y + f.h - i * l / 2);
}

}  // namespace

void Colour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }
void HAlign(CInstance* self, int align) { Call(g_Func_draw_set_halign, {Num(align)}, self); }
void VAlign(CInstance* self, int align) { Call(g_Func_draw_set_valign, {Num(align)}, self); }
void Font(CInstance* self, const ZVRValue& font) { SetDrawFont(font, self); }
void DrawText(CInstance* self, double x, double y, const std::string& text) {
    Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}, self);
}
void DrawTextWrapped(CInstance* self, double x, double y, const std::string& text, double width) {
    Call(g_Func_draw_text_ext, {Num(x), Num(y), Text(text), Num(-1), Num(width)}, self);
}
double MeasureWidth(CInstance* self, const std::string& text) {
    return Number(Call(g_Func_string_width, {Text(text)}, self));
}
std::string Lower(CInstance* self, const std::string& text) {
    return TextOf(Call(g_Func_string_lower, {Text(text)}, self));
}

}  // namespace tovarin::dialog

ZVRValue& ktl_Object_ob_window_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    using namespace tovarin::dialog;
    // The room follows the program's window before the frame is drawn; a
    // dialog is drawn fitted to the room it is drawn in.
    RefitToRoom(self);
    DrawFrame f;
    f.window = self;
    f.x = NumberField(self, "x"_held), f.y = NumberField(self, "y"_held);
    f.w = NumberField(self, "w"_held), f.h = NumberField(self, "h"_held);
    f.line = Number(Global("event_height_max"_held));
    f.mid = Number(Global("height_mid"_held));
    const double header = NumberField(self, "header_h"_held);
    const double room = Number(BuiltinVariable("room"_held, self), -1);
    Veil(f);
    Body(f, room, header);
    Title(f, header);
    CloseBox(f, header);
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    if (room == kRoomPreferences)
        ClippedToPage(f, PreferencesTexts);
    else if (room == kRoomAbout)
        DrawAboutTexts(f);
    if (room == kRoomCourseEditor) DrawCourseEditorTexts(f);
    DrawOtherDialogTexts(f, room);
    Grip(f);
    return result;
}
