/*
 * Builds WAV images from a WavSpec, runs an external encoder for Ogg Vorbis sines, and serves the
 * engine's file calls from a map of paths to bytes. MemoryFiles::Install clears the shared state
 * and hands over the function table, and Add then fills the map. An open goes through MemoryOpen
 * to Answer, which creates a handle or reports failure; while opens are held it waits in g_held
 * until ReleaseOpens. g_lock guards the shared state and is released before any callback runs.
 * Handles point into the map's vectors, so a file must not be replaced or cleared while it is
 * open.
 */
#include "tests/runtime/audio/SoundFiles.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <tuple>

#include "runtime/audio/zval/HostSetup.h"

namespace audiotest {

namespace {

// Writes the lowest byte first whatever the host's byte order, as RIFF requires: 44100 (0xAC44)
// becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
// Copies exactly four characters, so a shorter tag must be padded, as "fmt " is.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> WavSamples(const WavSpec& spec) {
    const size_t bytesPerSample = spec.bits / 8;
    std::vector<uint8_t> data;
    data.reserve(size_t(spec.frames) * spec.channels * bytesPerSample);
    for (uint32_t frame = 0; frame < spec.frames; ++frame) {
        const double value = 0.5 * std::sin(2.0 * M_PI * spec.frequency * frame / double(spec.rate));
        for (int channel = 0; channel < spec.channels; ++channel) {
            if (spec.bits == 16) {
                // Going through int16_t keeps the sign as two's complement; the peak of 0.5 comes
                // to about 16384.
                Put16(data, uint16_t(int16_t(std::lround(value * 32767.0))));
            } else if (spec.bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128, so the sine runs from about
                // 64 to 192.
                data.push_back(uint8_t(std::lround(128.0 + value * 127.0)));
            } else {
                // With 24 bits, frame 5 gives the bytes 5, 6, 7 in every channel. The values wrap
                // at 256.
                for (size_t b = 0; b < bytesPerSample; ++b) data.push_back(uint8_t(frame + b));
            }
        }
    }
    return data;
}

std::vector<uint8_t> WavBytes(const WavSpec& spec) {
    const std::vector<uint8_t> samples = WavSamples(spec);
    std::vector<uint8_t> fmt;
    PutTag(fmt, "fmt ");
    Put32(fmt, spec.fmtSize);
    Put16(fmt, spec.format);
    Put16(fmt, spec.channels);
    Put32(fmt, spec.rate);
    // Bytes per second, then bytes per frame: the defaults give 22050 * 1 * 16 / 8 = 44100 and 2.
    Put32(fmt, spec.rate * spec.channels * spec.bits / 8);
    Put16(fmt, uint16_t(spec.channels * spec.bits / 8));
    Put16(fmt, spec.bits);
    // The fields above fill 16 bytes. A size of 18 adds two zeros; a size below 16 changes only
    // the declared number, not the bytes written.
    for (uint32_t i = 16; i < spec.fmtSize; ++i) fmt.push_back(0);
    std::vector<uint8_t> data;
    PutTag(data, "data");
    Put32(data, uint32_t(samples.size()) + spec.extraDataSize);
    data.insert(data.end(), samples.begin(), samples.end());
    // RIFF chunks start at even positions, so three 8-bit mono frames get one pad byte that the
    // size does not count. With extraDataSize set there is no padding, so nothing follows the
    // samples to make up for the missing bytes.
    if (samples.size() % 2 != 0 && spec.extraDataSize == 0) data.push_back(0);
    std::vector<uint8_t> list;
    if (spec.listAfterData) {
        PutTag(list, "LIST");
        // The 12 bytes are "INFO", "ISFT" and a zero length.
        Put32(list, 12);
        PutTag(list, "INFO");
        PutTag(list, "ISFT");
        Put32(list, 0);
    }
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // Counts what follows this field as really written, without extraDataSize: the defaults give 4
    // + 24 + 2008 = 2036 in an image of 2044 bytes.
    Put32(out, uint32_t(4 + fmt.size() + data.size() + list.size()));
    PutTag(out, "WAVE");
    for (const std::vector<uint8_t>* chunk : {spec.dataFirst ? &data : &fmt, spec.dataFirst ? &fmt : &data, &list})
        for (uint8_t byte : *chunk) out.push_back(byte);
    return out;
}

// Ogg Vorbis sines, from the oggsine tool; each made once per process.
std::vector<uint8_t> SineOgg(int rate, int channels, double seconds, double frequency, double amplitude) {
    static std::mutex lock;
    static std::map<std::tuple<int, int, double, double, double>, std::vector<uint8_t>> made;
    // Held while the encoder runs, so two threads asking for the same sine start it once, and
    // made.size() gives each temporary file its own number.
    std::lock_guard<std::mutex> hold(lock);
    const auto key = std::make_tuple(rate, channels, seconds, frequency, amplitude);
    if (auto found = made.find(key); found != made.end()) return found->second;

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kestova-sine-" + std::to_string(getpid()) + "-" + std::to_string(made.size()) + ".ogg"))
                                 .string();
    auto text = [](double value) {
        std::ostringstream out;
        // 17 significant digits carry a double through text without loss.
        out.precision(17);
        out << value;
        return out.str();
    };
    std::vector<std::string> args = {KESTOVA_OGGSINE,
                                     std::to_string(rate),
                                     std::to_string(channels),
                                     text(seconds),
                                     text(frequency),
                                     text(amplitude),
                                     path};
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must not change until the child has been
    // started.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    // posix_spawn does not search PATH, so the tool must be given as a path. A failed start, a
    // failed wait, death by a signal and a nonzero exit code all end the test program.
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "oggsine failed (%s)\n", argv[0]);
        std::abort();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return made.emplace(key, std::move(bytes)).first->second;
}

