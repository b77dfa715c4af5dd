// The month view's layout pass `sc_ob_month_process_drawing`: every span and
// every course chip of the grid, listed in the controller's `event_list`
// with its sort key, ordered, and placed row by row in that order (spans
// through `sc_ob_month_event_process`, chips as
// `sc_ob_month_course_process_drawing` places them, each run of chips
// through one placer that reads the grid's shape once); the open day window
// takes the height of its day's rows and is filled again; the controller
// repaints. The list is written straight into a live grid.
//
// Order: spans carry a text key (the day, length, calendar and start time
// as a number's text, then the title) and compare among themselves by their
// bytes; chips carry a number (day, course, item) and compare by value. A
// span meets a chip by the number at the head of its text, the span first
// on a tie; a text without a number at its head goes last. The two orders
// are merged, so each kind keeps its own order whatever the other holds.
//
// Invariants: `event_list` only grows, and rows from `event_counter` on hold
// 0 in both columns; day-window copies are never listed; `update` is true
// when the pass returns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/OwnCells.h"
#include "app/core/Scripts.h"
#include "app/daysview/MonthChipLayout.h"
#include "app/month/MonthGrid.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsTables.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kDayFraction = 0.9;
constexpr double kOrderWeight = 100;
constexpr double kMinuteWeight = 100;
constexpr double kItemWeight = 100;
constexpr double kWindowSlack = 30;
constexpr int kLayoutEvent = 0;
constexpr double kListColumns = 2;

// Read for every span and chip of the month at each pass.
const FieldName kStartDate("start_date"), kEndDate("end_date"), kCalendar("calendar"), kOrder("order"),
    kStartTime("start_time"), kTitle("title"), kCourse("course"), kCourseItem("course_item");

struct Entry {
    CInstance* item = nullptr;
    double id = 0;
    bool span = false;
    std::string text;   // a span's key
    double number = 0;  // a chip's key, or the number at the head of a span's key
    // A chip's day and course as read for its key: nothing the pass runs
    // before the chip is placed writes a chip.
    ZVRValue startDate;
    CInstance* course = nullptr;
};

struct EntryLists {
    std::vector<Entry> spans, chips;
    bool busy = false;
};

// Marks the lists taken for one pass and empties them when it ends.
class ListsInUse {
public:
    explicit ListsInUse(EntryLists& lists) : lists_(lists) { lists_.busy = true; }
    ListsInUse(const ListsInUse&) = delete;
    ListsInUse& operator=(const ListsInUse&) = delete;
    ~ListsInUse() {
        lists_.spans.clear();
        lists_.chips.clear();
        lists_.busy = false;
    }

private:
    EntryLists& lists_;
};

// The number a text begins with; NaN when it begins with none.
double HeadNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    return end == begin ? std::numeric_limits<double>::quiet_NaN() : v;
}

double Head(const Entry& e) { return std::isnan(e.number) ? std::numeric_limits<double>::infinity() : e.number; }

Entry SpanEntry(CInstance* span) {
    Entry e{span, IdOf(span), true, {}, 0, {}, nullptr};
    const double start = NumberField(span, kStartDate), end = NumberField(span, kEndDate);
    CInstance* calendar = InstanceOf(FieldOf(span, kCalendar));
    const double key = start + kDayFraction / (end - start + 1) + NumberField(calendar, kOrder) * kOrderWeight +
                       NumberField(span, kStartTime) / kMinuteWeight;
    e.text = TextOf(Call(g_Func_string, {Num(key)})) + TextOf(Call(g_Func_string, {FieldOf(span, kTitle)}));
    e.number = HeadNumber(e.text);
    return e;
}

// The chip's own value of `name` as FieldOf reads it, its own cell read
// through `cells` where FieldOf would copy that cell whole.
ZVRValue ChipField(OwnCellRun& cells, CInstance* chip, const FieldName& name) {
    const RValue* own = cells.Get(name);
    if (own && Variable_IsReadWhole(own) && KIND_OF(own) != KIND_UNSET) return static_cast<const ZVRValue&>(*own);
    return FieldOf(chip, name);
}

Entry ChipEntry(CInstance* chip) {
    // Three fields of each chip of the month, read through one run of its cells.
    OwnCellRun cells(chip);
    CInstance* course = InstanceOf(ChipField(cells, chip, kCourse));
    ZVRValue startDate = ChipField(cells, chip, kStartDate);
    const double key =
        Number(startDate) + NumberField(course, kOrder) * kOrderWeight + cells.Number(kCourseItem, 0) / kItemWeight;
    return {chip, IdOf(chip), false, {}, key, std::move(startDate), course};
}

// Spans in the order of their texts, chips in the order of their numbers,
// merged by the head numbers. The entries stay where they are: only
// pointers to them are sorted and merged.
std::vector<const Entry*> Ordered(const std::vector<Entry>& spanEntries, const std::vector<Entry>& chipEntries) {
    std::vector<const Entry*> spans, chips;
    spans.reserve(spanEntries.size());
    chips.reserve(chipEntries.size());
    for (const Entry& e : spanEntries) spans.push_back(&e);
    for (const Entry& e : chipEntries) chips.push_back(&e);
    std::stable_sort(spans.begin(), spans.end(), [](const Entry* a, const Entry* b) { return a->text < b->text; });
    std::stable_sort(chips.begin(), chips.end(), [](const Entry* a, const Entry* b) { return Head(*a) < Head(*b); });
    std::vector<const Entry*> all;
    all.reserve(spans.size() + chips.size());
    size_t s = 0, c = 0;
    while (s < spans.size() || c < chips.size()) {
        const bool takeSpan = c == chips.size() || (s < spans.size() && !(Head(*chips[c]) < Head(*spans[s])));
        all.push_back(takeSpan ? spans[s++] : chips[c++]);
    }
    return all;
}

