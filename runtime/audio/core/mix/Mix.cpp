/*
 * Mixes the playing sources into a device's output block and afterwards moves them on. aluMixData
 * resamples each audible source into a scratch buffer, adds it with its gains to a bus or to the
 * bypass buffer, runs the buses where the route asks for it, and writes float or 16-bit samples.
 * The resampler only reads a source's position; aluAdvanceSource has to follow to move it, using
 * the pitch and delay the mix stored. Sources that ended are then handed to the handler with the
 * context unlocked. Passes that would only give silence are recognised and left out.
 */
#include "runtime/audio/core/mix/Mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/SteadyClock.h"
#include "runtime/audio/core/mix/Panning.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/BufferQueue.h"

int64_t g_audioTimestamp = 0;
// Time of the last pass on the buses' route, 0 before the first; the start delay of a new source
// is measured from it.
std::atomic<int64_t> g_mixerTimestamp{0};

namespace {

std::atomic<ALFinishedSourcesFn> g_finishedHandler{nullptr};
std::atomic<ALDebugSignalFn> g_debugSignalStore{nullptr};

constexpr float kRampThreshold = 1.1920929e-7f;  // 2^-23: smaller gain steps are not ramped
constexpr float kCentreWeight = 0.707f;          // that decimal, as the layouts define it
constexpr float kSideWeight = 0.5f;

// Unsigned 8-bit data has its silence at 128: 0 becomes -1 and 255 becomes 0.9921875.
float SampleAt(const uint8_t* data, uint32_t index) { return (int(data[index]) - 128) / 128.0f; }
float SampleAt(const int16_t* data, uint32_t index) { return data[index] / 32768.0f; }
float SampleAt(const float* data, uint32_t index) { return data[index]; }

// The frame that follows `pos` for interpolation: the loop start across the
// loop end, the next frame, the first frames of the next queued buffer, or
// `pos` itself at the very end.
template <typename Sample>
const Sample* PartnerFrame(const ALsource* source, const ALbuffer* buffer, uint32_t pos, uint32_t& partner) {
    const uint64_t next = uint64_t(pos) + 1;
    // With a loop from 100 to 200, frame 199 is blended towards frame 100. A position already past
    // the loop end does not jump back.
    if (source->looping && next >= buffer->loopEnd && buffer->loopEnd > pos) {
        partner = buffer->loopStart;
        return static_cast<const Sample*>(buffer->data);
    }
    if (next < buffer->sampleCount) {
        partner = uint32_t(next);
        return static_cast<const Sample*>(buffer->data);
    }
    const ALbuffer* following = buffer->queueNext;
    // From the last frame of a buffer the difference is 0, the first frame of the next one. An
    // empty next buffer fails the test, so the frame is blended with itself.
    if (following != nullptr && next - buffer->sampleCount < following->sampleCount) {
        partner = uint32_t(next - buffer->sampleCount);
        return static_cast<const Sample*>(following->data);
    }
    partner = pos;
    return static_cast<const Sample*>(buffer->data);
}

template <int Channels, typename Sample>
int32_t Resample(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                 const ALCdevice_struct* device) {
    // Position is kept in fixed point, whole frames in pos and the rest in frac, on local copies,
    // so the source stays as it was. Starting at 0 with a step of 1.5 frames, the outputs are
    // taken at 0, 1.5 and 3, the second being the mean of frames 1 and 2.
    const uint32_t step = aluResampleStep(source, buffer, device);
    const ALbuffer* current = buffer;
    uint32_t pos = source->offset;
    uint32_t frac = source->fraction;
    // A queued block without frames (an empty buffer sound) is passed over
    // here as Advance passes over it, so the next block starts on time.
    while (pos >= current->sampleCount) {
        if (current->queueNext == nullptr) return 0;
        pos -= current->sampleCount;
        current = current->queueNext;
    }
    for (int32_t i = 0; i < frames; ++i) {
        uint32_t partner = 0;
        const Sample* partnerData = PartnerFrame<Sample>(source, current, pos, partner);
        const auto* data = static_cast<const Sample*>(current->data);
        const float weight = float(frac) / float(kFractionOne);
        for (int c = 0; c < Channels; ++c) {
            out[i * Channels + c] = SampleAt(partnerData, partner * Channels + c) * weight +
                                    SampleAt(data, pos * Channels + c) * (1.0f - weight);
        }
        const uint64_t t = uint64_t(frac) + step;
        uint64_t next = pos + (t >> kFractionBits);
        frac = uint32_t(t & kFractionMask);
        // The overshoot is carried into the loop: with a loop from 100 to 200, a step of 2 from
        // frame 199 lands on 101, not on 100.
        if (source->looping && next >= current->loopEnd && pos < current->loopEnd) {
            next = current->loopStart + (next - current->loopEnd);
        } else if (next >= current->sampleCount) {
            next -= current->sampleCount;
            current = current->queueNext;
            while (current != nullptr && current->sampleCount == 0) current = current->queueNext;
            if (current == nullptr) return i;
        }
        if (next >= current->sampleCount) return i + 1;  // past what the data holds
        pos = uint32_t(next);
    }
    return frames;
}

// The stereo weights by output channel count and the speaker of the slot.
float StereoWeight(int outputChannels, int sourceChannel, int speaker) {
    const bool left = sourceChannel == 0;
    const bool ownFrontOrBack =
        left ? (speaker == kFrontLeft || speaker == kBackLeft) : (speaker == kFrontRight || speaker == kBackRight);
    switch (outputChannels) {
        case 1:
            // Both channels are added into the single output, each at this weight.
            return kCentreWeight;
        case 2:
            return speaker == (left ? kFrontLeft : kFrontRight) ? 1.0f : 0.0f;
        case 4:
            return ownFrontOrBack ? 1.0f : 0.0f;
        case 6:
            // In this layout a left channel reaches front left and back left at 1 and the centre
            // at 0.707; every other speaker gets 0 from it.
            if (ownFrontOrBack) return 1.0f;
            return speaker == kFrontCentre ? kCentreWeight : 0.0f;
        case 7:
            if (ownFrontOrBack) return 1.0f;
            return speaker == kFrontCentre || speaker == kBackCentre ? kCentreWeight : 0.0f;
        case 8:
            if (ownFrontOrBack) return 1.0f;
            if (speaker == (left ? kSideLeft : kSideRight)) return kSideWeight;
            return speaker == kFrontCentre ? kCentreWeight : 0.0f;
        default:
            return 0.0f;
    }
}

// The device's output as 16-bit samples: times 32768, limited, truncated
// toward zero.
void ConvertTo16(int16_t* out, const float* in, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Limited before the cast because 1.0 scales to 32768, which int16_t cannot hold; it comes
        // out as 32767.
        const float scaled = std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(scaled);
    }
}

