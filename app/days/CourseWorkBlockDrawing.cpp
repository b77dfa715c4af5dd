// The course-work blocks' painting (Draw Begin): each block keeps its own
// surface, paints its card into it (title band with time and name, grade
// line, description with links, corner icon, faded and overdue looks),
// places and feeds its task list, and copies the card into the course-work
// area's surface. The partial block paints the same card with a
// half-transparent band labelled "Start" or "Continue", measured against
// its share of the work, and without corner icon, grade or task list.
//
// Only the rows of a card that lie inside the area are painted: the block's
// surface holds card rows `surface_top` ... `surface_top` + its height, so a
// long description or a card scrolled mostly away costs what shows, not what
// it would measure whole.
//
// Invariants: a block paints only while its own or the area's `update` is
// set or the pointer is over it, and once more after the pointer leaves;
// the drawing target is the block's or the area's surface only inside this
// event and is always reset; an item without tasks counts as done exactly
// when it is completed (its second date is set).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/InstanceRecords.h"
#include "app/core/Scripts.h"
#include "app/days/CourseWorkBlockFrame.h"
#include "app/days/EventBoxPanel.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::days;

namespace {

constexpr double kOverdueRed = 0x0000FF;
constexpr double kIconGrey = 0x808080;
constexpr double kInset = 5;
constexpr double kNoTime = 1439;
// The task list's user events: its boxes placed under its tasks, its tasks
// and boxes read again, its scroll bar.
constexpr int kTaskListBoxesEvent = 0, kTaskListSizeEvent = 1, kTaskListLayoutEvent = 2;
constexpr double kOneDay = 1;

// What differs between the full block and the partial one.
struct Kind {
    bool partial = false;
};

void Fill(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)});
}

// A one-pixel outline over the pixels (x1, y1) … (x2, y2), both included,
// made of filled strips: a primitive outline lands one pixel up and left on
// a surface.
void Outline(double x1, double y1, double x2, double y2) {
    Fill(x1, y1, x2 + 1, y1 + 1);
    Fill(x1, y2, x2 + 1, y2 + 1);
    Fill(x1, y1, x1 + 1, y2 + 1);
    Fill(x2, y1, x2 + 1, y2 + 1);
}

ZVRValue Merge(const ZVRValue& a, const ZVRValue& b, double t) { return Call(g_Func_merge_colour, {a, b, Num(t)}); }

// The largest side a surface may have; a taller visible part (an area
// taller than any screen) is cut at the bottom rather than failing to paint.
constexpr double kLargestSide = 8192;

double Side(double v) { return std::clamp(std::floor(v), 1.0, kLargestSide); }

// The card rows [top, bottom) inside the area; empty (top == bottom) when
// the card lies wholly above or below it.
struct VisibleRows {
    double top = 0, bottom = 0;
};
VisibleRows RowsInsideArea(const AreaFrame& a, CInstance* self) {
    static const FieldName kY("y"), kH("h");
    const double y = std::floor(NumberField(self, kY)), h = std::floor(NumberField(self, kH));
    const double top = std::clamp(-y, 0.0, std::max(h, 0.0));
    return {top, std::clamp(std::ceil(a.h) - y, top, std::max(h, top))};
}

// Held names of the fields every block reads in every frame.
const FieldName kCardSurface("surface"), kCardW("w"), kCardSurfaceTop("surface_top"), kCardSurfaceRows("surface_rows");

void KeepSurface(CInstance* self, const VisibleRows& rows) {
    const ZVRValue surface = FieldOf(self, kCardSurface);
    const double w = NumberField(self, kCardW), h = rows.bottom - rows.top;
    // Rows coming into view (or leaving it) are painted afresh.
    if (NumberField(self, kCardSurfaceTop, -1) != rows.top || NumberField(self, kCardSurfaceRows, -1) != h) {
        SetField(self, "surface_top", Num(rows.top));
        SetField(self, "surface_rows", Num(h));
        SetField(self, "update", ZVRValue::Bool(true));
    }
    // A block not yet sized keeps one row: a surface of no height cannot exist.
    if (SurfaceExists(surface)) {
        if (SurfaceWidth(surface) != Side(w) || SurfaceHeight(surface) != Side(h)) {
            Call(g_Func_surface_resize, {surface, Num(Side(w)), Num(Side(h))});
            SetField(self, "update", ZVRValue::Bool(true));
        }
        return;
    }
    // Made a pixel too large, so the next frame resizes it and paints again.
    SetField(self, "surface", Call(g_Func_surface_create, {Num(Side(w + 1)), Num(Side(h + 1))}));
    SetField(self, "update", ZVRValue::Bool(true));
}

