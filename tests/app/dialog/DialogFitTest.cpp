// Every dialog fits the room it opens in: each overlay room and page (About,
// Add Calendars, Add Student, the blank dialog, Back on track, Print, the
// five preferences pages and the course editor's four tabs) opened in a
// running program at 800x600, 1024x768 (the program's default window) and
// 1920x1080, in the light and the dark theme, at the smallest and the
// largest text size. For each, the window, its title strip, its close box
// and its foot buttons lie in the room and are drawn there whole, and every
// control the page shows lies inside the window, with none over a foot
// button; no text runs past the window's right edge, and nothing but the
// course editor's tab bar draws in the tab bar's box. Every frame is written
// as PNG into the build tree (fit-frames/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;
using apptest::Builtin;

constexpr int kSmallestText = 10, kLargestText = 16;
constexpr int kTabEdit = 0, kTabShare = 3;
constexpr int kEventStep = 3;
constexpr double kBlockUnder = 3;  // a button's drawn block may lose this much at its rounded corners

struct RoomSize {
    int w, h;
};
struct Look {
    bool dark;
    int textSize;
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double Right() const { return x + w; }
    double Bottom() const { return y + h; }
    bool Inside(const Rect& outer) const {
        return x >= outer.x && y >= outer.y && Right() <= outer.Right() && Bottom() <= outer.Bottom();
    }
    bool Meets(const Rect& o) const { return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom(); }
};
std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

// The objects whose instances a dialog places as its controls; a control
// that draws into a panel's surface is the panel's business.
constexpr int kControls[] = {2, 3, 4, 10, 11, 13, 15, 16, 19, 22, 23, 43, 44, 52, 55, 57, 63, 64, 65, 66, 67, 71};
constexpr int kScrollbar = 57, kTimePicker = 67, kDatePicker = 23, kStudent = 62;

// A control's box in the room: a closed picker is its field.
Rect BoxOf(const ZVRValue& id) {
    Rect r{FieldNumber(id, "x"), FieldNumber(id, "y"), FieldNumber(id, "w"), FieldNumber(id, "h")};
    const double object = Number(BuiltinVariable("object_index", InstanceOf(id)));
    if ((object == kTimePicker || object == kDatePicker) && FieldNumber(id, "mode") <= 0)
        r.w = FieldNumber(id, "w_min"), r.h = FieldNumber(id, "h_min");
    return r;
}

bool Shown(const ZVRValue& id) {
    if (!Truthy(BuiltinVariable("visible", InstanceOf(id)))) return false;
    if (InstanceOf(Field(id, "draw_to_surface"))) return false;
    // A scroll bar with nothing to scroll draws nothing.
    if (Number(BuiltinVariable("object_index", InstanceOf(id))) == kScrollbar && !FieldFlag(id, "bar_show"))
        return false;
    return FieldNumber(id, "w") > 0 && FieldNumber(id, "h") > 0;
}

struct Control {
    std::string name;
    ZVRValue id;
    Rect box;
};

std::vector<Control> ShownControls() {
    std::vector<Control> all;
    for (const int object : kControls) {
        const int n = int(Count(object));
        for (int i = 0; i < n; ++i) {
            const ZVRValue id = Call(g_Func_instance_find, {Num(object), Num(i)});
            if (!InstanceOf(id) || !Shown(id)) continue;
            const std::string name = TextOf(Builtin("object_get_name", {Num(object)})) + "#" +
                                     std::to_string(int(Number(id))) + " '" + FieldText(id, "text") + "'";
            all.push_back({name, id, BoxOf(id)});
        }
    }
    return all;
}