// Moves a playing source on by `count` frames through loops and queued
// buffers; stops it at the end of its data.
void Advance(ALCcontext_struct* context, ALCdevice_struct* device, ALsource* source, int count) {
    // Uses the same step calculation as the resampler, with the pitch stored by the mix, so the
    // source moves at the speed it was heard at.
    const uint64_t t = uint64_t(count) * aluResampleStep(source, source->buffer, device) + source->fraction;
    const int64_t advance = int64_t(t >> kFractionBits);
    int64_t offset = int64_t(source->offset) + advance;
    source->fraction = uint32_t(t & kFractionMask);
    for (;;) {
        const ALbuffer* buffer = source->buffer;
        const int64_t loopEnd = buffer->loopEnd;
        const int64_t loopStart = buffer->loopStart;
        // offset - advance is the position before the move, so a source that was already beyond
        // the loop end plays on to the end of its data. With a loop from 100 to 200, offset 450
        // becomes 250 % 100 + 100 = 150. The last condition keeps the modulo from dividing by
        // zero.
        if (source->looping && offset >= loopEnd && offset - advance < loopEnd && loopEnd > loopStart) {
            offset = (offset - loopEnd) % (loopEnd - loopStart) + loopStart;
            continue;
        }
        if (offset < int64_t(buffer->sampleCount)) break;
        if (source->sourceType != AL_STREAMING) {
            HandleSourceDeinit(context, source);
            return;
        }
        // The surplus carries over into the next queued buffer, so no frames are lost at the seam.
        offset -= buffer->sampleCount;
        source->buffer = buffer->queueNext;
        if (source->buffer != nullptr) {
            source->buffersProcessed += 1;
            FastUnqueue(context, source);
            continue;
        }
        BufferQueue* queue = source->decodeQueue;
        // An empty queue ends the source only if no more data can come; otherwise the decoder is
        // behind, and the source waits with its surplus offset kept.
        if (queue == nullptr || (queue->GetFlags() & (BufferQueue::EndOfStream | BufferQueue::DecoderDone)) != 0) {
            HandleSourceDeinit(context, source);
            return;
        }
        source->buffersProcessed += 1;
        FastUnqueue(context, source);
        TransitionToWaiting(context, source);
        break;
    }
    source->offset = uint32_t(std::clamp<int64_t>(offset, 0, UINT32_MAX));
}

