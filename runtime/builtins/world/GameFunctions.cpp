/*
 * Implements the script built-ins for changing rooms, ending, saving and loading the game,
 * sleeping and testing shapes against each other, and registers them together with the movement,
 * path and motion-planning ones defined elsewhere. A built-in converts its arguments, then either
 * hands a request to a Command_ function or writes a number, boolean or room reference into the
 * result. The ZVKTL_ forms lead to the same commands, so both entry points behave alike.
 * InitGameFunctions ties script names and argument counts to the functions, and most of them rely
 * on those counts instead of checking argc.
 */
#include "runtime/builtins/world/GameFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/builtins/world/CollisionFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/builtins/world/MotionPlanningFunctions.h"
#include "runtime/builtins/world/MovementFunctions.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/FileHelpers.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/rooms/GameCommands.h"
#include "runtime/run/savegame/SaveGame.h"
#include "runtime/world/RoomCommands.h"
#include "runtime/world/RoomList.h"

namespace {

constexpr uint32_t kRefRoom = 0x1000003u;

using resultset::SetBool;
using resultset::SetNumber;

// The index that comes back need not belong to a room, which is why F_RoomPrevious and F_RoomNext
// ask Room_Exists before using it.
int RoomArg(RValue* args, int i) { return ZVGetRef(args, i, kRefRoom, Room_Number(), nullptr, false, false); }

void SetRoomRef(RValue& result, int room) {
    FREE_RValue(&result);
    result.kind = KIND_REF;
    // The reference type fills the high 32 bits and the room the low 32. The cast to uint32_t
    // stops a negative room from spreading its sign over the type: room 3 gives 0x0100000300000003
    // and -1 gives 0x01000003FFFFFFFF.
    result.v64 = int64_t((uint64_t(kRefRoom) << 32) | uint32_t(room));
}

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Command_GotoRoom(RoomArg(args, 0), Transition_Kind);
}
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) { ZVKTL_room_goto_previous(); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) { ZVKTL_room_goto_next(); }
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) { ZVKTL_room_restart(); }

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int room = RoomArg(args, 0);
    // The first room and an unknown room both give a room reference holding -1, not a plain
    // number. F_RoomNext does the same at the last room.
    SetRoomRef(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int room = RoomArg(args, 0);
    SetRoomRef(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

void EndGame(bool haveCode, int code) {
    // Stored before the check below so that a game_end call made while the game is already ending
    // can still change the code. Without an argument the earlier code stays.
    if (haveCode) g_ReturnCode = code;
    // From the game-end scripts only the return code changes.
    if (g_InEndGame) return;
    // Runs once per ending, since the check above turns back nested calls; a second request from a
    // game-end script would otherwise start the ending again.
    Command_EndGame();
    rel_csol.Output("###game_end###%d\n", g_ReturnCode);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Registered with -1 arguments, so it has to look at argc itself before reading the code.
    EndGame(argc >= 1, argc >= 1 ? ZVGetInt32(args, 0) : 0);
}
void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) { ZVKTL_game_restart(); }
void F_GameSave(RValue&, CInstance*, CInstance*, int, RValue* args) { Command_SaveGame(ZVGetString(args, 0)); }
void F_GameLoad(RValue&, CInstance*, CInstance*, int, RValue* args) { Command_LoadGame(ZVGetString(args, 0)); }
// A reference carries its index in the low 32 bits, which are read directly; any other value is
// converted to a number. The int result selects the buffer overloads of the save and load
// commands, where a string selects the file ones.
int BufferArg(RValue* args, int i) { return KIND_OF(&args[i]) == KIND_REF ? args[i].v32 : ZVGetInt32(args, i); }
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) { Command_SaveGame(BufferArg(args, 0)); }
void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) { Command_LoadGame(BufferArg(args, 0)); }

void F_GameChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* folder = ZVGetString(args, 0);
    const char* parameters = ZVGetString(args, 1);
    // The script passes the folder first and the parameters second, while File_Execute takes the
    // parameters before the folder.
    File_Execute("", parameters, folder);
}

// 2^63, the first double past the 64-bit range.
constexpr double kBeyondInt64 = 9223372036854775808.0;

// Milliseconds as microseconds. Zero, negative and NaN give 0 (no sleep); a
// count too large for 64 bits gives the largest one, which the sleep caps.
int64_t SleepMicros(double ms) {
    const double micros = ms * 1000.0;
    // Written as a negated test because NaN fails every comparison; micros <= 0 would let it
    // through to the cast.
    if (!(micros > 0)) return 0;
    // Must come before the cast, since converting a double outside the 64-bit range is undefined.
    // Fractions are cut off, so 1.5 ms gives 1500 and 0.0005 ms gives 0.
    if (micros >= kBeyondInt64) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(micros);
}