// The share of the item's tasks marked done; an item without tasks counts
// as done when it is completed and not done otherwise.
double Progress(CInstance* self, const ZVRValue& progressText) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_read, {list, progressText});
    const int n = int(Number(Call(g_Func_ds_list_size, {list})));
    int done = 0;
    for (int i = 0; i < n; ++i)
        if (Truthy(Call(g_Func_ds_list_find_value, {list, Num(i)}))) ++done;
    Call(g_Func_ds_list_destroy, {list});
    if (n == 0) return ItemCell(self, kColumnSecondDate) != kNoDate ? 1 : 0;
    return double(done) / n;
}

std::string TimeText(CInstance* self, double minutes) {
    return TextOf(RunScript(ktl_Script_sc_time_to_text, self, {Num(minutes)}));
}

double Entry(const ZVRValue& array, double index) { return Number(Element(array, int(index)), kNoTime); }

// The planned time: the end's text, in the one-day view start-end; none for
// an item whose planned times both say "no time".
std::string PlannedTime(CInstance* self, CInstance* course, bool oneDay) {
    const double item = NumberField(self, "course_item"_held);
    const double start = Entry(FieldOf(course, "start_times"_held), item),
                 end = Entry(FieldOf(course, "end_times"_held), item);
    if (start == kNoTime && end == kNoTime) return "";
    std::string t = TimeText(self, end);
    if (oneDay) t = TimeText(self, start) + "-" + t;
    return t;
}

std::string NameText(CInstance* self, CInstance* course, bool oneDay) {
    const std::string title = TextOf(FieldOf(self, "title"_held));
    if (!oneDay) return title;
    const std::string estimate =
        TextOf(RunScript(ktl_Script_sc_time_duration_to_text, self, {Num(ItemCell(self, kColumnEstimate, 0))}));
    return title + " (" + TextOf(FieldOf(course, "course_name"_held)) + ") ~ " + estimate;
}

void DrawText(double x, double y, const std::string& text) { Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}); }
double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }

// The corner button with its icon: 11 for a due date (darker while the
// pointer is on it), 15 for a completed item without one.
void CornerIcon(CInstance* self, const AreaFrame& a, const ZVRValue& colour, const ZVRValue& band, double w, double hm,
                double top) {
    const bool due = ItemCell(self, kColumnDue) != kNoDate;
    if (!due && ItemCell(self, kColumnSecondDate) == kNoDate) return;
    Call(g_Func_draw_set_colour, {band});
    Fill(w - hm, 1 - top, w - 1, hm - 1 - top);
    int icon = kSpriteCompleted;
    if (due) {
        if (CornerButton(a, self).Holds(PointerX(self), PointerY(self))) {
            const ZVRValue darker = RunScript(ktl_Script_sc_color_selected_darker, self, {colour});
            Call(g_Func_draw_set_colour, {Merge(colour, darker, 0.25)});
            Fill(w - hm, 1 - top, w - 1, hm - 1 - top);
        }
        icon = kSpriteDueDate;
    }
    const ZVRValue tint = Merge(Num(kIconGrey), RunScript(ktl_Script_sc_text_color, self, {colour}), 0.5);
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(icon), Num(-1), Num(w - hm + 1), Num(2 - top), Num(hm - 4), Num(hm - 4), tint, Num(1)});
}

bool HasTextLines(const ZVRValue& lines) {
    const int n = Length(lines);
    return n > 0 && !(n == 1 && TextOf(Element(Element(lines, 0), 0)).empty());
}

// The colours and state a card is painted with.
struct CardLook {
    ZVRValue background, band, colour;
    bool behind = false;  // progress below the card's threshold
    bool graded = false;
};

