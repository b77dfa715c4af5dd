// The page texts of the dialogs other than the preferences: About's
// picture and version line, the course editor's labels per tab (the Edit
// tab's labels right-aligned before their controls), the calendar window's
// headings, the add-student explanations and the catch-up message.
//
// Invariants: texts follow their controls and the course's settings on the
// next frame; the three free lines of About between the picture and the
// version stay empty.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/dialog/DialogDrawing.h"
#include "app/dialog/DialogWindow.h"
#include "app/dialog/EditorHead.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

// Side of the square that the picture is stretched to. DialogWindow.cpp has its own constant of
// the same value for the About window's height, so the two must change together.
constexpr double kAboutPicture = 256;

double Get(CInstance* c, const char* f) { return NumberField(c, f); }
// A null owner gives null, so lookups can be chained through a control that may not exist.
CInstance* Ctl(CInstance* owner, const char* field) { return owner ? InstanceOf(FieldOf(owner, field)) : nullptr; }

// A label right-aligned before its control: it starts the width of
// `measured` (the drawn text with its trailing blank) left of the control.
void LabelBefore(CInstance* self, CInstance* control, const std::string& drawn, const std::string& measured, double y) {
    DrawText(self, std::floor(Get(control, "x") - MeasureWidth(self, measured)), y, drawn);
}

void EditTabTexts(const DrawFrame& f, CInstance* tabs, const std::string& word) {
    CInstance* self = f.window;
    CInstance* name = Ctl(tabs, "course_name_id");
    // The width is measured with a trailing blank that is not drawn, which leaves one blank's gap
    // before the field. The description label below starts at this same left edge.
    const double nameLeft = std::floor(Get(name, "x") - MeasureWidth(self, word + " name: "));
    DrawText(self, nameLeft, std::floor(Get(name, "y")), word + " name:");
    // Labels and notes wrap to what is left of the window's width.
    const double right = f.x + f.w - 5;
    const std::string label = DescriptionLabel(word);
    const double labelWidth = right - std::floor(Get(Ctl(tabs, "course_description_id"), "x"));
    // The label stands on top of the field: its start is raised by its own wrapped height, and by
    // at least one line. With a line of 20, a label measuring 57 starts 57 above the field and one
    // measuring 18 starts 20 above. Measuring and drawing must use the same text and width, or the
    // label would overlap the field or float above it.
    DrawTextWrapped(self, nameLeft,
                    std::floor(Get(Ctl(tabs, "course_description_id"), "y") -
                               std::max(f.line, MeasureWrapped(self, label, labelWidth))),
                    label, labelWidth);
    CInstance* days = Ctl(tabs, "course_weekdays_id");
    LabelBefore(self, days, "School days:", "School days: ", std::floor(Get(days, "y")));
    CInstance* catchUp = Ctl(tabs, "back_on_track_id");
    LabelBefore(self, catchUp,
                "Days to get back on track: ", "Days to get back on track: ", std::floor(Get(catchUp, "y")));
    // No gap is added after the counter because each text of CatchUpNote begins with a blank.
    DrawTextWrapped(self, std::floor(Get(catchUp, "x") + Get(catchUp, "w")), std::floor(Get(catchUp, "y")),
                    CatchUpNote(Get(catchUp, "number")), right - Get(catchUp, "x") - Get(catchUp, "w"));
    CInstance* manual = Ctl(tabs, "toggle_schedule_manual_id");
    DrawText(self, std::floor(Get(manual, "x") - MeasureWidth(self, "Scheduling method: ")),
             std::floor(Get(manual, "y") + (f.mid - f.line) / 2), "Scheduling method: ");
    CInstance* start = Ctl(tabs, "course_start_id");
    // The two scheduling methods label different controls; with any other value neither the dates
    // nor the daily count gets a label.
    const std::string method = TextOf(FieldOf(Ctl(tabs, "course_editor_id"), "schedule_type"));
    if (method == "automatic") {
        DrawText(self, std::floor(Get(start, "x") + Get(start, "w_min")), std::floor(Get(start, "y")), " -");
        LabelBefore(self, start, word + " dates:", word + " dates: ", std::floor(Get(start, "y")));
    } else if (method == "manual") {
        LabelBefore(self, start, word + " start:", word + " start: ", std::floor(Get(start, "y")));
        CInstance* perDay = Ctl(tabs, "course_assignments_per_day_id");
        LabelBefore(self, perDay, "Assignments per day: ", "Assignments per day: ", std::floor(Get(perDay, "y")));
        // The gap of 5 is added to the start and taken from the width, so the note still ends at
        // `right`. With right 600 and a control at 200 that is 50 wide, it starts at 255 and wraps
        // at 345.
        DrawTextWrapped(self, std::floor(Get(perDay, "x") + Get(perDay, "w") + 5), std::floor(Get(perDay, "y")),
                        "(Last day: " + TextOf(FieldOf(self, "end_date_text"_held)) + ")",
                        right - Get(perDay, "x") - Get(perDay, "w") - 5);
    }
}

}  // namespace

// Puts a dot after the fourth character and another after the fifth: "2024113" becomes "2024.1.13"
// and "20241" becomes "2024.1".
std::string VersionText(const std::string& version) {
    std::string v = version.substr(0, 4) + ".";
    // The length check is needed because substr throws when its start lies beyond the end of the
    // string.
    const std::string rest = version.size() > 4 ? version.substr(4) : "";
    if (rest.size() > 1)
        v += rest.substr(0, 1) + "." + rest.substr(1);
    else
        v += rest;
    return v;
}

