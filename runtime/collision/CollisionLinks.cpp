// The collision trees and tests as the world asks for them.
#include "runtime/collision/CollisionLinks.h"

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/TilemapCollision.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpritePrecise.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/WorldHooks.h"

namespace {

// Frame 0 of a tileset sprite's mask at an image texel.
bool TileMask(int sprite, float x, float y) {
    const CSprite* s = Sprite_Data(sprite);
    return !s || ColMaskSet(s, x, y, s->GetMaskData(0), 1, 1, false);
}

}  // namespace

void Collision_Link() {
    WorldCollisionHooks hooks;
    hooks.insert = CollisionInsert;
    hooks.remove = CollisionRemove;
    hooks.markDirty = CollisionMarkDirty;
    hooks.update = CollisionUpdate;
    hooks.rebuild = RebuildTree;
    hooks.deleteTrees = DeleteCollisionTrees;
    hooks.isFree = Command_IsFree;
    hooks.isEmpty = Command_IsEmpty;
    hooks.instanceAt = [](float x, float y, int domain, int filter) {
        return Command_InstancePosition(x, y, domain, filter, nullptr);
    };
    World_SetCollisionHooks(hooks);
    g_TileMasks.sample = TileMask;
}