// The memory file host.

namespace {

struct OpenMemoryFile {
    const std::vector<uint8_t>* bytes;
    int64_t position = 0;
};

struct HeldOpen {
    // A copy, because the caller's character pointer need not last until a held open is answered.
    std::string path;
    void* user;
    zval_file_loaded_fn onLoad;
    zval_file_failed_fn onError;
};

std::mutex g_lock;
std::map<std::string, std::vector<uint8_t>> g_files;
std::vector<HeldOpen> g_held;
bool g_hold = false;
int g_opens = 0;
int g_closes = 0;

void Answer(const HeldOpen& open) {
    const std::vector<uint8_t>* bytes = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto found = g_files.find(open.path);
        if (found != g_files.end()) bytes = &found->second;
        // Only opens that find their file are counted, so Opens and Closes match once every handle
        // has been closed.
        if (bytes != nullptr) ++g_opens;
    }
    if (bytes != nullptr) {
        // Called without the lock: the callback may read, close or open files at once, and locking
        // g_lock again on the same thread would deadlock. The bytes stay put when other files are
        // added, as map entries do not move.
        open.onLoad(new OpenMemoryFile{bytes}, open.user);
    } else {
        open.onError(open.user);
    }
}

void MemoryOpen(const char* path, void* user, zval_file_loaded_fn onLoad, zval_file_failed_fn onError) {
    HeldOpen open{path, user, onLoad, onError};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_hold) {
            g_held.push_back(open);
            return;
        }
    }
    Answer(open);
}

int MemoryClose(void* file) {
    delete static_cast<OpenMemoryFile*>(file);
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_closes;
    return 0;
}

size_t MemoryRead(void* buffer, size_t size, size_t count, void* handle) {
    auto* file = static_cast<OpenMemoryFile*>(handle);
    if (size == 0) return 0;
    const int64_t length = int64_t(file->bytes->size());
    // The position may lie past the end after a seek; the number of bytes left is then zero, not
    // negative.
    const int64_t left = std::max<int64_t>(0, length - file->position);
    // Only whole items are delivered, as with fread: with 10 bytes left, size 4 and count 5 give 2
    // items, and the position moves by 8.
    const size_t items = std::min<size_t>(count, size_t(left) / size);
    if (items == 0) return 0;  // a reader may ask with no buffer at the end of the file
    std::memcpy(buffer, file->bytes->data() + file->position, items * size);
    file->position += int64_t(items * size);
    return items;
}

int MemorySeek(void* handle, int64_t offset, int whence) {
    auto* file = static_cast<OpenMemoryFile*>(handle);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : int64_t(file->bytes->size());
    // A seek to before the start fails and leaves the position unchanged.
    if (base + offset < 0) return -1;
    file->position = base + offset;  // past the end is allowed, as with a C stream
    return 0;
}

int64_t MemoryTell(void* handle) { return static_cast<OpenMemoryFile*>(handle)->position; }

}  // namespace

void MemoryFiles::Install() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_files.clear();
        g_held.clear();
        g_hold = false;
        g_opens = g_closes = 0;
    }
    static constexpr zval_fs_fns_t kMemory = {MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell};
    ZVAL_SetFilesystemFunctions(&kMemory);
}

void MemoryFiles::Add(const std::string& path, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_files[path] = std::move(bytes);
}

void MemoryFiles::HoldOpens(bool hold) {
    // Switching the hold off here does not answer the opens already waiting; ReleaseOpens does
    // that.
    std::lock_guard<std::mutex> guard(g_lock);
    g_hold = hold;
}

void MemoryFiles::ReleaseOpens() {
    std::vector<HeldOpen> held;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // The list is taken out under the lock and answered after it is released, in order of
        // arrival. With the hold already off, an open made from one of these callbacks is answered
        // directly.
        held.swap(g_held);
        g_hold = false;
    }
    for (const HeldOpen& open : held) Answer(open);
}

int MemoryFiles::Opens() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_opens;
}

int MemoryFiles::Closes() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_closes;
}

}  // namespace audiotest
