// Sliding movement with collision: an instance pushed into a wall with 4 and
// 16 iterations a call, tested against the wall's object.
#include <benchmark/benchmark.h>

#include "bench/support/CollisionRoom.h"
#include "bench/support/Values.h"
#include "runtime/builtins/world/MovementFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"

namespace {

using kt::bench::Number;

// Sprite 0 the mover's 16x16 box, sprite 1 a wall 32 wide and 4000 high.
bool Shapes(int sprite, SSpriteShape* out) {
    // For any other sprite the result is false and out stays untouched.
    if (sprite != 0 && sprite != 1) return false;
    *out = SSpriteShape{};
    out->frames = 1;
    // Right and bottom are inclusive: 0 to 15 makes 16 pixels, and 31 and 3999 make the wall 32 by
    // 4000.
    out->right = sprite == 0 ? 15 : 31;
    out->bottom = sprite == 0 ? 15 : 3999;
    return true;
}

void MoveAndCollide(benchmark::State& state) {
    kt::bench::StartCollisionWorld();
    Object_Add(new CObjectKT(0, "Mover"));
    Object_Add(new CObjectKT(1, "Wall"));
    g_SpriteCollision.shape = Shapes;
    CRoom* room = new CRoom();
    Run_Room = room;
    CInstance* mover = room->AddInstance(0, 2000, 0);
    mover->SetSpriteIndex(0);
    room->AddInstance(40, 0, 1)->SetSpriteIndex(1);
    const int iterations = int(state.range(0));
    for (auto _ : state) {
        // Every call has to start from the same place, or later iterations would begin where the
        // last one stopped. The mover covers x 0 to 15 and the wall begins at x 40, so a push of
        // 30 is longer than the 24 free pixels and meets the wall.
        mover->SetPosition(0, 2000);
        RValue args[4] = {Number(30), Number(-10), Number(1), Number(iterations)};
        RValue result{};
        F_MoveAndCollide(result, mover, nullptr, 4, args);
        benchmark::DoNotOptimize(result.pRefArray);
        // The result holds an array, released in each iteration so that memory does not grow with
        // the iteration count.
        FREE_RValue(&result);
    }
    kt::bench::EndCollisionRoom(room);
    Object_Init();
}
BENCHMARK(MoveAndCollide)->Arg(4)->Arg(16);

}  // namespace
