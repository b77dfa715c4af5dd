// What the sequence and particle modules provide for layer elements: the
// layer system calls them through these hooks, which those modules install
// when they start (none installed: sequence elements stay without an
// instance, particle elements without a running system).
#pragma once

struct CLayerSequenceElement;
struct CLayerParticleElement;
class CSprite;

struct LayerRuntimeHooks {
    // A new sequence instance for the element (its sequence and head
    // position, its create event run); its id, or -1 when none can be made.
    int (*makeSequenceInstance)(CLayerSequenceElement* element) = nullptr;
    // Runs the instance's clean-up and frees it.
    void (*freeSequenceInstance)(int instanceID) = nullptr;
    // Starts the element's particle system asset on the layer when no live
    // system has the element's id.
    void (*makeParticleSystem)(int layerID, CLayerParticleElement* element) = nullptr;
    // The sprite-frames track of a sprite's sequence (its first track when it
    // is one): the number of its key frames (0: no such track), key k's
    // frame and length, and the image of the key frame at a head position
    // (-1 when no key frame holds the head; false, with nothing written, when
    // the sequence has no such track with a key store).
    int (*spriteFrameKeyCount)(const CSprite* sprite) = nullptr;
    bool (*spriteFrameKey)(const CSprite* sprite, int k, float* frame, float* length) = nullptr;
    bool (*spriteFrameAtHead)(const CSprite* sprite, float head, int* frame) = nullptr;
    // Wraps or clamps a head position by the sequence's loop mode (the
    // direction may turn); without it the head wraps round the length.
    float (*wrapSequenceHead)(const CSprite* sprite, float head, float* direction) = nullptr;
    // Queues the frame messages of the sprite's sequence that a head moving
    // from `from` to `to` passed, for the element (`fps`: the divisor the
    // head advanced by).
    void (*spriteMessages)(const CSprite* sprite, int elementID, float fps, float direction, float from,
                           float to) = nullptr;
};

const LayerRuntimeHooks& GetLayerRuntimeHooks();

void SetLayerRuntimeHooks(const LayerRuntimeHooks& hooks);
