// Test support: a vector shape of one style group with one solid fill and one
// sub-shape filled with it, its vertex counts worked out: how the vector
// cache tests and the vector drawing benchmark make their shapes.
// Header only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorShapes.h"

// `sub` holds the points, triangles and fringe; its fill style is set here.
inline std::unique_ptr<Vector_Shape> SolidFillShape(uint32_t colour, Vector_SubShape sub) {
    auto shape = std::make_unique<Vector_Shape>();
    Vector_StyleGroup g;
    auto* fill = new Vector_SolidFillStyleData();
    fill->type = VECTOR_FILL_SOLID;
    fill->colour = colour;
    g.fillStyles.push_back(fill);
    sub.fillStyle = 0;
    g.subShapes.push_back(std::move(sub));
    shape->styleGroups.push_back(std::move(g));
    CSprite::CalculateVectorShapeNumVerts(shape.get());
    return shape;
}
