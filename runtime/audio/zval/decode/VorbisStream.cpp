/*
 * Feeds the vorbisfile decoder from two byte sources, a block of memory and an engine file,
 * through a table of four callbacks for each. Opening gives the decoder its table, marks the
 * stream open and only then reads the metadata, which sets the frame count that later bounds
 * reading. Decoder errors in opening, reading and seeking close the stream as failed with a
 * readable reason, so the code after such a call looks at the result or the state before it goes
 * on. The static helpers take the same path for a header alone or for a whole sound.
 */
#include "runtime/audio/zval/decode/VorbisStream.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/sources/BufferQueue.h"

namespace {

constexpr int kBytesPerSample = 2;  // the decoder's 16-bit output
constexpr int kAllLinks = -1;       // the decoder's "whole stream" link
// A whole decode goes to one core buffer, whose size is a 32-bit count.
constexpr int64_t kLargestDecode = INT32_MAX;
constexpr int64_t kUnknownBufferId = -1;

// The decoder's file functions over the engine's file layer.
size_t FileRead(void* buffer, size_t size, size_t count, void* file) {
    return zval::fread(buffer, size, count, static_cast<zval::OpenFile*>(file));
}
int FileSeek(void* file, int64_t offset, int whence) {
    return zval::fseek(static_cast<zval::OpenFile*>(file), offset, whence);
}
int FileClose(void* file) { return zval::fclose(static_cast<zval::OpenFile*>(file)); }
long FileTell(void* file) { return long(zval::ftell(static_cast<zval::OpenFile*>(file))); }

// The order is the one ov_callbacks declares: read, seek, close, tell. The seek function matters
// for more than seeking: vorbisfile gives the totals that ReadMetadata asks for only on a seekable
// source, and answers OV_EINVAL otherwise.
const ov_callbacks kFileCallbacks = {FileRead, FileSeek, FileClose, FileTell};
const ov_callbacks kMemoryCallbacks = {VorbisMemoryStream::VorbisRead, VorbisMemoryStream::VorbisSeek,
                                       VorbisMemoryStream::VorbisClose, VorbisMemoryStream::VorbisTell};

// A decoder record cleared to zero, as the decoder expects before opening.
std::unique_ptr<OggVorbis_File> NewDecoder() {
    // The unique_ptr frees only the record itself. What the decoder allocates inside it is
    // released by ov_clear, so an opened decoder needs that call before the record goes.
    auto decoder = std::make_unique<OggVorbis_File>();
    std::memset(decoder.get(), 0, sizeof(OggVorbis_File));
    return decoder;
}

}  // namespace

// Defined here and not in the header, where OggVorbis_File is only declared: making and deleting
// the record needs the full type.
VorbisStream::VorbisStream() : m_decoder(NewDecoder()) {}

// Runs after the derived part is gone. That works for an open memory stream because ov_clear calls
// back only its close function, which does not touch the stream.
VorbisStream::~VorbisStream() { ClearDecoder(); }

void VorbisStream::ClearDecoder() {
    // For a file stream ov_clear also closes the file, through FileClose. A stream that is still
    // opening is left alone, since a decoder that failed to open has already cleared itself.
    if (IsOpen()) ov_clear(m_decoder.get());
}

void VorbisStream::CloseWithSuccess() {
    // The decoder goes first because ClearDecoder depends on the stream still counting as open;
    // with the state set before it, the decoder and its file would leak.
    ClearDecoder();
    m_sourceData = nullptr;
    SetState(kClosed);
}

void VorbisStream::CloseWithFailure(std::string error) {
    ClearDecoder();
    // Only the pointer is dropped. A file was closed with the decoder just above, and a memory
    // block belongs to whoever passed it in.
    m_sourceData = nullptr;
    m_error = std::move(error);
    SetState(kFailed);
}

