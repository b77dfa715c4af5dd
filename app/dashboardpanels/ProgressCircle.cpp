// The ring chart (`sc_draw_progress_circle`): a ring of coloured sectors
// running clockwise from twelve o'clock, with a text in its middle, drawn
// into whatever target is current. The sectors are swept as triangles into
// a square surface of the ring's size, the middle is filled with the
// background to leave the ring, and the surface is drawn through the
// disc-keeping shader so that the ring's outer edge is round.
//
// Invariants: the drawing target, when the call returns, is the one that
// was current when it began; the call's surface is freed before it returns
// (no surface outlives it); no triangle spans more than 15 degrees, and no
// sector takes more than 25 of them, whatever its end; the font is
// `font_main` and the alignment left and top at the end.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// The game data's shader that keeps the inscribed disc of a square picture.
constexpr int kDiscShader = 6;
constexpr double kSweepStep = 15;
constexpr double kFullTurn = 360;
constexpr double kThicknessShare = 5;

// The point at `angle` degrees (0 at twelve o'clock, clockwise) and
// `distance` from (cx, cy), y growing downwards. The angle is taken within
// one turn first, so that the same direction gives the same point however
// many turns the sweep has run.
void PointAt(double cx, double cy, double angle, double distance, double* px, double* py) {
    const double a = (std::fmod(angle, kFullTurn) - 90) * std::numbers::pi / 180;
    *px = cx + std::cos(a) * distance;
    *py = cy + std::sin(a) * distance;
}

// Fills `span` degrees from `from` in triangles of at most 15 degrees,
// counted from `from` so that the steps stay exact whatever the angle.
void FillArc(double from, double span, double radius, double reach) {
    for (double done = 0; done < span; done += kSweepStep) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        PointAt(radius, radius, from + done, reach, &x1, &y1);
        PointAt(radius, radius, from + std::min(done + kSweepStep, span), reach, &x2, &y2);
        Call(g_Func_draw_triangle,
             {Num(radius), Num(radius), Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)});
    }
}

// Fills a sector's sweep of `span` degrees (more than 0) from `from`. Every
// whole turn of a longer sweep lays the same triangles again, all on the
// 15-degree grid that starts at `from`: one turn of them and the shorter
// last step, where the sweep ends off the grid, draw the same picture. So a
// grade of any size, or an infinite one, costs at most 25 triangles.
void FillSweep(double from, double span, double radius, double reach) {
    if (span <= kFullTurn) {
        FillArc(from, span, radius, reach);
        return;
    }
    FillArc(from, kFullTurn, radius, reach);
    const double lastStep = std::fmod(span, kSweepStep);  // NaN for an endless sweep: no last step
    if (lastStep > 0) FillArc(from + std::fmod(span - lastStep, kFullTurn), lastStep, radius, reach);
}

// Sweeps every sector into the current target: each fills the angles from
// the previous sector's end up to its own, in triangles of at most 15
// degrees. A sector whose colour is no number is swept but not filled; an
// end that is not past the previous one (or is no number) adds nothing.
void SweepSectors(const ZVRValue& ends, const ZVRValue& colours, double radius, double thickness) {
    const double reach = radius + thickness / 2;
    double end = 0;
    for (int i = 0; i < Length(ends); ++i) {
        double stop = 0;
        if (!NumberOf(Element(ends, i), &stop)) continue;
        stop *= kFullTurn;
        double colour = 0;
        const bool filled = NumberOf(Element(colours, i), &colour);
        if (filled) Call(g_Func_draw_set_colour, {Num(colour)});
        const double span = stop - end;
        if (!(span > 0)) continue;
        if (filled) FillSweep(std::fmod(end, kFullTurn), span, radius, reach);
        end = stop;
    }
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_progress_circle) {
    (void)self, (void)other;
    const double x = Number(Argument(argc, args, 0)), y = Number(Argument(argc, args, 1));
    const double radius = Number(Argument(argc, args, 2));
    const ZVRValue& ends = Argument(argc, args, 3);
    const ZVRValue& colours = Argument(argc, args, 4);
    const ZVRValue& text = Argument(argc, args, 5);
    const double thickness = std::floor(radius / kThicknessShare);

    // A radius too small for a surface draws the text alone.
    const ZVRValue surface = radius > 0 ? Call(g_Func_surface_create, {Num(radius * 2), Num(radius * 2)}) : Num(-1);
    const bool ring = SurfaceExists(surface);
    if (ring) {
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {Global("primary"_held)});
        SweepSectors(ends, colours, radius, thickness);
        Call(g_Func_draw_set_colour, {Global("primary"_held)});
        Call(g_Func_draw_circle, {Num(radius - 1), Num(radius - 1), Num(radius - thickness), ZVRValue::Bool(false)});
        Call(g_Func_surface_reset_target, {});
        // Without the shader (not compiled here) the ring keeps its square edges.
        const bool keepDisc = Truthy(Call(g_Func_shader_is_compiled, {Num(kDiscShader)}));
        if (keepDisc) Call(g_Func_shader_set, {Num(kDiscShader)});
        Call(g_Func_draw_surface, {surface, Num(std::floor(x - radius) + 1), Num(std::floor(y - radius) + 1)});
        if (keepDisc) Call(g_Func_shader_reset, {});
    }

    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    SetDrawFont(Global("font_button_bold"_held));
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)});
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
    Call(g_Func_draw_text, {Num(x), Num(y), text});
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    SetDrawFont(Global("font_main"_held));

    if (ring) Call(g_Func_surface_free, {surface});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_progress_circle)
