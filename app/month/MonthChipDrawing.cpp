// The painting of a course chip (its draw-begin event): the bar in the
// course colour (the selected colour while highlighted) with the item's
// title and reset box, a pale progress overlay over the left share of the
// bar that the item's tasks have done (painted on the chip's own surface,
// with the title again in the page's text colour), an icon square for a
// pinned or completed item, and a border in the page colour, red when the
// item is late. A chip of an ordinary day paints into the month surface and
// only on request; a chip of the day open in the day window paints on the
// screen over the window every frame.
//
// Invariants: the render target is the month surface only inside this
// event and is always reset; an overlay narrower than one pixel is not
// drawn and makes no surface; an empty progress list makes no overlay; the
// chip's `update` stays set only while the pointer is over it.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthChip.h"
#include "app/month/MonthGrid.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kLateRed = 255;
constexpr double kIconGrey = 8421504;
constexpr double kTitleInset = 11;

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }
void Colour(const ZVRValue& c) { Call(g_Func_draw_set_colour, {c}); }
void Fill(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)});
}
ZVRValue Merge(const ZVRValue& a, const ZVRValue& b, double t) { return Call(g_Func_merge_colour, {a, b, Num(t)}); }

bool Numeric(const ZVRValue& v) {
    const int kind = KIND_OF(&v);
    return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// The mean of the task progress values; every entry counts in the size.
double Progress(CInstance* chip) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    const ZVRValue text = ItemValue(chip, kItemProgress);
    if (KIND_OF(&text) == KIND_STRING) Call(g_Func_ds_list_read, {list, text});
    const int n = int(Number(Call(g_Func_ds_list_size, {list})));
    double p = 0;
    for (int i = 0; i < n; ++i) {
        const ZVRValue entry = Call(g_Func_ds_list_find_value, {list, Num(i)});
        if (Numeric(entry)) p += Number(entry);
    }
    if (n > 0) p /= n;
    Call(g_Func_ds_list_destroy, {list});
    return p;
}

// What the chip's content takes: origin, square, title and hover colours.
struct Content {
    double x, y;
    ZVRValue square, title, hover;
};

struct Paint {
    CInstance* chip;
    ChipFrame frame;
    double B, H, E;
    ZVRValue colour;
};

void DrawContent(const Paint& p, const Content& c) {
    const double B = p.B, H = p.H, E = p.E;
    Colour(c.square);
    Fill(c.x + B - H - 1, c.y + 1, c.x + B - 1, c.y + H - 1);
    Colour(c.title);
    const ZVRValue title = RunScript(ktl_Script_sc_text_clip, p.chip,
                                     {FieldOf(p.chip, "title"), Num(NumberField(p.chip, "w") - 2 * kTitleInset)});
    Call(g_Func_draw_text, {Num(c.x + kTitleInset), Num(c.y), title});
    const bool pinned = ItemCell(p.chip, kItemPinned) != kNoDate;
    if (!pinned && ItemCell(p.chip, kItemCompleted) == kNoDate) return;
    Colour(c.square);
    Fill(c.x + B - E, c.y + 1, c.x + B - 1, c.y + E);
    int icon = kSpriteCompleted;
    if (pinned) {
        if (p.frame.reset.Holds(MouseX(p.chip), MouseY(p.chip))) {
            Colour(c.hover);
            Fill(c.x + B - H - 1, c.y + 1, c.x + B - 1, c.y + H - 1);
        }
        icon = kSpriteDueDate;
    }
    const ZVRValue tint = Merge(Num(kIconGrey), RunScript(ktl_Script_sc_text_color, p.chip, {p.colour}), 0.5);
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(icon), Num(-1), Num(c.x + B - H + 1), Num(c.y + 2), Num(H - 2), Num(H - 2), tint, Num(1)});
}