// The texts are string literals, so the pointer stays valid and nobody frees it. Each ends in a
// newline because the stream's error text is logged through a bare "%s". A code without a case,
// zero included, gets the default text.
const char* VorbisStream::TranslateCode(int code) {
    switch (code) {
        case OV_FALSE:
            return "The call returned a 'false' status.\n";
        case OV_EOF:
            return "Reached end of file.\n";
        case OV_HOLE:
            return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
                   "recapture, or a corrupt page)\n";
        case OV_EREAD:
            return "A read from media returned an error.\n";
        case OV_EFAULT:
            return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
        case OV_EIMPL:
            return "The bitstream makes use of a feature not implemented in this library version.\n";
        case OV_EINVAL:
            return "Invalid argument value.\n";
        case OV_ENOTVORBIS:
            return "Bitstream/page/packet is not Vorbis data.\n";
        case OV_EBADHEADER:
            return "Invalid Vorbis bitstream header.\n";
        case OV_EVERSION:
            return "Vorbis version mismatch.\n";
        case OV_ENOTAUDIO:
            return "Packet data submitted to vorbis_synthesis is not audio data.\n";
        case OV_EBADPACKET:
            return "Invalid packet submitted to vorbis_synthesis.\n";
        case OV_EBADLINK:
            return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
        case OV_ENOSEEK:
            return "Bitstream is not seekable.\n";
        default:
            return "Unknown error code.\n";
    }
}

bool VorbisStream::ReadMetadata(OggVorbis_File* decoder, AssetMetadata& metadata, VorbisStream* stream) {
    const char* failure = nullptr;
    const vorbis_info* info = ov_info(decoder, kAllLinks);
    // The totals are asked for only when there is info; the zeros that stand in otherwise are
    // never judged, because the missing info is the first failure tested.
    const int64_t encoded = info != nullptr ? ov_raw_total(decoder, kAllLinks) : 0;
    const int64_t decoded = info != nullptr ? ov_pcm_total(decoder, kAllLinks) : 0;
    if (info == nullptr) {
        failure = "Failed to retrieve vorbis info\n";
    } else if (info->rate < 1 || info->rate > INT32_MAX) {
        failure = "Sample rate was invalid\n";
    } else if (info->channels < 1) {
        failure = "Number of channels was invalid\n";
    } else if (encoded == OV_EINVAL) {
        failure = "Failed to read the length of the encoded stream\n";
    } else if (encoded < 1) {
        failure = "Encoded stream contained no data\n";
    } else if (decoded == OV_EINVAL) {
        failure = "Failed to read the length of the decoded stream\n";
    } else if (decoded <= 0) {
        failure = "Decoded stream contained no data\n";
    }
    if (failure != nullptr) {
        if (stream != nullptr) {
            // This also clears the decoder, so the caller must not use it after a false result.
            // Without a stream the decoder stays open and the caller clears it.
            stream->CloseWithFailure(failure);
        } else {
            zval::log::_prelog(zval::log::kError, "%s", failure);
        }
        return false;
    }
    metadata.sampleRate = int32_t(info->rate);
    metadata.channels = info->channels;
    // 88200 frames at 44100 per second give 2.0 seconds. The rate was checked to be at least 1, so
    // the division is defined.
    metadata.duration = double(decoded) / double(info->rate);
    if (stream != nullptr) {
        stream->m_sourceSize = encoded;
        stream->m_totalFrames = decoded;
        stream->m_loopEnd = decoded;
    }
    return true;
}

// A frame is one sample for every channel: stereo gives 2 * 2 = 4 bytes.
int64_t VorbisStream::FrameSize() const { return int64_t(m_metadata.channels) * kBytesPerSample; }

void VorbisStream::SetAttributes(DecodingBuffer& buffer) const {
    buffer.SetAttributes(m_metadata.sampleRate, m_metadata.channels, kBytesPerSample);
}

int64_t VorbisStream::LimitRead(int64_t want) const {
    // With 1000 frames in all, the position at 990 and stereo sound, 10 * 4 = 40 bytes are left,
    // so a wish for 4096 becomes 40. A position past the total gives 0, not a negative size.
    return std::min(want, std::max<int64_t>(0, m_totalFrames - m_position) * FrameSize());
}

int64_t VorbisStream::ReadBytes(uint8_t* into, int64_t want) {
    // ov_read takes an int, so a larger wish is cut down. It may return less than asked anyway,
    // and 0 at the end of the stream.
    const int length = want > INT_MAX ? INT_MAX : int(want);
    const long read = ov_read(m_decoder.get(), reinterpret_cast<char*>(into), length, nullptr);
    if (read < 0) {
        // Any negative code ends the stream, OV_HOLE included. The caller gets -1 whatever the
        // code was; the reason is kept in the error text.
        CloseWithFailure(TranslateCode(int(read)));
        return -1;
    }
    return read;
}

