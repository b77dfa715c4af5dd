/*
 * Answers questions about a format code in two independent ways: a table search gives channels and
 * bytes per sample, and a switch gives the speaker layout. A new format therefore needs an entry
 * in both to be sized and panned. Unlisted codes give 0 or kNone without recording an error, so a
 * caller that divides by a size must test it first.
 */
#include "runtime/audio/core/Formats.h"

namespace {

struct FormatInfo {
    int32_t code;
    int32_t channels;
    int32_t bytes;
};

// The bytes are per sample of one channel, so a frame takes channels times bytes:
// AL_FORMAT_51CHN16 gives 6 * 2 = 12.
constexpr FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1},           {AL_FORMAT_MONO16, 1, 2},
    {AL_FORMAT_STEREO8, 2, 1},         {AL_FORMAT_STEREO16, 2, 2},
    {AL_FORMAT_QUAD8, 4, 1},           {AL_FORMAT_QUAD16, 4, 2},
    {AL_FORMAT_QUAD32, 4, 4},          {AL_FORMAT_51CHN8, 6, 1},
    {AL_FORMAT_51CHN16, 6, 2},         {AL_FORMAT_51CHN32, 6, 4},
    {AL_FORMAT_61CHN8, 7, 1},          {AL_FORMAT_61CHN16, 7, 2},
    {AL_FORMAT_61CHN32, 7, 4},         {AL_FORMAT_71CHN8, 8, 1},
    {AL_FORMAT_71CHN16, 8, 2},         {AL_FORMAT_71CHN32, 8, 4},
    {AL_FORMAT_QUAD8_LOKI, 4, 1},      {AL_FORMAT_QUAD16_LOKI, 4, 2},
    {AL_FORMAT_MONO_FLOAT32, 1, 4},    {AL_FORMAT_STEREO_FLOAT32, 2, 4},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8}, {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8},
};

const FormatInfo* Find(int32_t format) {
    for (const FormatInfo& info : kFormats) {
        if (info.code == format) return &info;
    }
    return nullptr;
}

}  // namespace

int32_t channelsFromFormat(int32_t format) {
    const FormatInfo* info = Find(format);
    return info != nullptr ? info->channels : 0;
}

int32_t bytesFromFormat(int32_t format) {
    const FormatInfo* info = Find(format);
    return info != nullptr ? info->bytes : 0;
}

SpeakerLayout speakerLayoutFromFormat(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_MONO_FLOAT32:
            return SpeakerLayout::kMono;
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_STEREO_FLOAT32:
            return SpeakerLayout::kStereo;
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
            return SpeakerLayout::kQuad;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            return SpeakerLayout::k51;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            return SpeakerLayout::k61;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            return SpeakerLayout::k71;
        // Besides unknown codes, the two LOKI quad formats and the two double formats end here:
        // the table gives their sizes, but they select no layout.
        default:
            return SpeakerLayout::kNone;
    }
}