std::string DescriptionLabel(const std::string& word) {
    return word + " Description: (this will be searchable if the course is published)";
}

// Measures in the font set at the time of the call, so the drawing font must already be set. The
// -1 asks for the font's default line spacing.
double MeasureWrapped(CInstance* self, const std::string& text, double width) {
    return Number(Call(g_Func_string_height_ext, {Text(text), Num(-1), Num(width)}, self));
}

// The count includes today: 1 means today, 2 tomorrow, and 0 turns catching up off. Other values
// are spelled out by the runtime's own conversion, which writes 3 and not 3.000000.
std::string CatchUpNote(double days) {
    if (days == 0) return " (Don't get back on track)";
    if (days == 1) return " (Get back on track today)";
    if (days == 2) return " (Get back on track by tomorrow)";
    return " (Get back on track in " + TextOf(Call(g_Func_string, {Num(days)})) + " days)";
}

void DrawAboutTexts(const DrawFrame& f) {
    CInstance* self = f.window;
    const double s = kAboutPicture;
    Call(g_Func_draw_sprite_stretched,
         {Num(kSpriteAbout), Num(0), Num(f.x + (f.w - s) / 2), Num(f.y + f.mid + 5), Num(s), Num(s)}, self);
    Colour(self, Global("primary_inverse"_held));
    // Centre alignment makes the x below the middle of the text. It is still set when this method
    // returns.
    HAlign(self, kAlignCentre);
    const std::string version = TextOf(Call(g_Func_string, {Global("version"_held)}, self));
    DrawText(self, std::floor(f.x + f.w / 2), std::floor(f.y + f.mid + s + 5 + 3 * f.line + 20),
             "Version " + VersionText(version));
}

void DrawCourseEditorTexts(const DrawFrame& f) {
    CInstance* self = f.window;
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (!tabs) return;
    const std::string word = TextOf(Global("terminology_course"_held));
    // A missing selection reads as -1 and is turned away by the range check below, before a colour
    // is set or a text chosen.
    const int tab = int(Number(FieldOf(tabs, "selection"_held), -1));
    if (tab < 0 || tab > 3) return;
    Colour(self, Global("primary_inverse"_held));
    if (tab == 0) {
        EditTabTexts(f, tabs, word);
    } else {
        // The tab's opening text, beside the tab bar or under it.
        const std::string text = EditorHeadText(self, tab, word);
        // The position and wrap width are worked out for this very string, so the string drawn
        // must be the one passed in.
        const EditorHead head = TextHead(self, tabs, f.x, f.y, f.w, f.mid, text);
        DrawTextWrapped(self, f.x + 5, std::floor(head.y), text, head.wrap);
        CInstance* prev = FirstInstance(kObjectGeneratorPreview);
        if (tab == 1 && prev)
            DrawText(self, std::floor(Get(prev, "x")), std::floor(Get(prev, "y") + Get(prev, "h") + 5),
                     "# of assignments in " + Lower(self, word) + ":");
    }
}

// The room selects the texts; a room without a branch here draws nothing and leaves the colour as
// it was.
void DrawOtherDialogTexts(const DrawFrame& f, double room) {
    CInstance* self = f.window;
    if (room == kRoomAddCalendars) {
        Colour(self, Global("primary_inverse"_held));
        CInstance* address = Ctl(self, "google_ical_id");
        DrawText(self, std::floor(Get(address, "x")), std::floor(Get(address, "y") - f.line),
                 "View your Google Calendar from Tovarin:");
        CInstance* list = Ctl(self, "calendar_data_viewer_id");
        // The layout puts the search field two lines above the list, so three lines up is the row
        // just over it: with the list at 300 and a line of 20, the search field is at 260 and this
        // heading at 240.
        DrawText(self, std::floor(Get(list, "x")), std::floor(Get(list, "y") - 3 * f.line),
                 "Add one of our ready to go calendars:");
    } else if (room == kRoomAddStudent) {
        Colour(self, Global("primary_inverse"_held));
        const std::string account = TextOf(Element(Element(Global("accounts"_held), 0), 3));
        // LayOutAddStudent holds a second copy of this text and measures it at the same width, f.w
        // - 10, to place the e-mail field below it. Change the wording or width in both places, or
        // the field will no longer fit under the explanation.
        DrawTextWrapped(self, f.x + 5, f.y + f.line + f.mid + 10,
                        "Your student can log in with this email address. A password will also be send to their "
                        "email when their account is created.\nA username can be used instead of an email address. "
                        "If you do this they can login as " +
                            account + "#username.",
                        f.w - 10);
        // The welcome field starts three lines and 10 pixels below the e-mail field's bottom. This
        // hint therefore has the e-mail field's height plus one line and 5 pixels to itself: 45
        // when both are 20.
        DrawTextWrapped(self, f.x + 5, Get(Ctl(self, "email_id"), "y") + 2 * f.line + 5,
                        "(optional) Send a custom welcome message to the student. They will see this the very first "
                        "time they login. You can even include urls to a welcome video.",
                        f.w - 10);
    } else if (room == kRoomBackOnTrack) {
        Colour(self, Global("primary"_held));
        // LayOutBackOnTrack measures the same message from this same top to place the list under
        // it, so moving the text means moving the list too.
        DrawTextWrapped(self, std::floor(f.x + 5), std::floor(f.y + f.mid + 5),
                        TextOf(Global("message_to_get_back_on_track"_held)), f.w - 10);
    }
}

}  // namespace tovarin::dialog