// The card's background, band, overdue frame, band texts, corner icon and
// grade line, into the current target, card rows moved up by `top`.
void PaintCard(CInstance* self, const AreaFrame& a, CInstance* course, const Kind& kind, const CardLook& look,
               double top) {
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double hm = Number(Global("height_mid"_held));
    const bool oneDay = NumberField(FirstInstance(kObjectDays), "days", 1) == kOneDay;
    Call(g_Func_draw_clear, {look.background});

    Call(g_Func_draw_set_colour, {look.band});
    if (kind.partial) Call(g_Func_draw_set_alpha, {Num(0.5)});
    Fill(1, 1 - top, w - 1, hm - 1 - top);
    Call(g_Func_draw_set_alpha, {Num(1)});

    if (NumberField(self, "start_date"_held) < Number(Global("today"_held)) && look.behind) {
        Call(g_Func_draw_set_colour, {Num(kOverdueRed)});
        Outline(1, 1 - top, w - 2, h - 2 - top);
    }

    // The band's texts take the colour that reads on the band as it is
    // drawn: a partial card's band is half see-through over the card, and a
    // card done or caught up has its band faded towards the page. Chosen for
    // the course's own colour (or that colour lightened), the texts stood
    // dark on a dark band in the dark theme and white on a pale one in the
    // light theme.
    const ZVRValue onBand = kind.partial ? Merge(look.background, look.band, 0.5) : look.band;
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {onBand})});
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    SetDrawFont(Global("font_main_bold"_held));
    std::string label;
    if (kind.partial)
        label = FlagField(self, "first"_held) ? "Start" : "Continue";
    else
        label = PlannedTime(self, course, oneDay);
    DrawText(kInset, hm / 2 - top, label);
    const double tw = Width(label + " ");
    SetDrawFont(Global("font_main"_held));
    DrawText(kInset + tw, hm / 2 - top, NameText(self, course, oneDay));

    if (!kind.partial) CornerIcon(self, a, look.colour, look.band, w, hm, top);

    Call(g_Func_draw_set_valign, {Num(kAlignTop)});
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    // The grade line belongs to the full card, with or without its task list.
    if (!kind.partial && look.graded) {
        Call(g_Func_draw_set_halign, {Num(kAlignRight)});
        const double grade = ItemCell(self, kColumnGrade);
        const std::string text = ItemCell(self, kColumnMarkWeight, 0) == 0
                                     ? "Verified as completed"
                                     : "Your grade: " + TextOf(Call(g_Func_string, {Num(grade)})) + "%";
        DrawText(w - kInset, hm + kInset - top, text);
        Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    }
}

// Held names of the fields a block's Draw Begin reads (every frame, the
// first few; the rest when it paints).
const FieldName kPaintMouseHover("mouse_hover"), kPaintUpdate("update"), kPaintCourse("course"),
    kPaintSurface("surface"), kPaintW("w"), kPaintTasksId("tasks_id"), kPaintPercent("percent"), kPaintY("y"),
    kPaintX("x"), kPaintDescription("description"), kPaintLineW("line_w"), kPaintLineFont("line_font"),
    kPaintLineText("line_text"), kPaintLineLinks("line_links"), kPaintLine("line"), kAreaUpdate("update");

const FieldName kCardH("h");

// A block found resting in its Draw Begin: its rows and surface as they
// were, the pointer off it, nothing to paint. While its variables stay as
// they were at `seal` (its size, surface, rows, flags), only what lies
// outside them can change the outcome: the area as read, the block's place,
// its surface's existence and size, the pointer and the area's `update`.
// A resting week's every block reads just those.
struct BlockResting {
    CInstance* block = nullptr;
    int32_t blockId = -1;
    CInstance* area = nullptr;
    int32_t areaId = -1;
    uint32_t namesEpoch = 0;
    uint64_t seal = 0;
    float x = 0, y = 0;
    double areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    ZVRValue surface;  // a number or a reference: nothing to retain
    double sideW = 0, sideH = 0;
    Rect rect;
};

