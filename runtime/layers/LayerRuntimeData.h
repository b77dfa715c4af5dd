// What the sequence and particle modules provide for layer elements: the
// layer system calls them through these hooks, which those modules install
// when they start (none installed: sequence elements stay without an
// instance, particle elements without a running system).
#pragma once

struct CLayerSequenceElement;
struct CLayerParticleElement;

struct LayerRuntimeHooks {
    // A new sequence instance for the element (its sequence and head
    // position, its create event run); its id, or -1 when none can be made.
    int (*makeSequenceInstance)(CLayerSequenceElement* element) = nullptr;
    // Runs the instance's clean-up and frees it.
    void (*freeSequenceInstance)(int instanceID) = nullptr;
    // Starts the element's particle system asset on the layer when no live
    // system has the element's id.
    void (*makeParticleSystem)(int layerID, CLayerParticleElement* element) = nullptr;
};

void SetLayerRuntimeHooks(const LayerRuntimeHooks& hooks);
