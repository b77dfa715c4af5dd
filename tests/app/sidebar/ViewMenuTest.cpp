// The calendar views' menu, as the general room layout runs it on the view
// picker: the entries by room width and account, the tab height, gap and
// width, the main font afterwards, and the sidebar's view list following it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/sidebar/SidebarScene.h"

namespace {

using namespace sidebartest;
using nlohmann::json;

std::vector<std::string> Texts(const ZVRValue& array) {
    std::vector<std::string> texts;
    for (int i = 0; i < Length(array); ++i) texts.push_back(TextOf(Element(array, i)));
    return texts;
}

TEST(ViewMenu, TheGeneralLayoutOffersTheViewsThatFitTheWindowAndTheAccount) {
    struct Case {
        const char* name;
        bool student;
        double belowRoomWidth;  // the threshold less the room's width
        std::vector<std::string> menu;
    } const cases[] = {
        {"a student at exactly the threshold", true, 0, {"Day", "Week", "Month", "Year"}},
        {"a teacher one pixel narrower", false, -1, {"Day", "Week", "Month", "Students"}},
        {"a teacher at the threshold", false, 0, {"Day", "Week", "Month", "Year", "Students"}},
        {"a student one pixel narrower", true, -1, {"Day", "Week", "Month"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        std::vector<std::string> menu, views;
        json sizes, expected;
        // The two starting values differ, so the font check at the end cannot pass unless both
        // were really read.
        double font = -1, mainFont = -2;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(c.student);
            Enter(frames, kDaysRoom);
            const double roomWidth = Number(tovarin::rt::BuiltinVariable("room_width"));
            // The threshold is the room's width minus the case's figure. 0 makes them equal and
            // Year is offered; -1 puts the threshold one pixel above the width and Year drops out.
            SetGlobal("calendar_view_picker_show_year_room_width", N(roomWidth - c.belowRoomWidth));
            SetGlobal("calendar_view_picker_show_room_width", N(roomWidth + 1));  // the sidebar lists the views
            const ZVRValue picker = First(kViewPicker);
            // The menu is emptied so that the entries found afterwards must come from the layout
            // call below.
            Set(picker, "menu", Array({}));
            // The button font is made current first, so finding the main font afterwards shows
            // that the layout selected it. It is read before the measuring below changes the font
            // again.
            apptest::Builtin("draw_set_font", {Global("font_button")});
            apptest::Script(ktl_Script_sc_rm_general_arrange_objects, {First(kDays)});
            font = Number(apptest::Builtin("draw_get_font"));
            mainFont = Number(Global("font_main"));
            menu = Texts(Get(picker, "menu"));
            views = Texts(Get(Sidebar(), "views"));
            const double gap = Number(Global("height_mid")), n = double(menu.size());
            apptest::Builtin("draw_set_font", {Global("font_button")});
            // string_width measures in the current font, so the button font must be set here. The
            // tabs take a gap for each entry less half a gap: with 4 entries and a gap of 24 that
            // is 84, plus the widths of the labels.
            double w = gap * n - gap / 2;
            for (const std::string& label : menu) w += Number(apptest::Builtin("string_width", {Text(label)}));
            apptest::Builtin("draw_set_font", {Global("font_main")});
            sizes = {Field(picker, "w"), Field(picker, "h"), Field(picker, "gap")};
            expected = {w, 2 * Number(Global("event_height_max")), gap};
        });
        EXPECT_EQ(menu, c.menu);
        EXPECT_EQ(views, c.menu) << "the sidebar's view list follows";
        EXPECT_EQ(sizes, expected);
        EXPECT_EQ(font, mainFont);
    }
}

}  // namespace