BlockResting& BlockRestingOf(CInstance* block) {
    static InstanceRecords<BlockResting> records;
    return records.Of(block);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameArea(const BlockResting& r, const AreaFrame& a) {
    return r.area == a.area && r.areaId == a.area->i_id && SameBits(r.areaX, a.x) && SameBits(r.areaY, a.y) &&
           SameBits(r.areaW, a.w) && SameBits(r.areaH, a.h);
}

// Whether the record can stand for the full path's reads: the place is the
// built-ins x and y (the instance's own coordinates), every other name the
// block's own variable (a built-in would change without moving its change
// stamp), and the surface needs no retaining.
bool BlockRecordable(const ZVRValue& surface) {
    if (KIND_OF(&surface) != KIND_NUMBER && KIND_OF(&surface) != KIND_REF) return false;
    bool builtin = false;
    for (const FieldName* name : {&kPaintX, &kPaintY}) {
        if (name->Slot(false, &builtin) < 0 || !builtin) return false;
    }
    for (const FieldName* name :
         {&kPaintW, &kCardH, &kCardSurface, &kCardSurfaceTop, &kCardSurfaceRows, &kPaintMouseHover, &kPaintUpdate}) {
        if (name->Slot(false, &builtin) < 0 || builtin) return false;
    }
    return true;
}

void NoteBlockResting(CInstance* self, const AreaFrame& a, const VisibleRows& rows, uint64_t seal) {
    const ZVRValue surface = FieldOf(self, kCardSurface);
    if (!BlockRecordable(surface)) return;
    BlockResting& r = BlockRestingOf(self);
    r = BlockResting{self,
                     self->i_id,
                     a.area,
                     a.area->i_id,
                     g_variableNamesEpoch,
                     seal,
                     self->i_x,
                     self->i_y,
                     a.x,
                     a.y,
                     a.w,
                     a.h,
                     surface,
                     Side(NumberField(self, kCardW)),
                     Side(rows.bottom - rows.top),
                     BlockRect(a, self)};
}

// The full path's outcome while the block's record holds: true when it
// would find nothing to do (no surface to make or resize, the pointer off
// the block, no update raised). Only reads.
bool StillResting(CInstance* self, const AreaFrame& a) {
    const BlockResting& r = BlockRestingOf(self);
    if (r.block != self || r.blockId != self->i_id || r.namesEpoch != g_variableNamesEpoch || !SameArea(r, a) ||
        !VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(self)->m_zvvarsMap, r.seal))
        return false;
    if (!SameBits(r.x, self->i_x) || !SameBits(r.y, self->i_y)) return false;
    if (!SurfaceExists(r.surface) || SurfaceWidth(r.surface) != r.sideW || SurfaceHeight(r.surface) != r.sideH)
        return false;
    const MousePoint pointer = MouseSeenBy(self);
    if (r.rect.Holds(pointer.x, pointer.y) && a.Holds(pointer.x, pointer.y)) return false;
    return !FlagField(a.area, kAreaUpdate);
}