// The frame folder of the build tree.
std::string FramesFolder() {
    const std::filesystem::path folder = std::filesystem::path(TOVARIN_FIT_FRAMES_DIR);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

std::string SaveFrame(const HarnessFrame& frame, const std::string& name) {
    const std::string written = frame.SavePNG(name);
    const std::filesystem::path kept = std::filesystem::path(FramesFolder()) / (name + ".png");
    std::error_code ec;
    std::filesystem::copy_file(written, kept, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? written : kept.string();
}

// Nothing but the course editor's tab bar draws in the tab bar's box: drawn
// once more without the bar, the box shows the window's body alone (a tab's
// opening text or its list buttons under the bar would show there).
void CheckTabBarClear(const HarnessFrames& frames, const std::string& view) {
    const ZVRValue tabs = First(kViewPicker);
    if (Room() != kRoomCourseEditor || !InstanceOf(tabs)) return;
    const Rect bar{FieldNumber(tabs, "x"), FieldNumber(tabs, "y"), FieldNumber(tabs, "w"), FieldNumber(tabs, "h")};
    Put(tabs, "visible", ZVRValue::Bool(false));
    frames(1);
    const HarnessFrame frame = Harness_Frame();
    Put(tabs, "visible", ZVRValue::Bool(true));
    frames(1);
    const auto ink = frame.BoundingBox(HarnessBox{int(bar.x), int(bar.y), int(bar.Right() - 1), int(bar.Bottom() - 1)},
                                       uint32_t(Number(Global("primary"))));
    EXPECT_FALSE(ink.has_value()) << "drawn under the tab bar " << bar << ": (" << ink->x1 << ", " << ink->y1 << ")-("
                                  << ink->x2 << ", " << ink->y2 << "); frame "
                                  << SaveFrame(frame, view + "_without_tabs");
}

// Nothing but a scrolling preferences page's scroll bar draws in the bar's
// box: drawn once more without the bar, the box shows the window's body
// alone (a page text wrapped under the bar, or a control beside it, would
// show there).
void CheckPageBarClear(const HarnessFrames& frames, const std::string& view) {
    const ZVRValue w = Window();
    const ZVRValue bar = Field(w, "page_scrollbar_id");
    if (Room() != kRoomPreferences || !FieldFlag(w, "page_scrolls") || !InstanceOf(bar)) return;
    const Rect box{FieldNumber(bar, "x"), FieldNumber(bar, "y"), FieldNumber(bar, "w"), FieldNumber(bar, "h")};
    Put(bar, "visible", ZVRValue::Bool(false));
    frames(1);
    const HarnessFrame frame = Harness_Frame();
    Put(bar, "visible", ZVRValue::Bool(true));
    frames(1);
    const auto ink = frame.BoundingBox(HarnessBox{int(box.x), int(box.y), int(box.Right() - 1), int(box.Bottom() - 1)},
                                       uint32_t(Number(Global("primary"))));
    EXPECT_FALSE(ink.has_value()) << "drawn under the page's scroll bar " << box << ": (" << ink->x1 << ", " << ink->y1
                                  << ")-(" << ink->x2 << ", " << ink->y2 << "); frame "
                                  << SaveFrame(frame, view + "_without_bar");
}

// The checks on one open dialog, as drawn in the last frame.
void CheckFits(const std::string& view) {
    SCOPED_TRACE(view);
    const HarnessFrame frame = Harness_Frame();
    const std::string png = SaveFrame(frame, view);
    SCOPED_TRACE("frame " + png);
    const Rect room{0, 0, RoomWidth(), RoomHeight()};
    const ZVRValue w = Window();
    ASSERT_TRUE(InstanceOf(w));
    const Rect win{FieldNumber(w, "x"), FieldNumber(w, "y"), FieldNumber(w, "w"), FieldNumber(w, "h")};
    // The outline is drawn on the far edges too, so they must be room pixels.
    EXPECT_TRUE((Rect{win.x, win.y, win.w + 1, win.h + 1}).Inside(room)) << "window " << win << " room " << room;

    const double header = FieldNumber(w, "header_h"), colour = FieldNumber(w, "color");
    // The title's ink in the strip left of the close box, starting at its
    // left margin; the cross in the close box.
    const auto title = frame.BoundingBox(
        HarnessBox{int(win.x + 1), int(win.y + 1), int(win.Right() - header - 1), int(win.y + header - 1)},
        uint32_t(colour));
    ASSERT_TRUE(title.has_value()) << "no title drawn";
    EXPECT_GE(title->x1, win.x + 4);
    const auto cross = frame.BoundingBox(
        HarnessBox{int(win.Right() - header + 1), int(win.y + 1), int(win.Right() - 1), int(win.y + header - 1)},
        uint32_t(colour));
    EXPECT_TRUE(cross.has_value()) << "no close cross drawn";

    // The foot buttons: inside the window, drawn whole, covered by nothing.
    const double body = Number(Room() == kRoomBackOnTrack ? Num(200) : Global("primary"));
    std::vector<Control> shown = ShownControls();
    for (const char* name : {"button_0", "button_1"}) {
        const ZVRValue button = Field(w, name);
        if (!InstanceOf(button) || !Truthy(BuiltinVariable("visible", InstanceOf(button)))) continue;
        const Rect b = BoxOf(button);
        EXPECT_TRUE(b.Inside(win)) << name << " " << b << " outside the window " << win;
        const auto drawn =
            frame.BoundingBox(HarnessBox{int(b.x), int(b.y), int(b.Right() - 1), int(b.Bottom() - 1)}, uint32_t(body));
        ASSERT_TRUE(drawn.has_value()) << name << " not drawn";
        EXPECT_LE(drawn->x1, b.x + kBlockUnder) << name;
        EXPECT_GE(drawn->x2, b.Right() - 1 - kBlockUnder) << name;
        EXPECT_LE(drawn->y1, b.y + kBlockUnder) << name;
        EXPECT_GE(drawn->y2, b.Bottom() - 1 - kBlockUnder) << name;
        for (const Control& c : shown) {
            if (Number(c.id) == Number(button)) continue;
            EXPECT_FALSE(c.box.Meets(b)) << c.name << " " << c.box << " over " << name << " " << b;
        }
    }
    // No text runs past the window's right edge: the room's strip just right
    // of the outline is the veiled background alone, one colour.
    const int stripLeft = int(win.Right()) + 2, stripRight = std::min(int(win.Right()) + 6, int(room.Right()) - 1);
    if (stripLeft <= stripRight) {
        const auto veil = frame.At(stripLeft, win.y + header + 1);
        ASSERT_TRUE(veil.has_value());
        const auto ink =
            frame.BoundingBox(HarnessBox{stripLeft, int(win.y + header), stripRight, int(win.Bottom() - 1)}, *veil);
        EXPECT_FALSE(ink.has_value()) << "drawn past the window's right edge at (" << ink->x1 << ", " << ink->y1 << ")";
    }
    // Every control the page shows lies in the window, below its title strip.
    const Rect page{win.x, win.y + header, win.w, win.h - header};
    for (const Control& c : shown) EXPECT_TRUE(c.box.Inside(page)) << c.name << " " << c.box << " outside " << page;
}

// The look: text size and theme set as the preferences apply them.
void SetLook(const HarnessFrames& frames, const Look& look) {
    SetGlobal("font_size", Num(look.textSize));
    apptest::Script(ktl_Script_sc_fonts_set);
    SetGlobal("dark_mode", ZVRValue::Bool(look.dark));
    apptest::Script(ktl_Script_sc_dark_mode);
    frames(1);
}

// A teacher with a course open and two students, as the course editor
// finds them.
void TeacherWithCourse() {
    SignedIn(false);
    OpenBiologyCourse();
    Put(Controller(), "new_course", ZVRValue::Bool(false));
    int order = 0;
    for (const char* name : {"Ada Lovelace", "Grace Hopper"}) {
        const ZVRValue s = Make(kStudent);
        Put(s, "name", Text(name));
        Put(s, "username", Text(std::string(name).substr(0, 3)));
        Put(s, "order", Num(order++));
        Put(s, "courses", Array({}));
    }
}

void ShowPreferencesPage(const HarnessFrames& frames, int item) {
    const ZVRValue list = Field(Window(), "navigation_id");
    Put(list, "selected", Num(item));
    Put(list, "update", ZVRValue::Bool(true));  // the list shows the page picked, as a click leaves it
    Call(g_Func_event_user, {Num(1)}, InstanceOf(Window()));
    frames(2);
}

void ShowTab(const HarnessFrames& frames, int tab) {
    const ZVRValue tabs = First(kViewPicker);
    if (Number(Field(tabs, "selection")) == tab) return;
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(tab));
    Call(g_Func_event_user, {Num(1)}, InstanceOf(tabs));
    frames(3);
}

struct View {
    const char* name;
    std::function<void(const HarnessFrames&)> open;
};

std::vector<View> Views() {
    std::vector<View> views;
    const struct {
        const char* name;
        int room;
        const char* title;
    } plain[] = {{"about", kRoomAbout, "About"},
                 {"add_calendars", kRoomAddCalendars, "Add Calendars"},
                 {"add_student", kRoomAddStudent, "Add Student"},
                 {"blank", kRoomBlankDialog, "Dialog"},
                 {"back_on_track", kRoomBackOnTrack, "Back on track"},
                 {"print", kRoomPrint, "Print"}};
    for (const auto& p : plain)
        views.push_back({p.name, [p](const HarnessFrames& frames) {
                             Open(frames, p.room, p.title);
                             frames(2);
                         }});
    const char* pages[] = {"user_interface", "time_settings", "skew", "grading", "share_calendar", "permissions"};
    for (int i = 0; i < 6; ++i)
        views.push_back({pages[i], [i](const HarnessFrames& frames) {
                             if (Room() != kRoomPreferences) Open(frames, kRoomPreferences, "Preferences");
                             ShowPreferencesPage(frames, i);
                         }});
    const char* tabs[] = {"editor_edit", "editor_generate", "editor_import", "editor_share"};
    for (int tab = kTabEdit; tab <= kTabShare; ++tab)
        views.push_back({tabs[tab], [tab](const HarnessFrames& frames) {
                             if (Room() != kRoomCourseEditor) Open(frames, kRoomCourseEditor, "Biology");
                             frames(2);
                             ShowTab(frames, tab);
                         }});
    return views;
}

std::string Named(const RoomSize& size, const Look& look, const char* view) {
    std::ostringstream o;
    o << "fit_" << size.w << "x" << size.h << "_" << (look.dark ? "dark" : "light") << "_" << look.textSize << "_"
      << view;
    return o.str();
}

class DialogFit : public testing::TestWithParam<std::tuple<RoomSize, Look>> {};

TEST_P(DialogFit, EveryDialogAndPageFitsTheRoom) {
    const auto& [size, look] = GetParam();
    SaveArea area;
    const std::string fixture =
        R"({"tz": "UTC0", "window": [)" + std::to_string(size.w) + ", " + std::to_string(size.h) + "]}";
    Harness_Run(fixture, [&, &size = size, &look = look](const HarnessFrames& frames) {
        frames(1);
        ASSERT_EQ(RoomWidth(), size.w);
        ASSERT_EQ(RoomHeight(), size.h);
        SetLook(frames, look);
        TeacherWithCourse();
        // The share calendar page lists the sidebar's rows: [name, _, record].
        Put(Controller(), "temp_list_of_ccs_ordered",
            Array({Array({Text("Biology"), Num(0), Field(Controller(), "course_id")})}));
        for (const View& v : Views()) {
            v.open(frames);
            CheckFits(Named(size, look, v.name));
            CheckTabBarClear(frames, Named(size, look, v.name));
            CheckPageBarClear(frames, Named(size, look, v.name));
        }
    });
}

// The room as the controller sizes it when the program's window changes
// size (a headless run's window keeps its size, so the room is set here).
void SetRoomSize(double w, double h) {
    for (const auto& [name, value] : {std::pair{"room_width", w}, std::pair{"room_height", h}}) {
        ZVRValue v{value};
        Variable_SetBuiltIn_Direct(nullptr, Code_Variable_Find(name), ARRAY_INDEX_NONE, &v);
    }
}

void StepWindow() { Call(g_Func_event_perform, {Num(kEventStep), Num(0)}, InstanceOf(Window())); }

// Every shown control of the open dialog lies in its window, and the window
// in the room.
void CheckInside(const std::string& view) {
    SCOPED_TRACE(view);
    const ZVRValue w = Window();
    const Rect room{0, 0, RoomWidth(), RoomHeight()};
    const Rect win{FieldNumber(w, "x"), FieldNumber(w, "y"), FieldNumber(w, "w"), FieldNumber(w, "h")};
    EXPECT_TRUE((Rect{win.x, win.y, win.w + 1, win.h + 1}).Inside(room)) << "window " << win << " room " << room;
    for (const Control& c : ShownControls()) EXPECT_TRUE(c.box.Inside(win)) << c.name << " " << c.box;
}

// The program's window resized while a dialog is open: at its next step the
// dialog fits the smaller room (clamped and laid out again) and it takes
// back its own size when the room grows again.
TEST(DialogRefit, ANewRoomSizeRefitsTheOpenDialog) {
    SaveArea area;
    Harness_Run(R"({"tz": "UTC0", "window": [1920, 1080]})", [&](const HarnessFrames& frames) {
        frames(1);
        SetLook(frames, Look{false, kLargestText});
        TeacherWithCourse();
        // The share calendar page lists the sidebar's rows: [name, _, record].
        Put(Controller(), "temp_list_of_ccs_ordered",
            Array({Array({Text("Biology"), Num(0), Field(Controller(), "course_id")})}));
        for (const View& v : Views()) {
            const std::string name = v.name;
            if (name != "add_student" && name != "print" && name != "user_interface" && name != "editor_edit" &&
                name != "editor_generate")
                continue;
            v.open(frames);
            const double wide = FieldNumber(Window(), "w"), tall = FieldNumber(Window(), "h");
            SetRoomSize(800, 600);
            StepWindow();
            CheckInside("800x600 " + name);
            SetRoomSize(1920, 1080);
            StepWindow();
            EXPECT_EQ(FieldNumber(Window(), "w"), wide) << name;
            // The add-student window's height follows its welcome text.
            if (name != "add_student") {
                EXPECT_EQ(FieldNumber(Window(), "h"), tall) << name;
            }
            CheckInside("1920x1080 " + name);
            Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
            frames(2);
        }
    });
}

// The sizes and looks, named (a macro's arguments cannot hold braces).
const RoomSize kSmallRoom{800, 600}, kDefaultRoom{1024, 768}, kLargeRoom{1920, 1080};
const Look kLightSmall{false, kSmallestText}, kDarkSmall{true, kSmallestText}, kLightLarge{false, kLargestText},
    kDarkLarge{true, kLargestText};

std::string CaseName(const testing::TestParamInfo<std::tuple<RoomSize, Look>>& info) {
    const RoomSize& size = std::get<0>(info.param);
    const Look& look = std::get<1>(info.param);
    return std::to_string(size.w) + "x" + std::to_string(size.h) + (look.dark ? "_dark_" : "_light_") +
           std::to_string(look.textSize);
}

INSTANTIATE_TEST_SUITE_P(SizesThemesAndTextSizes, DialogFit,
                         testing::Combine(testing::Values(kSmallRoom, kDefaultRoom, kLargeRoom),
                                          testing::Values(kLightSmall, kDarkSmall, kLightLarge, kDarkLarge)),
                         CaseName);

}  // namespace
