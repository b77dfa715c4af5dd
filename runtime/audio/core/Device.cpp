/*
 * Turns an output format into a speaker list and a table of gains for 512 directions. initPanning
 * picks the ring of speakers for the format, pans each direction between the two ring neighbours
 * around it, and ends in ReorderChannels, which puts the speaker list in output order. The table
 * is indexed by speaker id and not by output slot, so that reordering leaves it valid. The
 * configuration lookups at the end hand back the caller's default.
 */
#include "runtime/audio/core/Device.h"

#include <cmath>
#include <cstddef>

#include "runtime/audio/core/DeviceListener.h"

namespace {

// Degrees count from 0 straight ahead, positive to the right. The entries of a ring must rise
// strictly in angle, because initPanning searches neighbouring pairs and divides by the difference
// between them.
struct RingSpeaker {
    int32_t speaker;
    float degrees;
};

// The ring of speakers a layout pans between, in ring order, and whether
// the low-frequency speaker takes the slot after it.
struct Layout {
    const RingSpeaker* ring;
    int ringSize;
    bool lowFrequency;
};

constexpr RingSpeaker kStereoRing[] = {{kFrontLeft, -90}, {kFrontRight, 90}};
constexpr RingSpeaker kQuadRing[] = {{kBackLeft, -135}, {kFrontLeft, -45}, {kFrontRight, 45}, {kBackRight, 135}};
constexpr RingSpeaker k51Ring[] = {
    {kBackLeft, -110}, {kFrontLeft, -30}, {kFrontCentre, 0}, {kFrontRight, 30}, {kBackRight, 110}};
constexpr RingSpeaker k61Ring[] = {{kSideLeft, -90},  {kFrontLeft, -30}, {kFrontCentre, 0},
                                   {kFrontRight, 30}, {kSideRight, 90},  {kBackCentre, 180}};
constexpr RingSpeaker k71Ring[] = {{kBackLeft, -150}, {kSideLeft, -90}, {kFrontLeft, -30}, {kFrontCentre, 0},
                                   {kFrontRight, 30}, {kSideRight, 90}, {kBackRight, 150}};

template <size_t N>
constexpr Layout RingLayout(const RingSpeaker (&ring)[N], bool lowFrequency) {
    return {ring, static_cast<int>(N), lowFrequency};
}

// Returns false and leaves `out` untouched for a layout without a ring; mono is one of these, and
// initPanning deals with it beforehand.
bool LayoutFor(SpeakerLayout layout, Layout& out) {
    switch (layout) {
        case SpeakerLayout::kStereo:
            out = RingLayout(kStereoRing, false);
            return true;
        case SpeakerLayout::kQuad:
            out = RingLayout(kQuadRing, false);
            return true;
        case SpeakerLayout::k51:
            out = RingLayout(k51Ring, true);
            return true;
        case SpeakerLayout::k61:
            out = RingLayout(k61Ring, true);
            return true;
        case SpeakerLayout::k71:
            out = RingLayout(k71Ring, true);
            return true;
        default:
            return false;
    }
}

// The direction of a table row, in radians (0 ahead, pi/2 right, -pi behind
// as seen from the left, -pi/2 left).
float DirectionAngle(int pos) {
    // Each quadrant takes 128 rows, but the angle does not grow evenly within it: row 64 gives
    // atan(64/64) = 45 degrees, row 32 gives atan(32/96), about 18.4 and not 22.5. Code that looks
    // up a row has to use the same mapping. The range tests keep the divisors at 1 or more.
    if (pos < 128) return static_cast<float>(std::atan(double(pos) / (128 - pos)));
    if (pos < 256) return static_cast<float>(std::atan(double(pos - 128) / (256 - pos)) + M_PI / 2);
    if (pos < 384) return static_cast<float>(std::atan(double(pos - 256) / (384 - pos)) - M_PI);
    return static_cast<float>(std::atan(double(pos - 384) / (512 - pos)) - M_PI / 2);
}

// Output orders of the base device (mono and stereo keep the ring order).
constexpr int32_t kQuadOrder[] = {kFrontLeft, kFrontRight, kBackLeft, kBackRight};
// An order with a low-frequency speaker needs one entry more than its ring, here 5 + 1 = 6, since
// ReorderChannels replaces the speakers but not numOutputSlots.
constexpr int32_t k51Order[] = {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight};
constexpr int32_t k61Order[] = {kFrontLeft,  kFrontRight, kFrontCentre, kLowFrequency,
                                kBackCentre, kSideLeft,   kSideRight};
constexpr int32_t k71Order[] = {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency,
                                kBackLeft,  kBackRight,  kSideLeft,    kSideRight};

template <size_t N>
void CopyOrder(int32_t* speakers, const int32_t (&order)[N]) {
    for (size_t i = 0; i < N; ++i) speakers[i] = order[i];
}

}  // namespace

