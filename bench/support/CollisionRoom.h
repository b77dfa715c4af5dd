// Benchmark support for rooms of colliding instances: the runtime made ready
// for objects and a room, a square sprite for the instances to wear, the size
// of a world that keeps them equally dense at any count, and the room and its
// collision state put away after. Header only: each benchmark program is its
// own folder.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"

namespace kt::bench {

// The main thread, a variable table, and no objects or rooms yet.
inline void StartCollisionWorld() {
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    Object_Init();
    Room_Init();
}

// Sprite 0: one frame of 16 x 16 pixels, its box the whole frame.
inline bool SquareSprite(int sprite, SSpriteShape* out) {
    if (sprite != 0) return false;
    *out = SSpriteShape{};
    out->frames = 1;
    out->right = out->bottom = 15;
    return true;
}

// The side of the square world n such instances fill equally densely.
inline float WorldSide(int64_t n) { return 40.0f * std::sqrt(static_cast<float>(n)); }

// The running room, its instances and the collision trees gone, the sprite
// shapes no longer asked for; the objects stay for the caller to clear.
inline void EndCollisionRoom(CRoom* room) {
    Run_Room = nullptr;
    room->ClearInstances(false);
    delete room;
    CleanCollisions();
    DeleteCollisionTrees();
    g_SpriteCollision = SpriteCollisionHooks{};
}

}  // namespace kt::bench
