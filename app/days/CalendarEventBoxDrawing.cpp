// The calendar event box's painting (Draw Begin): every piece of the box as a
// bar in its calendar's colour on the calendar event strip's surface, with
// an arrowhead at each end where the event continues, its title cut to the
// piece, and grey grip lines on events the user may change.
//
// Invariants: a box paints only when its own or the strip's `update` is set
// and it has pieces (a box without pieces keeps its request); all pieces of
// a box share one fill colour; the title's colour is chosen against the
// calendar's own colour; the drawing target is the strip's surface only
// inside this event and is always reset.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/days/EventBoxGeometry.h"
#include "app/days/EventBoxPanel.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::days;

namespace {

constexpr double kGripGrey = 0x808080;
constexpr double kFadeToBackground = 0.3;
constexpr double kTitleInset = 11;       // from the piece's ends
constexpr double kTitleClipMargin = 22;  // both insets
constexpr double kTitleLeftmost = 3;     // from the surface's left edge
constexpr double kGripFirst = 4, kGripSecond = 6, kGripInset = 2;
constexpr double kBottomGripHalf = 10, kBottomGripFirst = 1, kBottomGripSecond = 3;

bool Same(const ZVRValue& a, const ZVRValue& b) {
    double x = 0, y = 0;
    return NumberOf(a, &x) && NumberOf(b, &y) && x == y;
}

// Lit: the box whose details are open, or, with the panel closed, the box
// being dragged or the hovered box while none is dragged.
bool Highlighted(CInstance* self, CInstance* strip) {
    const ZVRValue me = Me(self), shown = PanelEvent();
    if (Same(shown, me)) return true;
    if (InstanceExists(shown)) return false;
    const ZVRValue dragging = FieldOf(strip, "dragging"_held);
    return Same(dragging, me) || (FlagField(self, "mouse_hover"_held) && Same(dragging, Num(kNotDragged)));
}

// A one-pixel grip line over the pixels from (x1, y1) to (x2, y2), both
// ends included, as a filled rectangle one pixel across: a primitive line
// lands one pixel up and left on a surface, which would put the grips
// beside where they belong.
void Line(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2 + 1), Num(y2 + 1), ZVRValue::Bool(false)});
}

void Triangle(double x1, double y1, double x2, double y2, double x3, double y3) {
    Call(g_Func_draw_triangle, {Num(x1), Num(y1), Num(x2), Num(y2), Num(x3), Num(y3), ZVRValue::Bool(false)});
}

struct Look {
    ZVRValue fill, text;
    double height = 0, offset = 0, indent = 0;
    bool titles = true, grips = true;
    ZVRValue title;
};

void PaintPiece(CInstance* self, const Piece& p, const Look& look) {
    const double x = p.x, y = p.y, w = p.w, H = look.height, a = H / 2, d = look.offset, n = look.indent;
    const double T = y + d, B = y + H + d, M = y + H / 2 + d;
    Call(g_Func_draw_set_colour, {look.fill});
    if (p.before) Triangle(x, M, x + a, T, x + a, B);
    if (p.after) Triangle(x + w, M, x + w - a, T, x + w - a, B);
    const double left = p.before ? x + a : x, right = p.after ? x + w - a : x + w - n;
    Call(g_Func_draw_rectangle, {Num(left), Num(T), Num(right), Num(B), ZVRValue::Bool(false)});

    if (look.titles) {
        Call(g_Func_draw_set_colour, {look.text});
        const ZVRValue t = RunScript(ktl_Script_sc_text_clip, self, {look.title, Num(w - kTitleClipMargin)});
        const double width = Number(Call(g_Func_string_width, {t}));
        const double tx = std::min(x + w - n - width - kTitleInset, std::max(kTitleLeftmost, x + kTitleInset));
        Call(g_Func_draw_text, {Num(tx), Num(T), t});
    }

    if (!look.grips) return;
    Call(g_Func_draw_set_colour, {Num(kGripGrey)});
    const double top = y + kGripInset + d, bottom = y + H - kGripInset + d;
    if (!p.before) {
        Line(x + kGripFirst, top, x + kGripFirst, bottom);
        Line(x + kGripSecond, top, x + kGripSecond, bottom);
    }
    if (!p.after) {
        Line(x + w - n - kGripFirst, top, x + w - n - kGripFirst, bottom);
        Line(x + w - n - kGripSecond, top, x + w - n - kGripSecond, bottom);
    }
    const double mid = x + w / 2;
    Line(mid - kBottomGripHalf, y + H - kBottomGripFirst + d, mid + kBottomGripHalf, y + H - kBottomGripFirst + d);
    Line(mid - kBottomGripHalf, y + H - kBottomGripSecond + d, mid + kBottomGripHalf, y + H - kBottomGripSecond + d);
}

