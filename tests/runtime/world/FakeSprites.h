// A sprite table for collision tests: shapes by index, installed as the
// sprite hooks of the collision code for the life of the object.
#pragma once

#include <vector>

#include "runtime/world/SpriteCollision.h"

class FakeSprites {
public:
    FakeSprites() {
        s_shapes.clear();
        g_SpriteCollision = SpriteCollisionHooks{};
        g_SpriteCollision.shape = [](int sprite, SSpriteShape* out) {
            if (sprite < 0 || sprite >= static_cast<int>(s_shapes.size())) return false;
            *out = s_shapes[sprite];
            return true;
        };
    }
    ~FakeSprites() {
        g_SpriteCollision = SpriteCollisionHooks{};
        s_shapes.clear();
    }
    FakeSprites(const FakeSprites&) = delete;
    FakeSprites& operator=(const FakeSprites&) = delete;

    // A sprite w x h with its box covering the image, the origin and the collision kind.
    int Add(int w, int h, int xorigin, int yorigin, int kind = COLLISION_KIND_BOX, int frames = 1) {
        SSpriteShape s;
        s.frames = frames;
        s.collisionKind = kind;
        s.right = static_cast<float>(w - 1);
        s.bottom = static_cast<float>(h - 1);
        s.xorigin = xorigin;
        s.yorigin = yorigin;
        s_shapes.push_back(s);
        return static_cast<int>(s_shapes.size()) - 1;
    }

    static inline std::vector<SSpriteShape> s_shapes;
};