int64_t VorbisStream::TellFrame() { return ov_pcm_tell(m_decoder.get()); }

bool VorbisStream::SeekFrame(int64_t frame) {
    const int code = ov_pcm_seek(m_decoder.get(), frame);
    if (code != 0) {
        // On false the stream is already closed and its decoder cleared, so a caller has to return
        // without touching either, as TimeSeek does.
        CloseWithFailure(TranslateCode(code));
        return false;
    }
    return true;
}

void VorbisStream::TimeSeek(double seconds) {
    const int64_t frame = FrameAt(seconds);
    // A seek to the current frame would make the decoder find its page again for nothing.
    if (frame == m_position) return;
    if (!SeekFrame(frame)) return;
    // The position is read back from the decoder, so that LimitRead counts from where the decoder
    // really stands.
    m_position = TellFrame();
    CheckState();
}

// The memory stream.

VorbisMemoryStream::VorbisMemoryStream(const uint8_t* data, int64_t size) : m_dataSize(size < 0 ? 0 : size) {
    // The data is not copied, so it must outlive the stream. The cast only fits the shared source
    // pointer; the stream itself just reads through it.
    m_sourceData = const_cast<uint8_t*>(data);
    m_sourceSize = m_dataSize;
}

void VorbisMemoryStream::Open() {
    SetState(kOpening);
    m_memoryPosition = 0;
    // The stream itself is the data source the callbacks get, so it must stay at its address while
    // the decoder is open.
    const int code = ov_open_callbacks(this, m_decoder.get(), nullptr, 0, kMemoryCallbacks);
    if (code != 0) {
        CloseWithFailure(TranslateCode(code));
        return;
    }
    // Set before the metadata is read: if that fails, CloseWithFailure clears the decoder only for
    // an open stream.
    SetState(kOpen);
    ReadMetadata(m_decoder.get(), m_metadata, this);
}

size_t VorbisMemoryStream::VorbisRead(void* buffer, size_t size, size_t count, void* source) {
    auto* stream = static_cast<VorbisMemoryStream*>(source);
    const int64_t left = stream->m_dataSize - stream->m_memoryPosition;
    if (left <= 0 || size == 0 || count == 0) return 0;
    // A product that would overflow is taken as the largest count, which the bytes left then cut
    // down. With 10 bytes left, a request for 1 x 4096 copies 10.
    const uint64_t asked = count > UINT64_MAX / size ? UINT64_MAX : uint64_t(size) * count;
    const size_t n = asked < uint64_t(left) ? size_t(asked) : size_t(left);
    std::memcpy(buffer, static_cast<const uint8_t*>(stream->m_sourceData) + stream->m_memoryPosition, n);
    stream->m_memoryPosition += int64_t(n);
    return n;
}

int VorbisMemoryStream::VorbisSeek(void* source, int64_t offset, int whence) {
    auto* stream = static_cast<VorbisMemoryStream*>(source);
    int64_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = stream->m_memoryPosition;
            break;
        case SEEK_END:
            base = stream->m_dataSize;
            break;
        default:
            return -1;
    }
    int64_t position = 0;
    // An offset near the limits of the type lands outside the data either way.
    if (__builtin_add_overflow(base, offset, &position)) position = offset > 0 ? INT64_MAX : -1;
    // The end itself is a valid place. With 100 bytes, SEEK_END with -10 goes to 90 and SEEK_SET
    // with 100 succeeds, while 101 leaves the position at 100 and returns -1.
    if (position > stream->m_dataSize) {
        stream->m_memoryPosition = stream->m_dataSize;
        return -1;
    }
    if (position < 0) {
        stream->m_memoryPosition = 0;
        return -1;
    }
    stream->m_memoryPosition = position;
    return 0;
}

int VorbisMemoryStream::VorbisClose(void*) { return 0; }

long VorbisMemoryStream::VorbisTell(void* source) {
    return long(static_cast<VorbisMemoryStream*>(source)->m_memoryPosition);
}

bool VorbisMemoryStream::PeekMetadata(const uint8_t* data, int64_t size, AssetMetadata& metadata) {
    auto stream = std::make_unique<VorbisMemoryStream>(data, size);
    stream->Open();
    // The memory callbacks answer at once, so the state is final when Open returns. On failure the
    // caller's metadata is left as it was.
    if (stream->GetState() != kOpen) {
        zval::log::_prelog(zval::log::kError, "%s", stream->GetError().c_str());
        return false;
    }
    metadata = stream->GetMetadata();
    stream->CloseWithSuccess();
    return true;
}

