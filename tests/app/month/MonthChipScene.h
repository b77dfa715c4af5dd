// The month room in November 2026 (today the 11th, UTC) with course chips
// made as the program makes them: a shown course of fixture rows planned by
// a full re-plan, every row pinned to its day unless said otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/month/MonthScene.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace chipscene {

using namespace monthscene;

constexpr int kChip = 49, kSelector = 6;
constexpr double kColour = 0x40A0E0;
// 11 November 2026, 12:00 UTC.
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1794398400000000})";

// A day of 2026 as the runs (in UTC) number it, the same inside and outside a run.
inline double Day(int month, int day) {
    using namespace std::chrono;
    const sys_days date = year(2026) / month / day, epoch = year(1899) / December / 30;
    return double((date - epoch).count());
}

// A course row: name, pinned date, progress entries (a list's text form),
// completed date.
struct Item {
    std::string name = "Essay";
    double pinned = -1;
    std::vector<ZVRValue> progress = {};
    double completed = -1;
};

inline ZVRValue ProgressText(const std::vector<ZVRValue>& entries) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const ZVRValue& e : entries) apptest::Builtin("ds_list_add", {list, e});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

inline ZVRValue RowOf(const Item& i) {
    return Array({Text(i.name), Text(""), N(60), N(i.pinned), N(0), ProgressText(i.progress), N(i.completed), N(0),
                  Text(""), N(-1), ProgressText({}), N(-1), N(0), N(0)});
}

// Enters the month room on 11 November 2026 with no course planned.
inline void EnterNovember(const HarnessFrames& frames) {
    Set(First(kPersistent), "view_date", N(Day(11, 11)));
    EnterMonth(frames);
    if (Count(kGestures) == 0) Make(kGestures);
    tovarin::rt::SetGlobal("course_drag", Array({}));
    frames(1);
}

// A shown course of the rows over November, the only one in the sidebar,
// planned and laid out.
inline ZVRValue MakeCourse(const HarnessFrames& frames, const std::vector<Item>& items, double height = -1) {
    const ZVRValue course = schedtest::Course("automatic", Day(11, 1), Day(11, 30));
    ZVRValue content = Array({});
    for (size_t r = 0; r < items.size(); ++r) tovarin::rt::SetElement(content, int(r), RowOf(items[r]));
    Set(course, "course_content", content);
    Set(course, "course_name", Text("Biology"));
    Set(course, "color", N(kColour));
    Set(course, "show", B(true));
    Set(course, "order", N(0));
    Set(course, "bars_only", B(false));
    // A new course's chips are two rows high; a given height replaces it.
    if (height >= 0) Set(course, "event_height", N(height));
    Set(course, "days_to_get_back_on_track", N(0));
    Set(First(kSelector), "list", Array({Array({N(1), Text("course"), course})}));
    apptest::Script(ktl_Script_sc_ai_change, {B(true), B(true)});
    frames(2);
    return course;
}

inline std::vector<ZVRValue> Chips() {
    std::vector<ZVRValue> out;
    for (int i = 0; i < Count(kChip); ++i) out.push_back(Find(kChip, i));
    return out;
}
inline ZVRValue ChipOfRow(int row) {
    for (const ZVRValue& c : Chips())
        if (Num(c, "course_item") == row) return c;
    return N(-4);
}
inline double Cell(const ZVRValue& course, int row, int column) {
    return Number(Element(Element(Get(course, "course_content"), row), column), -999);
}

// The chip's rectangle in room coordinates.
struct Rect {
    double x0, y0, x1, y1;
    double MidX() const { return (x0 + x1) / 2; }
    double MidY() const { return (y0 + y1) / 2; }
};
inline Rect ChipRect(const ZVRValue& chip) {
    const ZVRValue month = First(kMonth);
    const double left = Num(month, "x") + Num(chip, "draw_x");
    const double top = Num(month, "y") - Num(month, "header_h") + Num(chip, "draw_y");
    return {left, top, left + Num(chip, "w") - Num(chip, "indent"),
            top + Num(tovarin::rt::InstanceVariable(chip, "course"), "event_height")};
}

// A gesture's user event to every chip with the pointer at (mx, my).
inline void SendChips(int event, double mx, double my) {
    Harness_Act(R"([{"user_event": {"object": "ob_month_course_event", "all": true, "event": )" +
                std::to_string(event) + R"(, "mouse_x": )" + std::to_string(mx) + R"(, "mouse_y": )" +
                std::to_string(my) + "}}]");
}

// A cell's top left corner in room coordinates.
inline double CellX(int cell) { return Num(First(kMonth), "x") + Num(First(kMonth), "w") / 7 * (cell % 7); }
inline double CellY(int cell) { return Num(First(kMonth), "y") + Num(First(kMonth), "h") / 6 * (cell / 7); }

// One channel of a read pixel, and whether a pixel is there and within
// `tolerance` of colour `b` in each of red, green and blue.
inline int Channel(uint32_t c, int i) { return int((c >> (8 * i)) & 0xFF); }
inline bool Near(std::optional<uint32_t> a, double b, int tolerance = 3) {
    if (!a) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(Channel(*a, i) - Channel(uint32_t(b), i)) > tolerance) return false;
    return true;
}

}  // namespace chipscene
