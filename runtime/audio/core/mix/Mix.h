// One mix period of the device: refill streamed sources, compute each
// playing source's gains, resample its data to the device rate by linear
// interpolation, add it with per-channel gain ramps into its bus, let the
// bus mixer run the buses, and convert to the device's sample format
// (aluMixData); then move every playing source on by what was played and
// stop the ones that ended (aluAdvanceSource). Both run on the device's
// render thread, the mixer's lock before the context's; nothing is
// allocated once the buffers have grown to the largest period.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/audio/core/sources/Source.h"

struct ALCdevice_struct;
class AudioBuffer;

// The engine tick's timestamp (steady-clock nanoseconds): a source told to
// play is stamped with it. Main thread.
extern int64_t g_audioTimestamp;
// When the last bus mix finished; 0 until the engine's first tick stamps it.
extern std::atomic<int64_t> g_mixerTimestamp;

// The ids of the sources that stopped during an advance go to this function
// (the engine's end-of-playback manager); it empties the vector and keeps
// its storage. Without one they are dropped.
using ALFinishedSourcesFn = void (*)(std::vector<uint32_t>& ids);
void aluSetFinishedSourcesHandler(ALFinishedSourcesFn handler);
// After each bus mix the mixed block goes to this function (the engine's
// debug signal, while its debug mode is on); null: nowhere.
using ALDebugSignalFn = void (*)(AudioBuffer& block);
void aluSetDebugSignalStore(ALDebugSignalFn store);

// The resampling step of a source over a buffer: frames of the buffer per
// output frame, in 14-bit fixed point (truncated).
uint32_t aluResampleStep(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);
// Reads `frames` frames of the source's current position in `buffer` (and
// the buffers queued after it) into interleaved floats; returns the frames
// produced, fewer when the data ends. Changes neither source nor buffer.
using ALResampler = int32_t (*)(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                                const ALCdevice_struct* device);
// The resampler for a channel count (1, 2) and sample width (1, 2, 4), or null.
ALResampler aluResampler(int channels, int bytesPerSample);

// The weight of a source channel on an output slot: 1 for a mono source,
// the layout's table for a stereo one, 0 otherwise.
float get_mix_gain(const ALCdevice_struct* device, int sourceChannels, int outputChannels, int sourceChannel,
                   int outputSlot);
// Adds `frames` source frames into the output from `first` on, each output
// channel's gain ramping from current to target over `rampLength` frames.
void Mix(const ALCdevice_struct* device, int sourceChannels, const float* source, int outputChannels, float* output,
         const float* currentGains, const float* targetGains, int rampLength, int first, int frames);

// True when the pass was quiet: nothing played and the buses stayed silent.
bool aluMixData(ALCdevice_struct* device, void* output, int frames, bool pan);
// Whether the next pass would be quiet (takes the mixer's and the context's
// locks); false without a context or mixer, which mixes nothing either way.
bool aluNothingToMix();
// The engine tick's look at a resting output, once a frame from one thread:
// wakes it when the mix got work by a way that does not wake it itself. The
// mix is looked at (aluNothingToMix) only when a change was counted since the
// last look made while it rested: a quiet mix can get work by no other way.
void aluWakeRestingMixWithWork();
void aluAdvanceSource(ALCdevice_struct* device, int frames);
