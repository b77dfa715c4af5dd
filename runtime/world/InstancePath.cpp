// Instances following paths: starting, the clamping setters and one step.
#include <cmath>

#include "runtime/world/Instance.h"
#include "runtime/world/Path.h"

namespace {

// Moves an instance along a path using a position from 0 to 1. Assign_Path fills the path record
// and chooses the origin; Adapt_Path then advances the position, applies the end action and places
// the instance. The path point is taken relative to the path's first point, scaled, rotated and
// added to the origin. A path_index of -1 means that no path is followed.
constexpr float kPi = 3.1415927f;

// Adapt_Path divides by the length, so a path of length 0 is refused.
bool Followable(const CPath* path) { return path && path->GetPathLength() > 0; }

float Clamp01(float t) {
    // NaN would fail both comparisons below and come out unchanged.
    if (std::isnan(t)) return 0;
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

}  // namespace

void CInstance::SetPathIndex(int path) { GetPathData()->path_index = path; }

void CInstance::SetPathPosition(float t) { GetPathData()->path_position = Clamp01(t); }

void CInstance::SetPathPositionPrevious(float t) { GetPathData()->path_positionprevious = Clamp01(t); }

void CInstance::Assign_Path(int path, float speed, float scale, float orientation, bool relative, int endAction) {
    SPathAndTimeline* pd = GetPathData();
    pd->path_index = path;
    if (path < 0) return;
    const CPath* p = Path_Data(path);
    if (!Followable(p)) {
        pd->path_index = -1;
        return;
    }
    pd->path_speed = speed;
    // A negative speed runs the path backwards, so it starts at the far end.
    pd->path_position = pd->path_positionprevious = speed >= 0 ? 0.0f : 1.0f;
    pd->path_scale = scale;
    if (scale < 0) {
        pd->path_index = -1;
        return;
    }
    pd->path_orientation = orientation;
    pd->path_endaction = endAction;
    if (relative) {
        // The path's first point is mapped to where the instance stands, and nothing moves until
        // the next step.
        pd->path_xorigin = i_x;
        pd->path_yorigin = i_y;
        return;
    }
    float x, y, s;
    p->GetPosition(pd->path_position, &x, &y, &s);
    SetPosition(x, y);
    // Using the path's own first point as origin leaves an unscaled, unrotated path at its own
    // coordinates.
    pd->path_xorigin = p->XPosition(0);
    pd->path_yorigin = p->YPosition(0);
}

bool CInstance::Adapt_Path() {
    SPathAndTimeline* pd = i_pathdata;
    if (!pd) return false;
    const CPath* path = Path_Data(pd->path_index);
    if (!Followable(path)) return false;
    const float a = pd->path_orientation * kPi / 180.0f;
    const float pointSpeed = path->Speed(pd->path_position);
    // Speed 4, point speed 100, scale 1 and length 200 give 0.02 a step. Scale 2 halves that, so
    // the distance covered stays 4.
    const float advance = pd->path_speed * pointSpeed / (pd->path_scale * 100.0f) / path->GetPathLength();
    // A scale of 0 (a fresh record's) or a point speed of 0 gives no usable
    // step: the instance stays where it is rather than taking a NaN position.
    if (!std::isfinite(advance)) return false;
    pd->path_position = Clamp01(pd->path_position + advance);

    bool ended = false;
    const float position = pd->path_position;
    if (position <= 0 || position >= 1) {
        ended = pd->path_speed != 0;
        const bool atStart = position <= 0;
        // The end action needs motion towards the end that was met, so an instance just leaving it
        // is not caught.
        const bool towards = atStart ? pd->path_speed < 0 : pd->path_speed > 0;
        if (towards) {
            switch (pd->path_endaction) {
                case 0:
                    pd->path_position = atStart ? 0.0f : 1.0f;
                    SetPathIndex(-1);
                    break;
                case 1:
                    pd->path_position = atStart ? 1.0f : 0.0f;
                    break;
                case 2: {
                    // Shifts the origin by the transformed vector from first to last point, so the
                    // next lap begins where this one ended: a path from (0,0) to (100,0) moves it
                    // 100 along x.
                    const float dx = path->XPosition(1) - path->XPosition(0);
                    const float dy = path->YPosition(1) - path->YPosition(0);
                    const float ox = pd->path_scale * (dx * std::cos(a) + dy * std::sin(a));
                    const float oy = pd->path_scale * (dy * std::cos(a) - dx * std::sin(a));
                    if (atStart) {
                        pd->path_xorigin -= ox;
                        pd->path_yorigin -= oy;
                        pd->path_position = 1;
                    } else {
                        pd->path_xorigin += ox;
                        pd->path_yorigin += oy;
                        pd->path_position = 0;
                    }
                    break;
                }
                case 3:
                    // Only the sign changes; the position stays at the end and the next step runs
                    // back.
                    pd->path_speed = atStart ? std::fabs(pd->path_speed) : -std::fabs(pd->path_speed);
                    break;
                default:
                    pd->path_index = -1;
                    pd->path_position = 1;
                    break;
            }
        }
    }

    // The target is taken on the same path even when this step ended following.
    float px, py, ps;
    path->GetPosition(pd->path_position, &px, &py, &ps);
    const float dx = px - path->XPosition(0);
    const float dy = py - path->YPosition(0);
    const float tx = pd->path_xorigin + pd->path_scale * (dx * std::cos(a) + dy * std::sin(a));
    const float ty = pd->path_yorigin + pd->path_scale * (dy * std::cos(a) - dx * std::sin(a));
    if (tx - i_x != i_hspeed) {
        // The displacement is held as speed just long enough for Compute_Speed1 to turn
        // i_direction along the travel.
        i_hspeed = tx - i_x;
        Compute_Speed1();
    }
    if (ty - i_y != i_vspeed) {
        i_vspeed = ty - i_y;
        Compute_Speed1();
    }
    // Clears the speeds so that the displacement is not kept as ordinary motion; the direction
    // remains.
    if (i_speed != 0) {
        i_speed = 0;
        i_hspeed = 0;
        i_vspeed = 0;
    }
    SetPosition(tx, ty);
    return ended;
}