// Whether the pass would mix silence and change nothing but the mix's time:
// no source reads new data or plays, no one watches the signal, and the
// buses' processing leaves silence silent and every bus as it was. Such a
// pass is left out (the device stays quiet at no cost while no sound plays);
// the next sound to start is mixed by the very next pass, as before.
bool NothingToMix(const ALCcontext_struct* context, const AudioMixer* mixer) {
    // Both callers hold the mixer's and the context's locks, which the walk over the source lists
    // relies on.
    if (!context->playing.empty() || g_debugSignalStore.load() != nullptr) return false;
    for (const ALsource* source : context->sources)
        if (source->state != AL_INITIAL && source->state != AL_STOPPED) return false;
    return mixer->SettledOnSilence();
}

}  // namespace

void aluSetFinishedSourcesHandler(ALFinishedSourcesFn handler) { g_finishedHandler.store(handler); }

void aluSetDebugSignalStore(ALDebugSignalFn store) {
    g_debugSignalStore.store(store);
    // A watched signal is mixed every period, quiet or not.
    if (store != nullptr) aluMixerRest().Wake();
}

namespace {

// The change count the last look at a resting output saw; none looked yet.
uint64_t g_changesLooked = ~uint64_t(0);

}  // namespace

void aluWakeRestingMixWithWork() {
    MixerRest& rest = aluMixerRest();
    // Read before the look: a change counted after it is looked at next time.
    const uint64_t changes = rest.Changes();
    // An unchanged count avoids taking the two locks for another look. A count met while the
    // output is not resting is not recorded, so it still gets its look once the output rests.
    if (changes == g_changesLooked || !rest.Resting()) return;
    g_changesLooked = changes;
    if (!aluNothingToMix()) rest.Wake();
}

bool aluNothingToMix() {
    ALCcontext_struct* context = g_pCurrentContext;
    AudioMixer* mixer = g_pAudioMixer;
    // Without a context or mixer the answer is false, so a caller does not take the missing engine
    // for silence.
    if (context == nullptr || mixer == nullptr) return false;
    // Same order as in aluMixData, mixer before context; the reverse order here could deadlock the
    // two.
    std::lock_guard<zval::mutex> mixerLock(mixer->GetMutex());
    std::lock_guard<zval::mutex> contextLock(context->lock);
    return NothingToMix(context, mixer);
}

uint32_t aluResampleStep(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device) {
    if (buffer == nullptr || device->frequency <= 0) return 0;
    // A 44100 Hz buffer at pitch 1 on a 48000 Hz device steps by 0.91875 of kFractionOne for each
    // output frame.
    const float step =
        float(buffer->frequency) * (source->lastPitch * source->pitch) / float(device->frequency) * float(kFractionOne);
    // Written as a negated comparison so that a NaN gives 0 too, along with zero and negative
    // pitches.
    if (!(step > 0.0f)) return 0;
    // float(INT32_MAX) rounds up to 2^31, so everything from there on, infinity included, is
    // capped before the cast.
    return step >= float(INT32_MAX) ? uint32_t(INT32_MAX) : uint32_t(step);
}

// Picks the instantiation for mono or stereo data of 1, 2 or 4 bytes a sample. Anything else gives
// null, which aluMixData logs before skipping the source.
ALResampler aluResampler(int channels, int bytesPerSample) {
    if (channels == 1) {
        if (bytesPerSample == 1) return &Resample<1, uint8_t>;
        if (bytesPerSample == 2) return &Resample<1, int16_t>;
        if (bytesPerSample == 4) return &Resample<1, float>;
    } else if (channels == 2) {
        if (bytesPerSample == 1) return &Resample<2, uint8_t>;
        if (bytesPerSample == 2) return &Resample<2, int16_t>;
        if (bytesPerSample == 4) return &Resample<2, float>;
    }
    return nullptr;
}

float get_mix_gain(const ALCdevice_struct* device, int sourceChannels, int outputChannels, int sourceChannel,
                   int outputSlot) {
    // A mono source has no layout weight; only the gains passed to Mix place it among the
    // speakers.
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2 || outputSlot < 0 || outputSlot >= kSpeakerCount) return 0.0f;
    return StereoWeight(outputChannels, sourceChannel, device->speakers[outputSlot]);
}