// DeviceUpdated clears the flag read here, so a device constructed after such a change starts with
// resync set, while one constructed earlier keeps false.
ALCdevice_struct::ALCdevice_struct() : resync(!DeviceListener::DeviceIsInitial()) {}

void ALCdevice_struct::initPanning() {
    // The panning below writes just two gains per row, so values from an earlier format would
    // survive without this.
    for (auto& row : panningTable) {
        for (float& gain : row) gain = 0.0f;
    }
    const SpeakerLayout kind = speakerLayoutFromFormat(format);
    if (kind == SpeakerLayout::kMono) {
        numOutputSlots = 1;
        speakers[0] = kFrontCentre;
        for (auto& row : panningTable) row[kFrontCentre] = 1.0f;
        ReorderChannels();
        return;
    }
    Layout layout{};
    // With no ring the table stays all zero, and the slot count and speaker list keep their
    // previous values.
    if (!LayoutFor(kind, layout)) {
        ReorderChannels();
        return;
    }
    float angles[kSpeakerCount] = {};
    for (int i = 0; i < layout.ringSize; ++i) {
        speakers[i] = layout.ring[i].speaker;
        angles[i] = static_cast<float>(layout.ring[i].degrees * M_PI / 180.0);
    }
    numOutputSlots = layout.ringSize;
    // The low-frequency speaker gets an output slot but is in no ring, so its gain in the table
    // stays 0 for every direction.
    if (layout.lowFrequency) speakers[numOutputSlots++] = kLowFrequency;

    const int last = layout.ringSize - 1;
    for (int pos = 0; pos < kPanningDirections; ++pos) {
        float* gains = panningTable[pos];
        float theta = DirectionAngle(pos);
        bool placed = false;
        for (int s = 0; s < last; ++s) {
            // Half-open, so a direction exactly on a speaker belongs to one pair only, with alpha
            // 0 and the full gain on that speaker.
            if (angles[s] <= theta && theta < angles[s + 1]) {
                // Maps the way from one speaker to the next onto a quarter circle, so the squares
                // of the two gains add up to 1 and the power stays constant. Stereo, row 64: theta
                // is 45 degrees, 135 of the 180 from left to right, so alpha is 67.5 degrees and
                // the gains are about 0.38 left and 0.92 right.
                const float alpha = float(M_PI / 2) * (theta - angles[s]) / (angles[s + 1] - angles[s]);
                gains[layout.ring[s].speaker] = std::cos(alpha);
                gains[layout.ring[s + 1].speaker] = std::sin(alpha);
                placed = true;
                break;
            }
        }
        if (placed) continue;
        // Between the last ring speaker and the first, across the back.
        if (theta < angles[0]) theta += float(2 * M_PI);
        // The first speaker is taken one full turn further on, to keep the span positive. Quad,
        // row 256: theta -180 becomes 180, the span is -135 + 360 - 135 = 90, alpha is 45 degrees,
        // and both back speakers get about 0.71.
        const float alpha = float(M_PI / 2) * (theta - angles[last]) / (angles[0] + float(2 * M_PI) - angles[last]);
        gains[layout.ring[last].speaker] = std::cos(alpha);
        gains[layout.ring[0].speaker] = std::sin(alpha);
    }
    ReorderChannels();
}

void ALCdevice_struct::ReorderChannels() {
    switch (speakerLayoutFromFormat(format)) {
        case SpeakerLayout::kQuad:
            CopyOrder(speakers, kQuadOrder);
            break;
        case SpeakerLayout::k51:
            CopyOrder(speakers, k51Order);
            break;
        case SpeakerLayout::k61:
            CopyOrder(speakers, k61Order);
            break;
        case SpeakerLayout::k71:
            CopyOrder(speakers, k71Order);
            break;
        default:
            break;
    }
}

// Returns the caller's own pointer, not a copy, so the result lives only as long as the default
// passed in and is null if that was null.
const char* GetConfigValue(const char*, const char*, const char* def) { return def; }
int GetConfigValueInt(const char*, const char*, int def) { return def; }
float GetConfigValueFloat(const char*, const char*, float def) { return def; }
bool GetConfigValueBool(const char*, const char*, bool def) { return def; }
bool ConfigValueExists(const char*, const char*) { return false; }