const FieldName kStripUpdate("update");

// The strip found not asking its boxes to paint, at `seal`. Its `update` is
// its own plain flag, so while its variables are unchanged since then (and
// the names still mean the same variables) it still asks for nothing: a
// resting strip's every box then reads none of the strip's fields.
struct StripQuiet {
    const CInstance* strip = nullptr;
    int32_t stripId = -1;
    uint32_t namesEpoch = 0;
    uint64_t seal = 0;
};

bool StripAsksForPaint(CInstance* strip) {
    static StripQuiet kept;
    if (kept.strip == strip && kept.stripId == strip->i_id && kept.namesEpoch == g_variableNamesEpoch &&
        VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(strip)->m_zvvarsMap, kept.seal))
        return false;
    // Sealed before the read, so that a change after it is seen.
    const uint64_t seal = ArrayStampSeal();
    kept = StripQuiet{};
    if (FlagField(strip, kStripUpdate)) return true;
    bool builtin = false;
    const RValue* own = OwnField(strip, kStripUpdate);
    if (kStripUpdate.Slot(false, &builtin) >= 0 && !builtin && own &&
        (KIND_OF(own) == KIND_BOOL || KIND_OF(own) == KIND_NUMBER))
        kept = StripQuiet{strip, strip->i_id, g_variableNamesEpoch, seal};
    return false;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_calendar_event_Draw_72) {
    (void)other, (void)argc, (void)args;
    // Every box in every frame, most with nothing to paint: whether it has
    // pieces and a request is asked before the pieces are listed.
    const BoxState state = RestingBoxState(self);
    if (!state.pieces) return result;
    CInstance* strip = FirstInstance(kObjectDaysTop);
    if (!strip) return result;
    if (!state.update && !StripAsksForPaint(strip)) return result;
    const std::vector<Piece> pieces = PiecesOf(self);
    const ZVRValue surface = FieldOf(strip, "surface"_held);
    // A lost surface is made again by the strip, which then asks every box
    // to paint; until then the request stays.
    if (!SurfaceExists(surface)) return result;
    SetField(self, "update", ZVRValue::Bool(false));

    CInstance* calendar = InstanceOf(FieldOf(self, "calendar"_held));
    const ZVRValue colour = FieldOf(calendar, "color"_held);
    ZVRValue base = colour;
    if (NumberField(self, "end_date"_held) < Number(Global("today"_held)))
        base = Call(g_Func_merge_colour, {colour, Global("primary"_held), Num(kFadeToBackground)});

    Look look;
    look.fill = Highlighted(self, strip) ? RunScript(ktl_Script_sc_color_selected, self, {base}) : base;
    look.text = RunScript(ktl_Script_sc_text_color, self, {colour});
    look.height = NumberField(calendar, "event_height"_held);
    look.offset = NumberField(strip, "draw_y_offset"_held);
    look.indent = NumberField(self, "indent"_held);
    look.titles = !FlagField(calendar, "bars_only"_held);
    look.grips = !FlagField(self, "readonly"_held);
    look.title = FieldOf(self, "title"_held);

    Call(g_Func_surface_set_target, {surface});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    // The title in the main font, top-aligned and opaque, whatever the
    // events before left current.
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});
    SetDrawFont(Global("font_main"_held));
    Call(g_Func_draw_set_alpha, {Num(1)});
    for (const Piece& piece : pieces) PaintPiece(self, piece, look);
    Call(g_Func_surface_reset_target, {});
    return result;
}