void Paint(CInstance* self, const Kind& kind) {
    const AreaFrame a = ReadArea();
    if (!a.area) return;
    if (StillResting(self, a)) return;
    // Sealed before the reads, so that a change after them is seen.
    const uint64_t seal = ArrayStampSeal();
    const VisibleRows rows = RowsInsideArea(a, self);
    KeepSurface(self, rows);
    // Everything below is drawn in card rows moved up by the rows above the
    // area. A card wholly outside it draws nothing (no target switch, no
    // text) but still places and feeds its task list.
    const double top = rows.top;
    const bool shown = rows.bottom > rows.top;
    const bool over = PointerOverBlock(a, self);
    // The pointer test first: both only read, and the panel's test (two
    // look-ups and a call) matters only for the block under the pointer.
    if (over && !PanelShowsEvent()) SetField(self, "mouse_hover", ZVRValue::Bool(true));
    if (!FlagField(self, kPaintMouseHover) && !FlagField(self, kPaintUpdate) && !FlagField(a.area, kAreaUpdate)) {
        if (!over) NoteBlockResting(self, a, rows, seal);
        return;
    }

    CInstance* course = InstanceOf(FieldOf(self, kPaintCourse));
    if (!course) return;
    const ZVRValue surface = FieldOf(self, kPaintSurface);
    SetField(self, "update", ZVRValue::Bool(false));

    const double w = NumberField(self, kPaintW);
    const double hm = Number(Global("height_mid"_held)), row = Number(Global("event_height_max"_held));
    const ZVRValue colour = FieldOf(course, "color"_held), primary = Global("primary"_held);
    const double alpha = Number(Global("alpha_highlight"_held));

    ZVRValue band = over ? RunScript(ktl_Script_sc_color_selected_darker, self, {colour}) : colour;
    CInstance* tasks = kind.partial ? nullptr : InstanceOf(FieldOf(self, kPaintTasksId));
    const double p = Progress(self, FieldOf(kind.partial ? self : tasks, "ds_progress_string"));
    const double threshold = kind.partial ? NumberField(self, kPaintPercent) : 1;
    ZVRValue background = Merge(primary, colour, alpha);
    if (!(p < threshold)) {
        background = Merge(primary, colour, alpha / 2);
        band = Merge(primary, band, 0.5);
    }
    const bool graded = ItemCell(self, kColumnGrade) != kNoDate;
    if (shown) {
        Call(g_Func_surface_set_target, {surface});
        PaintCard(self, a, course, kind, CardLook{background, band, colour, p < threshold, graded}, top);
    }

    double listY = a.y + NumberField(self, kPaintY) + hm + kInset;
    if (!kind.partial && graded) listY += row;
    if (tasks) {
        SetField(tasks, "x", Num(a.x + NumberField(self, kPaintX) + kInset));
        SetField(tasks, "y", Num(listY));
        SetField(tasks, "course_color", background);
        SetField(tasks, "w", Num(w - 10));
        Call(g_Func_event_user, {Num(kTaskListLayoutEvent)}, tasks);
        Call(g_Func_event_user, {Num(kTaskListSizeEvent)}, tasks);
        SetField(tasks, "update", ZVRValue::Bool(true));
    }

    // The description is laid out in the card's text font, and only again
    // when its text, the width or that font changed since the last paint.
    const ZVRValue font = Global("font_main"_held), description = FieldOf(self, kPaintDescription);
    SetDrawFont(font);
    if (NumberField(self, kPaintLineW, -1) != w - 10 || NumberField(self, kPaintLineFont, -1) != Number(font) ||
        TextOf(FieldOf(self, kPaintLineText)) != TextOf(description)) {
        RunScript(ktl_Script_sc_text_multiline, self, {description, Num(w - 10), ZVRValue::Bool(true)});
        SetField(self, "line_text", description);
        SetField(self, "line_w", Num(w - 10));
        SetField(self, "line_font", font);
    }
    const ZVRValue lines = FieldOf(self, kPaintLine);
    if (HasTextLines(lines)) {
        listY += Length(lines) * row + kInset;
        const double ty = hm + kInset + (graded && !kind.partial ? row : 0);
        if (shown) {
            Call(g_Func_draw_set_valign, {Num(kAlignTop)});
            Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
            Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
            RunScript(ktl_Script_sc_draw_text_links, self,
                      {Num(kInset), Num(ty - top), lines, FieldOf(self, kPaintLineLinks),
                       Num(a.x + NumberField(self, kPaintX)), Num(a.y + NumberField(self, kPaintY) + top),
                       Global("blue"_held), ZVRValue::Bool(false), ZVRValue::Bool(true)});
        }
    }
    if (tasks) {
        SetField(tasks, "y", Num(listY));
        if (CInstance* bar = InstanceOf(FieldOf(tasks, "scrollbar_id"_held))) {
            SetField(bar, "x", Num(NumberField(tasks, "x"_held) + NumberField(tasks, "w"_held)));
            SetField(bar, "y", Num(listY));
        }
        // The boxes stand where the list now stands, before the next mouse
        // events test the pointer against them. The list places them in its
        // own Draw Begin, which may come before this one: a block the plan
        // had just made (a copy taken in from the service replaces every
        // block) then left its boxes where the list was made, and a release
        // in the next step, on the box drawn under the pointer, was lost.
        Call(g_Func_event_user, {Num(kTaskListBoxesEvent)}, tasks);
    }

    if (!over) SetField(self, "mouse_hover", ZVRValue::Bool(false));
    if (!shown) return;
    Call(g_Func_surface_reset_target, {});
    Call(g_Func_surface_set_target, {FieldOf(a.area, "surface")});
    Call(g_Func_draw_surface, {surface, FieldOf(self, kPaintX), Num(NumberField(self, kPaintY) + top)});
    Call(g_Func_surface_reset_target, {});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_Draw_72) {
    (void)other, (void)argc, (void)args;
    Paint(self, Kind{});
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_partial_Draw_72) {
    (void)other, (void)argc, (void)args;
    Paint(self, Kind{true});
    return result;
}