// Each cell's mask and overflow count start at the number 0.
void ResetCells(CInstance* month) {
    SetField(month, "calendar_fill", Call(g_Func_array_create, {Num(kCells), Num(0)}));
    SetField(month, "calendar_overflow_count", Call(g_Func_array_create, {Num(kCells), Num(0)}));
}

// The grid a value names when it is a live grid's handle, which the grid
// built-ins accept without a word; else null.
CDS_Grid* LiveGrid(const ZVRValue& list) {
    const int slot = DsQuietSlot(list, DS_TAG_GRID, false);
    return slot < 0 ? nullptr : thegrids.Get(slot);
}

// One cell of the list, straight into `grid` (the live grid the list names,
// or null) when the cell lies inside it (where the built-in would write it
// the same way), else through the built-in with its warnings.
void SetCell(CDS_Grid* grid, const ZVRValue& list, int x, int y, const ZVRValue& value) {
    if (grid && grid->m_pCells && x < grid->m_Width && y < grid->m_Height) {
        grid->Set(x, y, &value);
        return;
    }
    Call(g_Func_ds_grid_set, {list, Num(x), Num(y), value});
}

// Writes the ordered items into the list, growing it a row at a time.
void WriteList(CInstance* month, const std::vector<const Entry*>& items) {
    const ZVRValue list = FieldOf(month, "event_list"_held);
    Call(g_Func_ds_grid_clear, {list, Num(0)});
    double height = Number(Call(g_Func_ds_grid_height, {list}));
    // The handle is read again after anything the built-ins did to the grid.
    CDS_Grid* grid = LiveGrid(list);
    int counter = 0;
    for (const Entry* item : items) {
        const Entry& e = *item;
        if (height < counter + 1) {
            Call(g_Func_ds_grid_resize, {list, Num(kListColumns), Num(counter + 1)});
            height = counter + 1;
            grid = LiveGrid(list);
        }
        SetCell(grid, list, 0, counter, Num(e.id));
        SetCell(grid, list, 1, counter, e.span ? Text(e.text) : Num(e.number));
        ++counter;
    }
    SetField(month, "event_counter", Num(counter));
}

// The window's height down to the lowest taken row of its day; a day
// without a taken row keeps only the title line and the margin.
double WindowHeight(CInstance* month) {
    const ZVRValue mask = Element(FieldOf(month, "calendar_fill"_held), int(NumberField(month, "show_more"_held, -1)));
    const double rows = KIND_OF(&mask) == KIND_INT64 ? double(mask.v64) : Number(mask, 0);
    const double pitch = Number(Global("event_height_min"_held)) + 2, line = Number(Global("event_height_max"_held));
    if (!(rows > 0)) return line + kWindowSlack;
    return (std::floor(std::log2(rows)) + 1) * pitch + line + kWindowSlack;
}

void RefillWindow(CInstance* month) {
    CInstance* window = FirstInstance(kObjectMonthDayWindow);
    if (!window || !FlagField(window, "visible"_held)) return;
    SetField(window, "h", Num(WindowHeight(month)));
    Call(g_Func_instance_destroy, {Num(kObjectMonthEventDayWindow)}, month);
    std::vector<CInstance*> items;
    ForEachWith(Num(kObjectMonthEvent), [&](CInstance* span) { items.push_back(span); });
    ForEachWith(Num(kObjectMonthCourseEvent), [&](CInstance* chip) { items.push_back(chip); });
    for (CInstance* item : items) Call(g_Func_event_user, {Num(kLayoutEvent)}, item);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_month_process_drawing) {
    (void)self, (void)other, (void)argc, (void)args;
    CInstance* month = MonthView();
    if (!month) return result;
    ResetCells(month);
    // The entry lists keep their room from one pass to the next (a month
    // holds about as many items each time); a pass run from inside another
    // has lists of its own. They are emptied when the pass ends.
    static EntryLists kept;
    EntryLists nested;
    EntryLists& lists = kept.busy ? nested : kept;
    const ListsInUse inUse(lists);
    std::vector<Entry>& spans = lists.spans;
    std::vector<Entry>& chips = lists.chips;
    ForEachWith(Num(kObjectMonthEvent), [&](CInstance* span) {
        if (ObjectOf(span) == kObjectMonthEvent) spans.push_back(SpanEntry(span));
    });
    ForEachWith(Num(kObjectMonthCourseEvent), [&](CInstance* chip) { chips.push_back(ChipEntry(chip)); });
    const std::vector<const Entry*> items = Ordered(spans, chips);
    WriteList(month, items);
    // Runs of chips are placed through one placer; a span between them
    // reads and writes the cells itself, so the placer hands them back first.
    tovarin::daysview::MonthChipPlacer placer(month);
    for (const Entry* entry : items) {
        const Entry& e = *entry;
        CInstance* item = InstanceOf(Num(e.id));
        if (!item || !(e.id > 0)) continue;
        if (e.span) {
            placer.Finish();
            RunScript(ktl_Script_sc_ob_month_event_process, item);
            continue;
        }
        // The chip's own day and course, unless it is not the instance read.
        if (item == e.item)
            placer.Place(item, e.startDate, e.course);
        else
            placer.Place(item, FieldOf(item, kStartDate), InstanceOf(FieldOf(item, kCourse)));
    }
    placer.Finish();
    RefillWindow(month);
    SetField(month, "update", ZVRValue::Bool(true));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_month_process_drawing)
