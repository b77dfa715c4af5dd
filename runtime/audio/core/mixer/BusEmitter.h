// BusEmitter: what the mixer knows of an emitter, the engine's point in
// space that voices play from (the engine's emitter class derives from it).
// The mixer keeps emitters on buses and moves them between buses; moving an
// emitter also moves its playing voices, which only the engine can do.
#pragma once

class AudioBus;

class BusEmitter {
public:
    virtual AudioBus* GetBus() const = 0;
    // Stores the bus and puts the emitter's voices on it. Called with the
    // mixer's mutex held.
    virtual void SetBus(AudioBus* bus) = 0;

protected:
    ~BusEmitter() = default;
};
