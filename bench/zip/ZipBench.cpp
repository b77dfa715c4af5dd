// Archives of 200 files of 10 KB: composed in buffers (what a save's worker
// does) and unpacked into a folder.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/ZipBuff.h"
#include "runtime/data/ZipUnzip.h"

namespace {

constexpr int kFiles = 200;
constexpr int kFileBytes = 10 * 1024;

std::vector<uint8_t> Body(int seed) {
    std::vector<uint8_t> bytes(kFileBytes);
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // Half text-like, half noise: neither trivially small nor incompressible.
        bytes[i] = i % 2 ? uint8_t('a' + (x >> 16) % 26) : uint8_t(x >> 24);
    }
    return bytes;
}

std::vector<uint8_t> Compose(const std::vector<std::vector<uint8_t>>& bodies) {
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    ZipBuff* z = zip_open_buff(&source, 0, nullptr, &output);
    for (int i = 0; i < kFiles; ++i)
        ZipBuff_AddEntry(z, ("f/" + std::to_string(i) + ".bin").c_str(), bodies[size_t(i)].data(), kFileBytes);
    zip_close_buff(z);
    return {source.Data(), source.Data() + source.UsedSize()};
}

void ComposeInBuffers(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> bodies;
    for (int i = 0; i < kFiles; ++i) bodies.push_back(Body(i));
    for (auto _ : state) benchmark::DoNotOptimize(Compose(bodies).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(ComposeInBuffers)->Unit(benchmark::kMillisecond);

void UnzipIntoFolder(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::vector<std::vector<uint8_t>> bodies;
    for (int i = 0; i < kFiles; ++i) bodies.push_back(Body(i));
    const std::vector<uint8_t> archive = Compose(bodies);
    const fs::path dir = fs::temp_directory_path() / ("kestova-zipbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "in.zip";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
    g_fInhibitDefaultOutput = true;
    for (auto _ : state) benchmark::DoNotOptimize(Command_Unzip(file.c_str(), (dir / "out").c_str()));
    g_fInhibitDefaultOutput = false;
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
    fs::remove_all(dir);
}
BENCHMARK(UnzipIntoFolder)->Unit(benchmark::kMillisecond);

}  // namespace