void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Timing_Sleep(SleepMicros(ZVGetReal(args, 0)), false);
}
void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Gives -1 whatever was set before, since the setter stores nothing.
void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, -1.0); }

// ---- containment tests ----------------------------------------------------------------

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    const float px = ZVGetFloat(a, 0), py = ZVGetFloat(a, 1);
    const float x1 = ZVGetFloat(a, 2), y1 = ZVGetFloat(a, 3), x2 = ZVGetFloat(a, 4), y2 = ZVGetFloat(a, 5);
    // All four edges count as inside. The corners are not sorted, so the first must be the top
    // left: with x1 = 10 and x2 = 0, a point at 5 fails 10 <= 5 and the result is 0.
    SetNumber(result, x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1.0 : 0.0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    SetNumber(result, Point_In_Triangle(ZVGetReal(a, 0), ZVGetReal(a, 1), ZVGetReal(a, 2), ZVGetReal(a, 3),
                                        ZVGetReal(a, 4), ZVGetReal(a, 5), ZVGetReal(a, 6), ZVGetReal(a, 7))
                          ? 1.0
                          : 0.0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    const float dx = ZVGetFloat(a, 0) - ZVGetFloat(a, 2), dy = ZVGetFloat(a, 1) - ZVGetFloat(a, 3);
    // The rim counts as inside: offsets of 3 and 4 give a distance of 5, which a radius of 5
    // accepts.
    SetNumber(result, std::sqrt(dx * dx + dy * dy) <= ZVGetFloat(a, 4) ? 1.0 : 0.0);
}

// Gives 1 when the first rectangle lies wholly inside the second, 2 when they merely overlap or
// touch, and 0 when they are apart.
void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    float s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = ZVGetFloat(a, i);
        d[i] = ZVGetFloat(a, 4 + i);
    }
    // Sorting the sides lets a script pass either rectangle by any two opposite corners.
    const float sl = std::min(s[0], s[2]), sr = std::max(s[0], s[2]), st = std::min(s[1], s[3]),
                sb = std::max(s[1], s[3]);
    const float dl = std::min(d[0], d[2]), dr = std::max(d[0], d[2]), dt = std::min(d[1], d[3]),
                db = std::max(d[1], d[3]);
    auto inside = [&](float x, float y) { return dl <= x && x <= dr && dt <= y && y <= db; };
    const int corners = int(inside(sl, st)) + int(inside(sr, st)) + int(inside(sr, sb)) + int(inside(sl, sb));
    double r = 0.0;
    // The range test catches overlaps in which no corner of the first rectangle is inside the
    // second. For 0,0,10,10 against 2,2,4,4 no corner is inside, yet the ranges cross on both
    // axes, so the result is 2.
    if (corners == 4)
        r = 1.0;
    else if (corners > 0 || (sl <= dr && dl <= sr && st <= db && dt <= sb))
        r = 2.0;
    SetNumber(result, r);
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    const double sx1 = ZVGetReal(a, 0), sy1 = ZVGetReal(a, 1), sx2 = ZVGetReal(a, 2), sy2 = ZVGetReal(a, 3);
    const double t[6] = {ZVGetReal(a, 4), ZVGetReal(a, 5), ZVGetReal(a, 6),
                         ZVGetReal(a, 7), ZVGetReal(a, 8), ZVGetReal(a, 9)};
    const double cx[4] = {sx1, sx2, sx2, sx1}, cy[4] = {sy1, sy1, sy2, sy2};
    int inside = 0;
    // Counts the rectangle's corners inside the triangle. Four are enough for "wholly inside"
    // because a triangle is convex.
    for (int i = 0; i < 4; ++i) inside += Point_In_Triangle(cx[i], cy[i], t[0], t[1], t[2], t[3], t[4], t[5]);
    if (inside == 4) return SetNumber(result, 1.0);
    // Settled before the axis test, whose rule for touching differs. With the triangle 0,0 10,0
    // 0,10 and the rectangle -5,-5,0,0 the shared corner counts as inside, so the result is 2.
    if (inside > 0) return SetNumber(result, 2.0);
    // Separating axes, in single precision; touching counts as apart.
    float axes[5][2] = {{0, 1}, {1, 0}};
    for (int e = 0; e < 3; ++e) {
        const float ax = float(t[2 * e]), ay = float(t[2 * e + 1]);
        // The remainder closes the triangle: for the last edge, indices 6 and 7 wrap to 0 and 1,
        // the first corner.
        const float bx = float(t[(2 * e + 2) % 6]), by = float(t[(2 * e + 3) % 6]);
        axes[2 + e][0] = -(by - ay);
        axes[2 + e][1] = bx - ax;
    }
    for (const auto& axis : axes) {
        float tmin = INFINITY, tmax = -INFINITY, rmin = INFINITY, rmax = -INFINITY;
        for (int i = 0; i < 3; ++i) {
            const float p = float(t[2 * i]) * axis[0] + float(t[2 * i + 1]) * axis[1];
            tmin = std::min(tmin, p);
            tmax = std::max(tmax, p);
        }
        for (int i = 0; i < 4; ++i) {
            const float p = float(cx[i]) * axis[0] + float(cy[i]) * axis[1];
            rmin = std::min(rmin, p);
            rmax = std::max(rmax, p);
        }
        // One axis on which the two spans do not overlap proves the shapes apart. Getting through
        // all five means they overlap, even with no rectangle corner inside the triangle.
        if (rmax <= tmin || rmin >= tmax) return SetNumber(result, 0.0);
    }
    SetNumber(result, 2.0);
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    const float x1 = ZVGetFloat(a, 0), y1 = ZVGetFloat(a, 1), x2 = ZVGetFloat(a, 2), y2 = ZVGetFloat(a, 3);
    const float cx = ZVGetFloat(a, 4), cy = ZVGetFloat(a, 5), r = ZVGetFloat(a, 6);
    auto dist2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // Clamping the centre to the rectangle gives its nearest point, which relies on x1 <= x2 and
    // y1 <= y2. For 0,0,10,10 and a circle at 13,5 with radius 4 that point is 10,5. Its squared
    // distance 9 is within 16, so they meet, but corner 0,0 is outside and the result is 2.
    const float nx = std::min(x2, std::max(x1, cx)), ny = std::min(y2, std::max(y1, cy));
    const float r2 = r * r;
    if (dist2(nx, ny) > r2) return SetNumber(result, 0.0);
    // A circle is convex, so four corners inside it mean the whole rectangle is. Squared distances
    // on both sides avoid the square roots.
    const bool all = dist2(x1, y1) <= r2 && dist2(x2, y1) <= r2 && dist2(x2, y2) <= r2 && dist2(x1, y2) <= r2;
    SetNumber(result, all ? 1.0 : 2.0);
}

