/*
 * Takes a sound from its asset description to something a source can play. LoadFromChunk turns the
 * storage kind into flags and clears the data pointers; audioData has to be set after that and
 * before Prepare, which goes by the flags to choose what to do with the bytes. FetchMetadata
 * follows the same flags to find the rate and channels, and the getters call it only while their
 * value is still 0.
 */
#include "runtime/audio/zval/Sound.h"

#include <cstring>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/decode/VorbisStream.h"
#include "runtime/audio/zval/decode/WavFileStream.h"
#include "runtime/audio/zval/decode/WavImage.h"

namespace {

constexpr int32_t kLowestStreamedKind = 1;
constexpr int32_t kHighestStreamedKind = 99;

}  // namespace

cAudio_Sound::~cAudio_Sound() { FreeALBuffer(); }

void cAudio_Sound::LoadFromChunk(const ZVAL_Asset& asset) {
    name = asset.name != nullptr ? asset.name : "";
    filePath = asset.path != nullptr ? asset.path : "";
    gain.Set(asset.gain, 0);
    pitch = 1.0f;
    dataIndex = asset.dataIndex;
    audioData = nullptr;
    coreBuffer = 0;
    metadata.duration = double(asset.duration);
    groupId = asset.groupId;
    const int32_t kind = asset.kind;
    // Kind 50 streams just as 100 does, while 0, 105 or a negative number sets no flag and ends up
    // treated as a WAV image.
    const bool streamedKind =
        kind == kAssetKindStreamed || (kind >= kLowestStreamedKind && kind <= kHighestStreamedKind);
    streamed = streamedKind;
    // Streamed kinds count as compressed too, which sends FetchMetadata to the Vorbis reader; its
    // WAV file reader serves streamed sounds with this flag off.
    compressed = streamedKind || kind == kAssetKindCompressed;
    decodeWhenPrepared = kind == kAssetKindDecodeOnLoad;
    hidden = kind == kAssetKindPlaceholder;
    compressedData = nullptr;
    compressedSize = 0;
}

void cAudio_Sound::FreeALBuffer() {
    // The field may hold 0 or kNoCoreBuffer, so the core is asked before anything is deleted.
    if (zvalIsBuffer(coreBuffer)) {
        zvalDeleteBuffers(1, &coreBuffer);
        ZVAL_CHECK_AL("Deleting buffer");
    }
    coreBuffer = kNoCoreBuffer;
}

void cAudio_Sound::Prepare() {
    if (audioData == nullptr || streamed) return;
    uint32_t count = 0;
    // Copied rather than read through a cast because the data need not be aligned for a uint32_t.
    // With a count of 1000, the sound is the 1000 bytes starting at offset 4.
    std::memcpy(&count, audioData, sizeof count);
    const uint8_t* bytes = audioData + sizeof count;
    if (decodeWhenPrepared) {
        compressedData = bytes;
        compressedSize = int32_t(count);
        coreBuffer = DecodeMemoryStream();
        // The decoded samples were handed to the core buffer and nothing here keeps a pointer to
        // them, so the buffer has to free them itself.
        zvalBufferMarkNeedsFreed(coreBuffer);
        ZVAL_CHECK_AL("Flagging buffer");
    } else if (compressed) {
        compressedData = bytes;
        compressedSize = int32_t(count);
    } else {
        const uint32_t buffer = alutCreateBufferFromFileImage(bytes, count);
        if (ZVAL_CHECK_AL("Creating buffer from image") != AL_NO_ERROR || buffer == 0) {
            // The buffer id stays as LoadFromChunk left it, 0, and Audio_StartSoundNoise refuses
            // to play such a sound.
            zval::log::_prelog(zval::log::kError, "Error: Failed to create AL buffer from file image\n");
        } else {
            coreBuffer = buffer;
        }
    }
}

uint32_t cAudio_Sound::DecodeMemoryStream() {
    zval::log::_prelog(zval::log::kNote, "Decoding %s...\n", name.c_str());
    uint32_t buffer = 0;
    zvalGenBuffers(1, &buffer);
    ZVAL_CHECK_AL("Generating buffer");
    std::unique_ptr<DecodingBuffer> decoded = VorbisMemoryStream::DecodeStream(compressedData, compressedSize);
    if (decoded == nullptr || buffer == 0) {
        // Decoding may have worked although no buffer could be made. The samples are freed by
        // hand, since no core buffer will take them over.
        if (decoded != nullptr) zval::free(decoded->GetData());
        zvalDeleteBuffers(1, &buffer);
        return 0;
    }
    const int32_t used = int32_t(decoded->GetUsedSize());
    zvalBufferData(buffer, decoded->GetFormat(), decoded->GetData(), used, decoded->GetSampleRate());
    if (ZVAL_CHECK_AL("Buffering data") != AL_NO_ERROR) {
        // The core did not take the samples: they are still ours to free.
        zval::free(decoded->GetData());
        zvalDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

double cAudio_Sound::GetTrueLoopEnd() const {
    // With a duration of 3, a loop end of 2 gives 2 and a loop end of 0 gives 3. A duration of -1
    // gives 0 even when a loop end is set.
    if (metadata.duration < 0.0) return 0.0;
    return loopEnd > 0.0 ? loopEnd : metadata.duration;
}

void cAudio_Sound::FetchMetadata() {
    if (streamed) {
        if (compressed) {
            VorbisFileStream::PeekMetadata(filePath.c_str(), &metadata);
        } else {
            WavFileStream::PeekMetadata(filePath.c_str(), &metadata);
        }
    } else if (compressedData != nullptr) {
        // Sounds decoded whole when prepared also keep compressedData, so they are read from their
        // Ogg header here and not from their core buffer.
        VorbisMemoryStream::PeekMetadata(compressedData, compressedSize, metadata);
    } else if (zvalIsBuffer(coreBuffer)) {
        int32_t rate = 0, channels = 0;
        zvalGetBufferi(coreBuffer, AL_FREQUENCY, &rate);
        zvalGetBufferi(coreBuffer, AL_CHANNELS, &channels);
        metadata.sampleRate = rate;
        metadata.channels = channels;
    }
}

int32_t cAudio_Sound::GetSampleRate() {
    // 0 means not known yet. If the fetch finds nothing, for instance before Prepare has run, the
    // next call tries again.
    if (metadata.sampleRate == 0) FetchMetadata();
    return metadata.sampleRate;
}

int32_t cAudio_Sound::GetNumChannels() {
    if (metadata.channels == 0) FetchMetadata();
    return metadata.channels;
}
