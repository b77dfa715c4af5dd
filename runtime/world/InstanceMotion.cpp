// Instance position, motion, image and path setters.
#include "runtime/world/InstanceMotion.h"

#include <cmath>

#include "runtime/collision/CollisionTree.h"
#include "runtime/world/Instance.h"

SpriteExistsFn g_pSpriteExists = nullptr;
SpriteGeometryFn g_pSpriteGeometry = nullptr;

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Speed and direction from the components (direction 0..360, y up).
void SpeedFromComponents(CInstance* inst) {
    const double h = inst->i_hspeed, v = inst->i_vspeed;
    inst->i_speed = static_cast<float>(std::sqrt(h * h + v * v));
    if (h == 0 && v == 0) return;  // direction kept when standing still
    double dir = std::atan2(-v, h) / kDegToRad;
    if (dir < 0) dir += 360.0;
    inst->i_direction = static_cast<float>(dir);
}

void ComponentsFromSpeed(CInstance* inst) {
    const double rad = inst->i_direction * kDegToRad;
    double h = inst->i_speed * std::cos(rad), v = -inst->i_speed * std::sin(rad);
    // Round away tiny residues so that speed 4 at 90 degrees gives hspeed 0.
    if (std::fabs(h - std::round(h)) < 1e-4) h = std::round(h);
    if (std::fabs(v - std::round(v)) < 1e-4) v = std::round(v);
    inst->i_hspeed = static_cast<float>(h);
    inst->i_vspeed = static_cast<float>(v);
}

void BoundsChanged(CInstance* inst) {
    inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty(inst);
}

int TimerSlot(int index) { return index >= 0 && index < 12 ? index : 0; }

}  // namespace

void Instance_SetPosition(CInstance* inst, float x, float y) {
    if (inst->i_x == x && inst->i_y == y) return;
    inst->i_x = x;
    inst->i_y = y;
    BoundsChanged(inst);
}

void Instance_SetHspeed(CInstance* inst, float v) {
    if (inst->i_hspeed == v) return;
    inst->i_hspeed = v;
    SpeedFromComponents(inst);
}

void Instance_SetVspeed(CInstance* inst, float v) {
    if (inst->i_vspeed == v) return;
    inst->i_vspeed = v;
    SpeedFromComponents(inst);
}

void Instance_SetDirection(CInstance* inst, float v) {
    if (inst->i_direction == v) return;
    double d = std::fmod(static_cast<double>(v), 360.0);
    if (d < 0) d += 360.0;
    inst->i_direction = static_cast<float>(d);
    ComponentsFromSpeed(inst);
}

void Instance_SetSpeed(CInstance* inst, float v) {
    if (inst->i_speed == v) return;
    inst->i_speed = v;
    ComponentsFromSpeed(inst);
}

void Instance_SetImageScaleX(CInstance* inst, float v) {
    inst->i_imagescalex = v;
    inst->UpdatePlainDrawFlag();
    BoundsChanged(inst);
}

void Instance_SetImageScaleY(CInstance* inst, float v) {
    inst->i_imagescaley = v;
    inst->UpdatePlainDrawFlag();
    BoundsChanged(inst);
}

void Instance_SetImageAngle(CInstance* inst, float v) {
    inst->i_imageangle = v;
    inst->UpdatePlainDrawFlag();
    BoundsChanged(inst);
}

void Instance_SetMaskIndex(CInstance* inst, int sprite) {
    inst->i_maskindex = sprite;
    BoundsChanged(inst);
}

void Instance_SetPathPosition(CInstance* inst, float v) { inst->GetPathData()->path_position = v; }

void Instance_SetPathPositionPrevious(CInstance* inst, float v) { inst->GetPathData()->path_positionprevious = v; }

void Instance_ComputeBoundingBox(CInstance* inst) {
    const int sprite = inst->i_maskindex >= 0 ? inst->i_maskindex : inst->i_spriteindex;
    int w = 0, h = 0, ox = 0, oy = 0, images = 0;
    if (sprite >= 0 && g_pSpriteGeometry && g_pSpriteGeometry(sprite, &w, &h, &ox, &oy, &images) && w > 0 && h > 0) {
        // The sprite's rectangle, scaled about its origin (rotation widens it
        // to the box around the rotated corners).
        const double rad = inst->i_imageangle * kDegToRad, c = std::cos(rad), s = std::sin(rad);
        const double xs[2] = {-ox * inst->i_imagescalex, (w - ox) * inst->i_imagescalex};
        const double ys[2] = {-oy * inst->i_imagescaley, (h - oy) * inst->i_imagescaley};
        double l = 1e30, r = -1e30, t = 1e30, b = -1e30;
        for (double px : xs)
            for (double py : ys) {
                const double rx = px * c + py * s, ry = -px * s + py * c;
                l = std::fmin(l, rx), r = std::fmax(r, rx), t = std::fmin(t, ry), b = std::fmax(b, ry);
            }
        inst->i_bbox = SBBox{static_cast<float>(inst->i_x + l), static_cast<float>(inst->i_y + t),
                             static_cast<float>(inst->i_x + r - 1), static_cast<float>(inst->i_y + b - 1)};
    } else {
        inst->i_bbox = SBBox{inst->i_x, inst->i_y, inst->i_x, inst->i_y};
    }
    inst->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
}

float Instance_GetImageIndex(const CInstance* inst) { return inst->i_imageindex; }

float Instance_GetImageNumber(const CInstance* inst) {
    int w, h, ox, oy, images = 0;
    if (inst->i_spriteindex < 0 || !g_pSpriteGeometry) return 0;
    if (!g_pSpriteGeometry(inst->i_spriteindex, &w, &h, &ox, &oy, &images)) return 0;
    return static_cast<float>(images);
}

int Instance_GetTimer(const CInstance* inst, int index) { return inst->i_timer[TimerSlot(index)]; }

void Instance_SetTimer(CInstance* inst, int index, int value) { inst->i_timer[TimerSlot(index)] = value; }