// A sphere against the frustum of the current view and projection, the one
// sprite culling uses: outside any plane by more than its radius is hidden.
void F_SphereIsVisible(RValue& result, CInstance*, CInstance*, int, RValue* a) {
    const float centre[3] = {ZVGetFloat(a, 0), ZVGetFloat(a, 1), ZVGetFloat(a, 2)};
    const float radius = ZVGetFloat(a, 3);
    SetBool(result, Graphics::GetViewFrustum().IntersectsSphere(centre, radius));
}

void Add(const char* name, BuiltinFn fn, int argc) { Function_Add(name, fn, argc, true); }

}  // namespace

// Writes the point as the first corner plus u and v times the two edges leaving it, solved from
// dot products. For the triangle 0,0 10,0 0,10 the point 2,3 gives u = 0.2 and v = 0.3, inside.
// The two edges at the first corner count as inside, but the opposite one does not: 5,5 gives a
// sum of exactly 1.
bool Point_In_Triangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, wx = px - x1, wy = py - y1;
    const double aa = ax * ax + ay * ay, bb = bx * bx + by * by, ab = ax * bx + ay * by;
    const double aw = ax * wx + ay * wy, bw = bx * wx + by * wy;
    // If the triangle is flat and the divisor comes out as zero, u and v become infinite or NaN
    // and the test below answers false.
    const double inv = 1.0 / (aa * bb - ab * ab);
    const double u = (bb * aw - ab * bw) * inv, v = (aa * bw - ab * aw) * inv;
    return u >= 0 && v >= 0 && u + v < 1;
}

void ZVKTL_room_goto_previous() { Command_PreviousRoom(Transition_Kind); }
void ZVKTL_room_goto_next() { Command_NextRoom(Transition_Kind); }
void ZVKTL_room_restart() { Command_CurrentRoom(Transition_Kind); }
void ZVKTL_game_end(int argc, RValue** args) {
    // Here args is an array of pointers, unlike the flat array a built-in receives. If argc is at
    // least 1 but the pointer is null, the return code becomes 0.
    EndGame(argc >= 1, argc >= 1 && args && args[0] ? ZVGetInt32(args[0], 0) : 0);
}
void ZVKTL_game_restart() { Command_RestartGame(); }

