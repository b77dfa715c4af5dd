/*
 * Turns the state of a source and the listener into one gain per output slot and a doppler pitch
 * ratio. calcSourceParams brings the source into listener space, multiplies distance attenuation,
 * cone and target gain into one number, and then spreads it by a row of the device's panning table
 * that panningRow picks. calcNonAttnSourceParams skips distance, cone and doppler but ends in the
 * same blend of table row and even share. Nothing is kept between calls.
 */
#include "runtime/audio/core/mix/Panning.h"

#include <algorithm>
#include <cmath>

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Device.h"

namespace {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 From(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }

// Divided by its length, unless the length is exactly 0.
Vec3 Normalised(Vec3 v) {
    const float length = Length(v);
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Listener space: x to the right, y up, z behind the listener.
struct ListenerSpace {
    // These axes must be unit length, or the dot products would scale distances as well as rotate
    // them.
    Vec3 right, up, at;
    Vec3 operator()(Vec3 v) const { return {Dot(v, right), Dot(v, up), -Dot(v, at)}; }
};

float Power(float base, float exponent) { return static_cast<float>(std::pow(double(base), double(exponent))); }

// Each case keeps the gain at 1 when its parameters would divide by zero or have no meaning. With
// reference 1, rolloff 1 and distance 4, the inverse model gives 1 / (1 + 3) = 0.25.
float Attenuation(const ALsource* source, float d) {
    const float r = source->referenceDistance;
    const float m = source->maxDistance;
    const float f = source->rolloffFactor;
    // The clamped and scaled models use this distance, held between reference and maximum; the
    // others use d, so a source nearer than the reference can get a gain above 1.
    const float c = std::min(m, std::max(r, d));
    float a = 1.0f;
    switch (source->distanceModel) {
        case AL_INVERSE_DISTANCE:
            if (r > 0) {
                const float den = r + f * (d - r);
                if (den > 0) a = r / den;
            }
            break;
        case AL_INVERSE_DISTANCE_CLAMPED:
            if (r > 0 && m >= r) {
                const float den = r + f * (c - r);
                if (den > 0) a = r / den;
            }
            break;
        case AL_LINEAR_DISTANCE:
            // Reference 1, maximum 11, rolloff 1 and distance 6 give 1 - 5 / 10 = 0.5.
            if (m != r) a = 1.0f - f * (std::min(d, m) - r) / (m - r);
            break;
        case AL_LINEAR_DISTANCE_CLAMPED:
            if (m >= r && m != r) a = 1.0f - f * (c - r) / (m - r);
            break;
        case AL_EXPONENT_DISTANCE:
            if (d > 0 && r > 0) a = Power(d / r, -f);
            break;
        case AL_EXPONENT_DISTANCE_CLAMPED:
            if (m >= r && c > 0 && r > 0) a = Power(c / r, -f);
            break;
        case AL_INVERSE_DISTANCE_SCALED:
            if (r > 0 && r < m) {
                const float den = r + f * (c - r);
                // The extra power term is 1 at the reference distance and 0 at the maximum, so the
                // scaled models fade out fully where the clamped ones level off.
                if (den > 0) a = Power((m - c) / (m - r), c / m) * (r / den);
            }
            break;
        case AL_EXPONENT_DISTANCE_SCALED:
            if (r > 0 && r < m) a = Power(c / r, -f) * Power((m - c) / (m - r), c / m);
            break;
        default:
            break;
    }
    return a;
}

float Cone(const ALsource* source, Vec3 direction, Vec3 toListener) {
    float angle = 90.0f;
    if (Length(direction) != 0.0f) {
        // Rounding can push the dot product of two unit vectors just past 1, for which acos would
        // return NaN.
        const float cosine = std::clamp(Dot(direction, toListener), -1.0f, 1.0f);
        angle = static_cast<float>(std::acos(double(cosine)) * 180.0 / M_PI);
    }
    const float inner = source->coneInnerAngle;
    const float outer = source->coneOuterAngle;
    const float outerGain = source->coneOuterGain;
    if (inner <= angle && angle <= outer) {
        // Equal angles leave no width to interpolate over: the outer gain.
        if (outer == inner) return outerGain;
        // Inner 30, outer 90, outer gain 0.2 and an angle of 60 give 1 - 0.8 * 30 / 60 = 0.6.
        return 1.0f + (outerGain - 1.0f) * (angle - inner) / (outer - inner);
    }
    if (angle > outer) return outerGain;
    return 1.0f;
}

}  // namespace

// Only the ratio of x to z counts, not their size. Before the remainder, straight ahead (0, -1) is
// 0, right (1, 0) is 128, behind (0, 1) is 256 and left (-1, 0) is 384.
int panningRow(float x, float z) {
    const float sum = std::fabs(x) + std::fabs(z);
    const int k = sum == 0.0f ? 0 : static_cast<int>(std::fabs(x) * 128.0f / sum + 0.5f);
    int pos = z > 0.0f ? 256 - k : k;
    if (x < 0.0f) pos = 512 - pos;
    // A tiny negative x straight ahead rounds k to 0 and gives 512, so the remainder is needed to
    // stay inside the table.
    return pos % kPanningDirections;
}

void calcSourceParams(const ALsource* source, const ALCcontext_struct* context, const ALCdevice_struct* device,
                      float gain, SMixingParams* params, bool pan) {
    Vec3 p, v, dir, lv;
    if (!source->relative) {
        ListenerSpace space;
        space.at = Normalised(From(context->listenerAt));
        space.up = Normalised(From(context->listenerUp));
        space.right = Normalised(Cross(space.at, space.up));
        // Only the position is taken relative to the listener; velocities and the direction are
        // just rotated.
        p = space(From(source->position) - From(context->listenerPosition));
        v = space(From(source->velocity));
        dir = space(From(source->direction));
        lv = space(From(context->listenerVelocity));
    } else {
        // A relative source is already in listener space, and lv stays zero, so the listener's own
        // movement causes no doppler shift for it.
        p = From(source->position);
        v = From(source->velocity);
        dir = From(source->direction);
    }
    const float d = Length(p);
    // Unit vector from the source to the listener, or zero when both are at the same point; the
    // cone and the doppler shift both use it.
    const Vec3 s = d != 0.0f ? Vec3{-p.x / d, -p.y / d, -p.z / d} : Vec3{-p.x, -p.y, -p.z};
    const Vec3 dirN = Normalised(dir);

    const float attenuation = Attenuation(source, d);
    const float cone = Cone(source, dirN, s);
    // The minimum holds after attenuation and cone but before the listener's gain, so a listener
    // gain of 0 still silences the source.
    const float g = std::max(source->minGain, attenuation * gain * cone);
    const float out = context->listenerGain * g;

    const int slots = std::min(device->numOutputSlots, kSpeakerCount);
    // Slots past the device's count are left at 0 rather than at an earlier period's gain.
    for (float& slot : params->gains) slot = 0.0f;
    // Such a source is neither panned nor shifted, but distance and cone are already part of its
    // gain.
    if (source->nonPositional) {
        params->pitch = 1.0f;
        for (int i = 0; i < slots; ++i) params->gains[i] = out;
        return;
    }

    float pitch = 1.0f;
    const float dopplerFactor = context->dopplerFactor * source->dopplerFactor;
    if (dopplerFactor != 0.0f) {
        const float speed = context->speedOfSound * context->dopplerVelocity;
        // A speed at or past this limit is pulled to 1 inside it, which for a positive factor
        // keeps both sides of the ratio above zero. With speed 340 and factor 1, a source
        // approaching at 34 gives 340 / 306, about 1.11.
        const float limit = speed / dopplerFactor;
        float vs = Dot(v, s);
        float vl = Dot(lv, s);
        if (vs >= limit) vs = limit - 1.0f;
        if (vs <= -limit) vs = 1.0f - limit;
        if (vl >= limit) vl = limit - 1.0f;
        if (vl <= -limit) vl = 1.0f - limit;
        pitch = (speed - dopplerFactor * vl) / (speed - dopplerFactor * vs);
    }
    params->pitch = pitch;

    if (!pan) {
        for (int i = 0; i < slots; ++i) params->gains[i] = out;
        return;
    }
    // Inside the reference distance x and z shrink with the distance, so the panning weight drops
    // and the even share grows. A source 1 to the right with reference 2 has weight 0.5, and over
    // four slots an even share of 0.5 * 0.5 = 0.25.
    const float scale = std::max(source->referenceDistance, d);
    const float x = scale > 0.0f ? p.x / scale : p.x;
    const float z = scale > 0.0f ? p.z / scale : p.z;
    const int row = panningRow(x, z);
    // Height is left out, so a source straight above has weight 0 and reaches the panned slots
    // equally.
    const float weight = std::sqrt(x * x + z * z);
    const float ambient = (1.0f / std::sqrt(float(slots))) * (1.0f - weight);
    for (int i = 0; i < slots; ++i) {
        const int speaker = device->speakers[i];
        // The low-frequency slot has no direction and takes the unpanned gain.
        params->gains[i] =
            speaker == kLowFrequency ? out : (device->panningTable[row][speaker] * weight + ambient) * out;
    }
}

void calcNonAttnSourceParams(ALsource* source, const ALCcontext_struct* context, const ALCdevice_struct* device) {
    const float gain = std::max(source->minGain, source->currentGain) * context->listenerGain;
    const Vec3 position = From(source->position);
    // The position is used as stored and scaled to unit length, so here the weight falls with
    // height and not with nearness; a zero position gives the even share alone.
    const float length = Length(position);
    const float x = length > 0.0f ? position.x / length : position.x;
    const float z = length > 0.0f ? position.z / length : position.z;
    const int row = panningRow(x, z);
    const float weight = std::sqrt(x * x + z * z);
    const int slots = std::min(device->numOutputSlots, kSpeakerCount);
    const float ambient = (1.0f - weight) / std::sqrt(float(slots));
    for (int i = 0; i < slots; ++i)
        source->current.gains[i] = (device->panningTable[row][device->speakers[i]] * weight + ambient) * gain;
    source->current.pitch = source->pitch;
}