// The chip's own surface, B x p by H (made a pixel larger each way, which
// the next painting corrects); false when it cannot exist.
bool KeepOverlay(CInstance* chip, double width, double height) {
    if (!(width >= 1) || !(height >= 1)) return false;
    const ZVRValue surface = FieldOf(chip, "surface"_held);
    if (SurfaceExists(surface)) {
        if (SurfaceWidth(surface) != std::floor(width) || SurfaceHeight(surface) != std::floor(height))
            Call(g_Func_surface_resize, {surface, Num(width), Num(height)});
        return true;
    }
    SetField(chip, "surface", Call(g_Func_surface_create, {Num(width + 1), Num(height + 1)}));
    return true;
}

bool Highlighted(CInstance* chip) {
    CInstance* course = FirstInstance(kObjectCourseEventDetails);
    if (course && Number(FieldOf(course, "active_event"_held), kNoInstance) == NumberField(chip, "id"_held))
        return true;
    return !AnyPanelOpen() && FlagField(chip, "mouse_hover"_held);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_course_event_Draw_72) {
    (void)other, (void)argc, (void)args;
    CInstance* month = MonthView();
    if (!month || (!FlagField(self, "update"_held) && !FlagField(month, "update"_held))) return result;
    if (!FlagField(self, "mouse_hover"_held)) SetField(self, "update", Bool(false));
    Paint p{self, FrameOf(self), 0, 0, 0, {}};
    if (!p.frame.course) return result;
    if (HiddenByOverflow(p.frame, self) && !p.frame.windowDay) return result;

    double ox = 0, oy = 0, oz = 0;
    if (p.frame.windowDay) {
        ox = NumberField(month, "x"_held);
        oy = NumberField(month, "y"_held) - NumberField(month, "header_h"_held);
        oz = p.frame.offset;
    } else {
        const ZVRValue surface = FieldOf(month, "surface"_held);
        // The month paints its surface first; without one there is nowhere to paint.
        if (!SurfaceExists(surface)) return result;
        Call(g_Func_surface_set_target, {surface});
    }
    const double L = ox + NumberField(self, "draw_x"_held), T = oy + NumberField(self, "draw_y"_held) + oz;
    p.B = NumberField(self, "w"_held) - NumberField(self, "indent"_held);
    p.H = p.frame.height;
    p.E = Number(Global("event_height_max"_held));
    p.colour = FieldOf(p.frame.course, "color");
    const double R = L + p.B;
    const double progress = Progress(self);
    const bool late = NumberField(self, "start_date"_held) < Number(Global("today"_held)) &&
                      ItemCell(self, kItemCompleted) == kNoDate && progress != 1;
    const bool barsOnly = FlagField(p.frame.course, "bars_only");
    const ZVRValue primary = Global("primary"_held);
    const double alpha = Number(Global("alpha_highlight"_held));

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});
    SetDrawFont(Global("font_main"_held));
    const bool lit = Highlighted(self);
    const ZVRValue fill = lit ? RunScript(ktl_Script_sc_color_selected, self, {p.colour}) : p.colour;
    Colour(fill);
    Fill(L, T, R, T + p.H);

    const bool overlay = progress > 0 && KeepOverlay(self, p.B * progress, p.H);
    if (overlay) {
        Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)});
        const ZVRValue pale =
            lit ? Merge(RunScript(ktl_Script_sc_color_selected, self, {p.colour}), primary, 1 - 2 * alpha)
                : Merge(primary, p.colour, alpha);
        Call(g_Func_draw_clear, {pale});
        if (!barsOnly)
            DrawContent(p, {0, 0, pale, RunScript(ktl_Script_sc_text_color, self, {primary}),
                            Merge(primary, p.colour, alpha * 0.5)});
        Call(g_Func_surface_reset_target, {});
    }
    if (!barsOnly) DrawContent(p, {L, T, fill, RunScript(ktl_Script_sc_text_color, self, {p.colour}), p.colour});
    if (overlay) Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(L), Num(T)});

    Colour(late ? Num(kLateRed) : primary);
    Call(g_Func_draw_rectangle, {Num(L + 1), Num(T + 1), Num(R - 1), Num(T + p.H - 1), Bool(true)});
    if (!p.frame.windowDay) Call(g_Func_surface_reset_target, {});
    return result;
}
