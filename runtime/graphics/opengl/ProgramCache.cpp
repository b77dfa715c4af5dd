/*
 * Keeps linked GL programs as files and links them again from there. Loading and storing find the
 * same file because both hash the driver's strings and the two sources into a digest and turn that
 * into a name inside the current folder. Storing lays out the header and payload in exactly the
 * order in which loading takes them apart, so the two have to change together. Since the key asks
 * the driver for its strings, a GL context must be current for building a path as well. The folder
 * and the counts are plain globals shared by all the calls.
 */
#include "runtime/graphics/opengl/ProgramCache.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/core/support/Digest.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/platform/Platform.h"

namespace {

// Any change to the file layout needs a new value here, so that files of the old layout fail the
// first comparison in ProgramCache_Load and count as rejected.
constexpr char kMagic[4] = {'K', 'P', 'B', '1'};
constexpr size_t kDigestSize = 20;
// Magic, digest of the key, binary format, payload length, payload checksum.
constexpr size_t kHeaderSize = sizeof kMagic + kDigestSize + 4 + 4 + 4;
// No program binary of the built-in or user shaders comes near this.
constexpr uint32_t kMaxPayload = 16u << 20;
constexpr uint32_t kChecksumBasis = 2166136261u;
constexpr uint32_t kChecksumPrime = 16777619u;

// Empty means the default folder; otherwise it ends in '/', which ProgramCache_SetFolder sees to.
std::string g_folder;
ProgramCacheCounts g_counts;

struct Digest {
    uint8_t bytes[kDigestSize];
};

// glGetString gives null on an error, which becomes an empty text here so that hashing goes on.
const char* GLText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

void Feed(SHA1Context* ctx, const char* text) {
    // The terminating zero separates the parts, so no two keys run together.
    SHA1Input(ctx, text ? text : "", unsigned(std::strlen(text ? text : "")) + 1);
}

// The order of the parts is part of the key: changing it, or adding a part, makes every stored
// file a miss. A driver update changes the version text and so leads to another file name.
Digest KeyOf(const char* vertexSource, const char* fragmentSource) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    Feed(&ctx, GLText(GL_RENDERER));
    Feed(&ctx, GLText(GL_VERSION));
    Feed(&ctx, GLText(GL_SHADING_LANGUAGE_VERSION));
    Feed(&ctx, vertexSource);
    Feed(&ctx, fragmentSource);
    SHA1Result(&ctx);
    Digest d{};
    // The hash is held as 32-bit words and is taken out highest byte first: byte 0 is word 0
    // shifted by 24, byte 5 is word 1 shifted by 16.
    for (size_t i = 0; i < kDigestSize; ++i) d.bytes[i] = uint8_t(ctx.Intermediate_Hash[i / 4] >> (24 - 8 * (i % 4)));
    return d;
}

uint32_t Checksum(const uint8_t* data, size_t length) {
    uint32_t h = kChecksumBasis;
    for (size_t i = 0; i < length; ++i) h = (h ^ data[i]) * kChecksumPrime;
    return h;
}

// Lowest byte first, whatever the byte order of the machine: 0x01020304 is stored as 04 03 02 01,
// and GetWord puts it together the same way.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string Folder() {
    if (!g_folder.empty()) return g_folder;
    // The text is joined without a separator, so the cache directory has to bring its own trailing
    // one.
    return std::string(GetCacheDir()) + "shaders/";
}

// Two hex digits for each of the 20 bytes, so a name is 40 digits and ".bin".
std::string NameOf(const Digest& d) {
    std::string name;
    char hex[3];
    for (uint8_t b : d.bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name + ".bin";
}

bool DriverOffersBinaries() {
    // Stays 0 when the driver does not know the query, which then reads as no support.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

}  // namespace

void ProgramCache_SetFolder(const std::string& folder) {
    g_folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string ProgramCache_FileFor(const char* vertexSource, const char* fragmentSource) {
    return Folder() + NameOf(KeyOf(vertexSource, fragmentSource));
}

uint32_t ProgramCache_Load(const char* vertexSource, const char* fragmentSource) {
    // These early misses, like a file that does not exist, leave the rejected count alone; that
    // count is for files that are present.
    if (!vertexSource || !fragmentSource || !DriverOffersBinaries()) return 0;
    const Digest key = KeyOf(vertexSource, fragmentSource);
    const std::string path = Folder() + NameOf(key);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return 0;
    const auto reject = [] {
        ++g_counts.rejected;
        return 0u;
    };
    // Never read more than the largest file this cache writes.
    if (size > kHeaderSize + kMaxPayload) return reject();
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length test comes first, as the reads of the digest and the three words below rely on a
    // whole header (36 bytes) being there.
    if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return reject();
    if (std::memcmp(file.data() + sizeof kMagic, key.bytes, kDigestSize) != 0) return reject();
    const uint8_t* words = file.data() + sizeof kMagic + kDigestSize;
    const uint32_t format = GetWord(words);
    const uint32_t length = GetWord(words + 4);
    const uint32_t checksum = GetWord(words + 8);
    // The subtraction cannot wrap, since a shorter file was turned away above. A file of 1036
    // bytes must state a length of exactly 1000.
    if (length == 0 || length > kMaxPayload || file.size() - kHeaderSize != length) return reject();
    const uint8_t* payload = file.data() + kHeaderSize;
    if (Checksum(payload, length) != checksum) return reject();

    // Errors of the calls below are the driver refusing the binary: a miss.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint program = glCreateProgram();
    if (program == 0) return 0;
    glProgramBinary(program, GLenum(format), payload, GLsizei(length));
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Clears what a refused binary raised, so that a later error check of the caller does not
    // report it as its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!linked) {
        glDeleteProgram(program);
        return reject();
    }
    ++g_counts.loaded;
    return program;
}

void ProgramCache_Store(uint32_t program, const char* vertexSource, const char* fragmentSource) {
    if (program == 0 || !vertexSource || !fragmentSource || !DriverOffersBinaries()) return;
    GLint size = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &size);
    if (size <= 0 || uint32_t(size) > kMaxPayload) return;
    std::vector<uint8_t> binary(static_cast<size_t>(size));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, size, &written, &format, binary.data());
    if (glGetError() != GL_NO_ERROR || written <= 0) return;
    // The driver may write fewer bytes than it announced, and the stored length and checksum must
    // describe the real payload.
    binary.resize(size_t(written));

    const Digest key = KeyOf(vertexSource, fragmentSource);
    std::vector<uint8_t> file(kHeaderSize + binary.size());
    std::memcpy(file.data(), kMagic, sizeof kMagic);
    std::memcpy(file.data() + sizeof kMagic, key.bytes, kDigestSize);
    // Cutting the vector back to 24 bytes keeps its capacity, so the words and the payload are
    // appended without another allocation.
    file.resize(sizeof kMagic + kDigestSize);
    PutWord(file, format);
    PutWord(file, uint32_t(binary.size()));
    PutWord(file, Checksum(binary.data(), binary.size()));
    file.insert(file.end(), binary.begin(), binary.end());

    // Written aside and renamed into place, so a reader never meets half a file.
    std::error_code ec;
    const std::filesystem::path folder = Folder();
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path target = folder / NameOf(key);
    // The process id keeps two processes that store the same program from writing into one part
    // file.
    const std::filesystem::path part = target.string() + "." + std::to_string(getpid()) + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(part, ec);
            return;
        }
    }
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return;
    }
    ++g_counts.stored;
}

ProgramCacheCounts ProgramCache_Counts() { return g_counts; }

void ProgramCache_ResetCounts() { g_counts = {}; }