std::unique_ptr<DecodingBuffer> VorbisMemoryStream::DecodeStream(const uint8_t* data, int64_t size) {
    auto stream = std::make_unique<VorbisMemoryStream>(data, size);
    stream->Open();
    if (stream->GetState() != kOpen) {
        zval::log::_prelog(zval::log::kError, "%s", stream->GetError().c_str());
        return nullptr;
    }
    const int64_t channels = stream->GetMetadata().channels;
    const int64_t frames = stream->GetTotalFrames();
    // A header may claim any length: refuse what one core buffer cannot hold.
    if (frames > kLargestDecode / (channels * kBytesPerSample)) {
        zval::log::_prelog(zval::log::kError, "Error: Decoded stream is too large (%lld frames)\n",
                           static_cast<long long>(frames));
        return nullptr;
    }
    const int64_t bytes = channels * frames * kBytesPerSample;
    auto* block = static_cast<uint8_t*>(zval::malloc(size_t(bytes)));
    if (block == nullptr) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to allocate %lld bytes for a decoded stream\n",
                           static_cast<long long>(bytes));
        return nullptr;
    }
    auto decoded = std::make_unique<DecodingBuffer>(block, bytes, uint32_t(kUnknownBufferId));
    stream->Read(*decoded);
    // Read's result is not used; a decoder error shows in the state.
    if (stream->GetState() == kFailed) {
        zval::log::_prelog(zval::log::kError, "%s", stream->GetError().c_str());
        // On success the caller takes over the block, but here nobody receives it, so it is freed
        // on the spot.
        zval::free(block);
        return nullptr;
    }
    if (decoded->GetUnusedSize() != 0 || stream->GetPosition() != frames)
        zval::log::_prelog(zval::log::kWarning, "Warning: Memory stream did not finish where expected\n");
    stream->CloseWithSuccess();
    return decoded;
}

// The file stream.

VorbisFileStream::VorbisFileStream(std::string path) : m_path(std::move(path)) {}

void VorbisFileStream::Open() {
    SetState(kOpening);
    // The host gets a bare pointer to this stream, so the stream has to live until one of the two
    // callbacks has run.
    zval::fopen(m_path.c_str(), this, &OnLoad, &OnError);
}

void VorbisFileStream::OnLoad(zval::OpenFile* file, void* source) {
    auto* stream = static_cast<VorbisFileStream*>(source);
    const int code = ov_open_callbacks(file, stream->m_decoder.get(), nullptr, 0, kFileCallbacks);
    if (code != 0) {
        // A decoder that fails to open has let go of the file, unclosed.
        zval::fclose(file);
        stream->CloseWithFailure(TranslateCode(code));
        return;
    }
    // From here the decoder owns the file: clearing the decoder closes it, also when the metadata
    // below turns out bad.
    stream->m_sourceData = file;
    stream->SetState(kOpen);
    ReadMetadata(stream->m_decoder.get(), stream->m_metadata, stream);
}

void VorbisFileStream::OnError(void* source) {
    static_cast<VorbisFileStream*>(source)->CloseWithFailure("Failed to open file stream\n");
}

void VorbisFileStream::PeekMetadata(const char* path, AssetMetadata* metadata) {
    auto onLoad = [](zval::OpenFile* file, void* user) {
        auto decoder = NewDecoder();
        const int code = ov_open_callbacks(file, decoder.get(), nullptr, 0, kFileCallbacks);
        if (code != 0) {
            zval::fclose(file);
            zval::log::_prelog(zval::log::kError, "Error: Failed to open file stream: %s\n", TranslateCode(code));
            return;
        }
        // Without a stream a bad header is only logged, and the decoder stays open, so the clear
        // below runs either way and closes the file.
        ReadMetadata(decoder.get(), *static_cast<AssetMetadata*>(user), nullptr);
        ov_clear(decoder.get());
    };
    auto onError = [](void*) { zval::log::_prelog(zval::log::kError, "Error: Failed to open file stream\n"); };
    // The metadata pointer is written inside the callback and must stay valid until then. Nothing
    // is returned, and a failure leaves the target unwritten.
    zval::fopen(path, metadata, onLoad, onError);
}
