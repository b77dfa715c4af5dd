// The Ogg Vorbis streams, decoded by the integer decoder's vorbisfile
// interface into 16-bit interleaved samples in host order. VorbisStream
// holds the decoder; VorbisMemoryStream reads encoded data held in memory
// (its read functions keep their own position over the data), and
// VorbisFileStream reads a file opened through the engine's file layer.
// The same classes read a sound's header without decoding (PeekMetadata)
// and decode a whole sound held in memory at once (DecodeStream). A stream
// destroyed while open closes its decoder and file first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/audio/zval/Files.h"
#include "runtime/audio/zval/decode/CompressedAudioStream.h"

struct OggVorbis_File;

class VorbisStream : public CompressedAudioStream {
public:
    ~VorbisStream() override;

    void CloseWithSuccess() override;
    void CloseWithFailure(std::string error) override;
    void TimeSeek(double seconds) override;

    // The text of a decoder result code.
    static const char* TranslateCode(int code);
    // Fills the metadata from an open decoder; with a stream, also its
    // encoded size, frame count and loop end. A failure closes the stream
    // with the reason, or without a stream logs it (level 2); false then.
    static bool ReadMetadata(OggVorbis_File* decoder, AssetMetadata& metadata, VorbisStream* stream);

protected:
    VorbisStream();

    int64_t FrameSize() const override;
    void SetAttributes(DecodingBuffer& buffer) const override;
    // No further than the frames the header promised: a stream whose pages
    // hold more audio than its last granule position says (or whose granule
    // positions go back) ends where the whole decode of it ends.
    int64_t LimitRead(int64_t want) const override;
    int64_t ReadBytes(uint8_t* into, int64_t want) override;
    int64_t TellFrame() override;
    bool SeekFrame(int64_t frame) override;

    // Closes the decoder when the stream is open (a file goes with it).
    void ClearDecoder();

    std::unique_ptr<OggVorbis_File> m_decoder;
};

class VorbisMemoryStream : public VorbisStream {
public:
    VorbisMemoryStream(const uint8_t* data, int64_t size);

    void Open() override;

    // The decoder's read functions over the stream's data (the data source
    // is the stream): a read copies what is left up to size x count bytes;
    // a seek to a place outside the data stops at its edge and fails. They
    // go by the data's own size: the source size that opening records is
    // the decoder's encoded length, which leaves out the headers.
    static size_t VorbisRead(void* buffer, size_t size, size_t count, void* stream);
    static int VorbisSeek(void* stream, int64_t offset, int whence);
    static int VorbisClose(void* stream);
    static long VorbisTell(void* stream);

    // The sound's rate, channels and duration, without decoding; false (and
    // the reason logged) when the data does not open.
    static bool PeekMetadata(const uint8_t* data, int64_t size, AssetMetadata& metadata);
    // The whole sound decoded into one block from zval::malloc (its owner
    // frees it with zval::free; the buffer's id is -1), or null with the
    // reason logged.
    static std::unique_ptr<DecodingBuffer> DecodeStream(const uint8_t* data, int64_t size);

private:
    int64_t m_dataSize;
};

class VorbisFileStream : public VorbisStream {
public:
    explicit VorbisFileStream(std::string path);

    // Asks the host to open the file; the stream stays opening until it calls back.
    void Open() override;

    // The header's rate, channels and duration, written when the host's open
    // calls back (with the default host, before this returns).
    static void PeekMetadata(const char* path, AssetMetadata* metadata);

private:
    static void OnLoad(zval::OpenFile* file, void* stream);
    static void OnError(void* stream);

    std::string m_path;
};