// Many of the functions index their arguments without looking at argc, so a count here must cover
// the highest index read: rectangle_in_triangle reads 0 to 9 and is registered with 10. Change the
// two together.
void InitGameFunctions() {
    Add("move_random", F_MoveRandom, 2);
    Add("place_free", F_PlaceFree, 2);
    Add("place_empty", F_PlaceEmpty, 2);
    Add("place_meeting", F_PlaceMeeting, 3);
    Add("place_snapped", F_PlaceSnapped, 2);
    Add("move_snap", F_MoveSnap, 2);
    Add("move_towards_point", F_MoveTowardsPoint, 3);
    Add("move_contact_solid", F_MoveContactSolid, 2);
    Add("move_contact_all", F_MoveContactAll, 2);
    Add("move_outside_solid", F_MoveOutsideSolid, 2);
    Add("move_outside_all", F_MoveOutsideAll, 2);
    Add("move_and_collide", F_MoveAndCollide, 5);
    Add("move_bounce_solid", F_MoveBounceSolid, 1);
    Add("move_bounce_all", F_MoveBounceAll, 1);
    Add("move_wrap", F_MoveWrap, 3);
    Add("motion_set", F_MotionSet, 2);
    Add("motion_add", F_MotionAdd, 2);
    Add("distance_to_point", F_DistanceToPoint, 2);
    Add("distance_to_object", F_DistanceToObject, 1);
    Add("sphere_is_visible", F_SphereIsVisible, 4);
    Add("path_start", F_PathStart, 4);
    Add("path_end", F_PathEnd, 0);
    Add("mp_linear_step", F_MpLinearStep, 4);
    Add("mp_linear_path", F_MpLinearPath, 5);
    Add("mp_linear_step_object", F_MpLinearStepObject, 4);
    Add("mp_linear_path_object", F_MpLinearPathObject, 5);
    Add("mp_potential_settings", F_MpPotentialSettings, 4);
    Add("mp_potential_step", F_MpPotentialStep, 4);
    Add("mp_potential_path", F_MpPotentialPath, 6);
    Add("mp_potential_step_object", F_MpPotentialStepObject, 4);
    Add("mp_potential_path_object", F_MpPotentialPathObject, 6);
    Add("mp_grid_create", F_MpGridCreate, 6);
    Add("mp_grid_destroy", F_MpGridDestroy, 1);
    Add("mp_grid_clear_all", F_MpGridClearAll, 1);
    Add("mp_grid_clear_cell", F_MpGridClearCell, 3);
    Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5);
    Add("mp_grid_add_cell", F_MpGridAddCell, 3);
    Add("mp_grid_get_cell", F_MpGridGetCell, 3);
    Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5);
    Add("mp_grid_add_instances", F_MpGridAddInstances, 3);
    Add("mp_grid_path", F_MpGridPath, 7);
    Add("mp_grid_draw", F_MpGridDraw, 1);
    Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2);
    // The collision queries, then the instance and position built-ins, each
    // family in the unit's order.
    InitCollisionFunctions();
    InitInstanceFunctions();
    Add("room_goto", F_RoomGoto, 1);
    Add("room_goto_previous", F_RoomGotoPrevious, 0);
    Add("room_goto_next", F_RoomGotoNext, 0);
    Add("room_previous", F_RoomPrevious, 1);
    Add("room_next", F_RoomNext, 1);
    Add("room_restart", F_RoomRestart, 0);
    // The -1 goes with the optional return code, which F_GameEnd detects through argc.
    Add("game_end", F_GameEnd, -1);
    Add("game_restart", F_GameRestart, 0);
    Add("game_load", F_GameLoad, 1);
    Add("game_save", F_GameSave, 1);
    Add("game_save_buffer", F_GameSaveBuffer, 1);
    Add("game_load_buffer", F_GameLoadBuffer, 1);
    Add("game_change", F_GameChange, 2);
    Add("sleep", F_Sleep, 1);
    Add("scheduler_resolution_set", F_SchedulerResolutionSet, 1);
    Add("scheduler_resolution_get", F_SchedulerResolutionGet, 0);
    Add("point_in_rectangle", F_PointInRectangle, 6);
    Add("point_in_triangle", F_PointInTriangle, 8);
    Add("point_in_circle", F_PointInCircle, 5);
    Add("rectangle_in_rectangle", F_RectangleInRectangle, 8);
    Add("rectangle_in_triangle", F_RectangleInTriangle, 10);
    Add("rectangle_in_circle", F_RectangleInCircle, 7);
}
