// gamedata: lists a game data file's chunks and header, or writes the sample file.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/Sample.h"

namespace {

// Prints the command forms to stderr and returns 2, which main hands on as the exit status. That
// keeps a malformed command line apart from status 1, which means that reading, parsing or writing
// failed.
int Usage() {
    std::fprintf(stderr,
                 "usage: gamedata list FILE     list the chunks (tag, offset, length) and the header\n"
                 "       gamedata sample FILE   write a small sample data file\n");
    return 2;
}

void PrintHeader(const gamedata::Gen8Header& h) {
    std::printf("header:\n");
    std::printf("  version              %u\n", h.version);
    std::printf("  no-debug flag        %u\n", h.noDebug);
    std::printf("  configuration        \"%s\"\n", h.configName.c_str());
    std::printf("  game name            \"%s\"\n", h.gameName.c_str());
    std::printf("  display name         \"%s\"\n", h.displayName.c_str());
    std::printf("  game id              %u\n", h.gameId);
    std::printf("  highest instance id  %u\n", h.maxInstanceId);
    std::printf("  highest tile id      %u\n", h.maxTileId);
    std::printf("  window               %u x %u, flags 0x%x\n", h.windowWidth, h.windowHeight, h.flags);
    std::printf("  crc                  %08x\n", h.crc);
    // The PRI macros supply the right length modifier for 64-bit values on each platform; a plain
    // %ld or %lld would fit some platforms and not others.
    std::printf("  build time           %" PRId64 "\n", h.buildTime);
    std::printf("  targets              0x%016" PRIx64 "\n", h.licensedTargets);
    std::printf("  classifications      0x%016" PRIx64 "\n", h.functionClassifications);
    std::printf("  store app id         %u\n", h.steamAppId);
    std::printf("  debugger port        %u\n", h.debuggerPort);
    std::printf("  game speed           %g\n", static_cast<double>(h.gameSpeed));
    std::printf("  room order           %zu:", h.roomOrder.size());
    for (uint32_t r : h.roomOrder) std::printf(" %u", r);
    std::printf("\n");
}

// Prints the chunk table first and the header after it, and keeps the status until the end, so a
// damaged file still shows as much as could be read.
int List(const std::string& path) {
    std::string error;
    auto file = gamedata::ReadFile(path, &error);
    // The error text decides, not the size of the result, so an empty file read without an error
    // goes on to the listing.
    if (!error.empty()) {
        std::fprintf(stderr, "gamedata: %s\n", error.c_str());
        return 1;
    }
    // The size test runs first, so memcmp does not read past a very short file. A mismatch is a
    // warning: the walk goes on and the exit status is unaffected.
    if (file.size() < 8 || std::memcmp(file.data(), "FORM", 4) != 0)
        std::fprintf(stderr, "gamedata: warning: %s does not begin with FORM\n", path.c_str());
    auto list = gamedata::WalkChunks(file);
    std::printf("%s: %zu bytes, %zu chunks\n", path.c_str(), file.size(), list.chunks.size());
    std::printf("  %-4s  %10s  %10s\n", "tag", "offset", "length");
    for (const auto& c : list.chunks) std::printf("  %-4s  %10u  %10u\n", c.tag.c_str(), c.offset, c.length);
    int status = 0;
    for (const auto& c : list.chunks) {
        // The first chunk with one of these three tags is taken as the header. The break ends the
        // search whether or not it parses.
        if (c.tag == "GEN8" || c.tag == "GEN7" || c.tag == "GENL") {
            auto h = gamedata::ReadGen8(file.data(), file.size(), c.offset, c.length, &error);
            if (h)
                PrintHeader(*h);
            else {
                std::fprintf(stderr, "gamedata: header: %s\n", error.c_str());
                status = 1;
            }
            break;
        }
    }
    // Tested last, so the chunks gathered before the walk stopped have already been printed.
    if (!list.error.empty()) {
        std::fprintf(stderr, "gamedata: %s\n", list.error.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] counts too, so 3 means one verb and one path.
    if (argc != 3) return Usage();
    const std::string verb = argv[1];
    if (verb == "list") return List(argv[2]);
    if (verb == "sample") {
        std::string error;
        if (!gamedata::WriteFile(argv[2], gamedata::BuildSampleFile(), &error)) {
            std::fprintf(stderr, "gamedata: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