void Mix(const ALCdevice_struct* device, int sourceChannels, const float* source, int outputChannels, float* output,
         const float* currentGains, const float* targetGains, int rampLength, int first, int frames) {
    // Adds to the output, never overwrites it, so sources can share a destination. A rampLength of
    // 0 makes the step 0, and the whole run then uses the current gains.
    const float c = rampLength >= 1 ? 1.0f / float(rampLength) : 0.0f;
    const int n = std::max(0, std::min(rampLength, frames));
    // The gain arrays are read only up to kSpeakerCount, while the stride stays outputChannels.
    const int slots = std::min(outputChannels, kSpeakerCount);
    for (int i = 0; i < sourceChannels; ++i) {
        for (int j = 0; j < slots; ++j) {
            const float w = get_mix_gain(device, sourceChannels, outputChannels, i, j);
            const float v = currentGains[j] * w;
            const float target = targetGains[j] * w;
            const float delta = (target - v) * c;
            float* out = output + size_t(first) * outputChannels + j;
            const float* in = source + i;
            int k = 0;
            float gain = v;
            if (std::fabs(delta) > kRampThreshold) {
                // From 0.2 to 1.0 over 4 frames the step is 0.2, so the frames get 0.2, 0.4, 0.6
                // and 0.8, and the target holds from the fifth on.
                for (; k < n; ++k) out[size_t(k) * outputChannels] += in[size_t(k) * sourceChannels] * (v + k * delta);
                // A completed ramp takes the target itself, free of the rounding in v + n * delta.
                gain = n == rampLength ? target : v + n * delta;
            }
            for (; k < frames; ++k) out[size_t(k) * outputChannels] += in[size_t(k) * sourceChannels] * gain;
        }
    }
}

