// One run of the WAV readers over arbitrary bytes, through a host file table
// that serves the bytes as the one file "fuzz.wav".
#include "tools/fuzz/wav/FuzzWav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/zval/Files.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/audio/zval/decode/WavFileStream.h"
#include "runtime/audio/zval/decode/WavImage.h"

namespace {

constexpr int kMaxReads = 1 << 16;  // far more than any input can fill

// The bytes being served and the current read position. The data is borrowed from the caller and
// not copied, so it must outlive both readers' runs.
struct Input {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};
Input g_input;

// Whatever the name, this opens the same input, rewound to its start. The load callback runs
// before Open returns.
void Open(const char*, void* user, zval_file_loaded_fn onLoad, zval_file_failed_fn) {
    g_input.position = 0;
    onLoad(&g_input, user);
}
int Close(void*) { return 0; }
size_t Read(void* buffer, size_t size, size_t count, void*) {
    // Guards the division by size below.
    if (size == 0) return 0;
    // A seek may leave the position past the end; nothing is left to read then.
    const int64_t left = g_input.size > g_input.position ? g_input.size - g_input.position : 0;
    // Only whole items are served: with 10 bytes left, 4-byte items and a count of 5, it copies 2
    // items, moves on by 8 bytes and returns 2.
    const size_t items = std::min<size_t>(count, size_t(left) / size);
    if (items > 0) std::memcpy(buffer, g_input.data + g_input.position, items * size);
    g_input.position += int64_t(items * size);
    return items;
}
int Seek(void*, int64_t offset, int whence) {
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? g_input.position : g_input.size;
    // Refuses a position before the start and keeps the old one: in a 44-byte input, -45 from the
    // end fails and -44 lands on 0.
    if (offset < -base) return -1;
    g_input.position = base + offset;
    return 0;
}
int64_t Tell(void*) { return g_input.position; }
void Log(int, const char*) {}

void InstallHost() {
    // Both tables are static because the host receives their addresses.
    static constexpr zval_fs_fns_t kFiles = {Open, Close, Read, Seek, Tell};
    static constexpr zval_log_fns_t kQuiet = {Log};
    ZVAL_SetAllocatorFunctions(nullptr);
    ZVAL_SetMutexFunctions(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetLogFunctions(&kQuiet);
    ZVAL_SetFilesystemFunctions(&kFiles);
}

int64_t ReadStream() {
    zval::FileManager files;
    zval::SetEngineFileManager(&files);
    int64_t frames = -1;
    {
        // The inner block destroys the stream while the file manager is still alive and set.
        WavFileStream stream("fuzz.wav");
        stream.Open();
        if (stream.GetState() == CompressedAudioStream::kOpen) {
            const int64_t total = stream.GetTotalFrames();
            std::vector<uint8_t> block(static_cast<size_t>(BufferQueue::BUFFER_SIZE));
            DecodingBuffer buffer(block.data(), int64_t(block.size()), 0u);
            int64_t bytes = 0;
            // The pass limit ends the loop even if the stream stays open without giving bytes.
            for (int pass = 0; pass < kMaxReads && stream.GetState() == CompressedAudioStream::kOpen; ++pass) {
                buffer.Reset();
                stream.Read(buffer);
                bytes += buffer.GetUsedSize();
            }
            // Never past the frames promised, never more bytes than the file holds.
            if (stream.GetPosition() > total) __builtin_trap();
            if (bytes > g_input.size) __builtin_trap();
            frames = stream.GetPosition();
        }
    }
    zval::SetEngineFileManager(nullptr);
    return frames;
}

void LoadImage() {
    ALCcontext_struct* previous = zvalcGetCurrentContext();
    ALCcontext_struct* context = zvalcCreateContext(nullptr, nullptr);
    zvalcMakeContextCurrent(context);
    const uint32_t buffer = alutCreateBufferFromFileImage(g_input.data, size_t(g_input.size));
    if (buffer != 0) {
        int32_t size = 0;
        zvalGetBufferi(buffer, AL_SIZE, &size);
        if (size > g_input.size) __builtin_trap();
        zvalDeleteBuffers(1, &buffer);
    }
    // The previous context comes back first, so the one being destroyed is no longer current.
    zvalcMakeContextCurrent(previous);
    zvalcDestroyContext(context);
}

}  // namespace

int64_t FuzzWavOnce(const uint8_t* data, size_t size) {
    InstallHost();
    // Both readers take their input from here. The image loader uses only data and size, so the
    // position the stream leaves behind does not matter to it.
    g_input = Input{data, int64_t(size), 0};
    const int64_t frames = ReadStream();
    LoadImage();
    return frames;
}
