// The per-step update of a room's layers: each layer scrolls by its speeds
// and its animated elements advance.
#include <cmath>

#include "runtime/core/support/TimingSource.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/layers/Tileset.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteLinks.h"

namespace {

// Once into [0, frames): one subtraction or addition, as a step moves the
// index by less than the frame count.
float WrapOnce(float index, int frames) {
    // With 8 frames, 8.5 becomes 0.5 and -0.25 becomes 7.75. With zero frames the index comes back
    // unchanged.
    const float n = float(frames);
    if (index >= n)
        index -= n;
    else if (index < 0)
        index += n;
    return index;
}

void UpdateBackground(CBackKT2* b, float fps) {
    // Type 1 adds the speed per step; otherwise it counts per second, so 15 at 60 fps adds 0.25. A
    // zero fps adds nothing and avoids the division.
    if (b->m_speedType == 1)
        b->m_imageIndex += b->m_imageSpeed;
    else if (fps != 0)
        b->m_imageIndex += b->m_imageSpeed / fps;
    b->m_imageIndex = WrapOnce(b->m_imageIndex, _GetSpriteFrames(b->m_index));
}

// Sprites with a sequence move a playhead and derive the frame from it; the others advance the
// image index directly.
void UpdateSprite(CLayerSpriteElement* e, float fps) {
    const CSprite* s = Sprite_Data(e->m_spriteIndex);
    if (s && s->m_pSequence) {
        const LayerRuntimeHooks& hooks = GetLayerRuntimeHooks();
        const float d = s->m_playbackSpeedType == 0 ? fps : 1.0f;
        // Only the per-second type can give zero here, and the playhead then stays put.
        if (d == 0) return;
        const float before = e->m_sequencePos;
        float head = before + s->m_playbackSpeed / d * e->m_sequenceDir * e->m_imageSpeed;
        // The hook receives the address of the direction and can change it, so the message call
        // below reads the direction as the hook left it.
        if (hooks.wrapSequenceHead) {
            head = hooks.wrapSequenceHead(s, head, &e->m_sequenceDir);
        } else if (s->m_pSequence->m_length > 0) {
            // The remainder keeps the sign of the playhead: with a length of 10, -2 stays -2 and
            // the next line makes it 8.
            head = std::fmod(head, s->m_pSequence->m_length);
            if (head < 0) head += s->m_pSequence->m_length;
        }
        e->m_sequencePos = head;
        int frame = -1;
        if (hooks.spriteFrameAtHead && hooks.spriteFrameAtHead(s, head, &frame)) e->m_imageIndex = float(frame);
        // Gets the position before the step and the wrapped one after it, so a wrap can show as a
        // head behind its start.
        if (hooks.spriteMessages) hooks.spriteMessages(s, e->m_id, d, e->m_sequenceDir, before, head);
        return;
    }
    if (fps == 0) return;
    const float d = e->m_speedType != 0 ? 1.0f : fps;
    const float speed = s ? s->m_playbackSpeed : 0.0f;
    e->m_imageIndex = WrapOnce(e->m_imageIndex + speed / d * e->m_imageSpeed, _GetSpriteFrames(e->m_spriteIndex));
}

void UpdateTilemap(CLayerTilemapElement* e, float fps) {
    const CTileset* t = Tileset_Data(e->m_backgroundIndex);
    // Guards the divisions by length and fps and the remainder by frame count below. A length of
    // 100000 at 50 fps then advances 10 / 50 = 0.2 frames a step.
    if (!t || t->frame_count <= 0 || t->frame_length <= 0 || fps == 0) return;
    e->m_animationFrame =
        std::fmod(1000000.0f / float(t->frame_length) / fps + e->m_animationFrame, float(t->frame_count));
}

}  // namespace

void CRoom::UpdateLayers() {
    const float fps = float(g_GameTimer.GetFPS());
    for (CLayer* l = m_pFirstLayer; l; l = l->m_pNext) {
        l->m_xoffset += l->m_hspeed;
        l->m_yoffset += l->m_vspeed;
        // Tested after the scroll, so a layer with nothing to animate still moves but its elements
        // are not walked.
        if (l->m_steppedElementCount == 0) continue;
        for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) {
            switch (e->m_type) {
                case LAYER_ELEMENT_BACKGROUND:
                    if (auto* b = static_cast<CLayerBackgroundElement*>(e)->m_pBackground) UpdateBackground(b, fps);
                    break;
                case LAYER_ELEMENT_SPRITE:
                    UpdateSprite(static_cast<CLayerSpriteElement*>(e), fps);
                    break;
                case LAYER_ELEMENT_TILEMAP:
                    UpdateTilemap(static_cast<CLayerTilemapElement*>(e), fps);
                    break;
                default:
                    break;
            }
        }
    }
}