bool aluMixData(ALCdevice_struct* device, void* output, int frames, bool pan) {
    ALCcontext_struct* context = g_pCurrentContext;
    AudioMixer* mixer = g_pAudioMixer;
    // Nothing is written to output here. False also stands for a full mix; only a pass left out as
    // silent returns true.
    if (context == nullptr || mixer == nullptr || mixer->GetMainBus() == nullptr) return false;
    std::lock_guard<zval::mutex> mixerLock(mixer->GetMutex());
    std::unique_lock<zval::mutex> contextLock(context->lock);
    const int outChannels = channelsFromFormat(device->format);
    const int outBytes = bytesFromFormat(device->format);
    const size_t samples = size_t(std::max(outChannels, 0)) * size_t(std::max(frames, 0));
    // Mask 1 is the route through the buses. Any other mask mixes into the bypass buffer, skips
    // mixer->Process and leaves the mix's time alone.
    const uint32_t route = device->listenerMask;

    if (NothingToMix(context, mixer)) {
        contextLock.unlock();
        // What the full pass writes: zeros (+0.0 or 0), and on the buses'
        // route the mix's time.
        if (outBytes == 4 || outBytes == 2) std::memset(output, 0, samples * size_t(outBytes));
        if (route == 1) {
            const int64_t now = zval::SteadyNow();
            g_mixerTimestamp.store(now);
            DeviceListener::FinishedMix(now, frames, device->frequency);
        }
        return true;
    }

    // Runs before the search for the widest source, which reads each source's current buffer.
    for (ALsource* source : context->sources) {
        if (source->state != AL_INITIAL && source->state != AL_STOPPED) BufferNewData(context, source);
    }
    auto heard = [device](const ALsource* source) { return (source->listenerMask & device->listenerMask) != 0; };
    int maxSource = 0;
    for (const ALsource* source : context->playing) {
        if (heard(source) && source->buffer != nullptr)
            maxSource = std::max(maxSource, channelsFromFormat(source->buffer->format));
    }
    // The scratch buffer holds a source in its own channel count before Mix spreads it, hence the
    // widest audible source.
    mixer->ResizeAndClearBuffers(maxSource, outChannels, frames);
    float* scratch = mixer->GetTempMixBuffer().GetData();
    const int64_t mixerTimestamp = g_mixerTimestamp.load();

    for (ALsource* source : context->playing) {
        if (!heard(source)) continue;
        if (source->bus == nullptr) source->bus = mixer->GetMainBus();
        float* destination = route == 1 ? source->bus->GetMixBuffer().GetData() : mixer->GetBypassBuffer().GetData();
        if (source->buffer == nullptr) continue;
        const int srcChannels = channelsFromFormat(source->buffer->format);
        const int srcBytes = bytesFromFormat(source->buffer->format);

        int n = frames;
        source->delayedFrames = 0;
        // Only a source at its very start can be delayed. At 48000 Hz, a playTime 5 ms after the
        // last mix skips 240 frames, so a block of 1024 mixes 784 of them.
        if (source->offset == 0 && mixerTimestamp > 0) {
            const double seconds = double(source->playTime - mixerTimestamp) / double(zval::kNanosPerSecond);
            const double delay = std::trunc(double(device->frequency) * seconds);
            if (delay > 0 && delay < frames) {
                destination += size_t(delay) * outChannels;
                n = frames - int(delay);
                // Tells aluAdvanceSource to move the source by the frames really mixed, not by the
                // whole block.
                source->delayedFrames = n;
            }
        }
        const bool first = source->firstMix;
        // A new source has no earlier gains to ramp from, so the current ones are computed from
        // the target and the ramp length passed to Mix is 0.
        if (first) {
            source->currentGain = source->targetGain;
            calcSourceParams(source, context, device, source->targetGain, &source->current, pan);
            source->firstMix = false;
        }
        SMixingParams target;
        calcSourceParams(source, context, device, source->targetGain, &target, pan);
        // Stored before the layout check: a source that cannot be heard still
        // advances by its pitch and ends.
        source->lastPitch = target.pitch;
        const ALResampler resampler = aluResampler(srcChannels, srcBytes);
        if (resampler == nullptr) {
            zval::log::_prelog(zval::log::kError, "no mixing function for %d source channels %d source bytes\n",
                               srcChannels, srcBytes);
            continue;
        }
        const int32_t produced = resampler(scratch, n, source->buffer, source, device);
        // Ramping from the last pass's gains to the new ones avoids a jump at the block border.
        // Frames the resampler could not produce are left out of the sum.
        Mix(device, srcChannels, scratch, outChannels, destination, pan ? source->current.gains : target.gains,
            target.gains, first ? 0 : n, 0, std::min<int>(n, produced));
        source->current = target;
        source->currentGain = source->targetGain;
    }
    // The sources are not touched after this point, so other threads may use the context while the
    // buses are processed; the mixer's lock stays held.
    contextLock.unlock();

    AudioBuffer* result = &mixer->GetBypassBuffer();
    if (route == 1) {
        // The scratch buffer is free again now that every source has been added to its bus, so it
        // takes the buses' result.
        result = &mixer->GetTempMixBuffer();
        result->ExpandToFit(outChannels, frames);
        mixer->Process(result->GetData(), outChannels, frames);
        if (ALDebugSignalFn store = g_debugSignalStore.load()) store(*result);
    }
    if (outBytes == 4) {
        std::memcpy(output, result->GetData(), samples * sizeof(float));
    } else if (outBytes == 2) {
        ConvertTo16(static_cast<int16_t*>(output), result->GetData(), samples);
    }
    if (route == 1) {
        const int64_t now = zval::SteadyNow();
        g_mixerTimestamp.store(now);
        DeviceListener::FinishedMix(now, frames, device->frequency);
    }
    return false;
}

void aluAdvanceSource(ALCdevice_struct* device, int frames) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::unique_lock<zval::mutex> contextLock(context->lock);
    for (ALsource* source : context->sources) {
        // currentGain takes the target's value after a mix, so an exact 0 means that the fade's
        // last ramp has already been mixed.
        if (source->state == AL_FADING && source->currentGain == 0.0f) {
            HandleSourceDeinit(context, source);
        } else if (source->state == AL_PLAYING && source->buffer != nullptr) {
            // A source that started inside the block moves only by the frames after its start.
            Advance(context, device, source, source->delayedFrames > 0 ? source->delayedFrames : frames);
        }
    }
    std::vector<uint32_t>& finished = context->finishedHandOver;
    // The two lists trade places: both keep room for every source.
    if (finished.capacity() < context->finished.capacity()) finished.reserve(context->finished.capacity());
    // With the list swapped out, the handler below runs without the context's lock and does not
    // hold up threads waiting for it.
    finished.swap(context->finished);
    contextLock.unlock();
    if (finished.empty()) return;
    if (ALFinishedSourcesFn handler = g_finishedHandler.load()) handler(finished);
    // clear keeps the capacity, and the next swap gives the context an empty list.
    finished.clear();
}
