// What leaves and enters a buffer as other data: Base64 both ways, MD5 and
// zlib both ways, each over 1 MB of mixed text and bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"

namespace {

constexpr int kBytes = 1 << 20;

// 1 MB that compresses about as well as a document: repeated text with noise.
int MakeSource() {
    const int index = CreateBuffer(kBytes, eBuffer_Format_Fixed, 1);
    IBuffer* b = GetIBuffer(index);
    // A fixed seed makes the source the same on every run, so times and the compressed size can be
    // compared between runs.
    uint32_t noise = 12345;
    for (int i = 0; i < kBytes; ++i) {
        // The arithmetic wraps modulo 2^32 by design. The next line takes the top byte of the
        // state because the low bits of such a generator repeat after short periods.
        noise = noise * 1103515245u + 12345u;
        // The literal has 22 characters before its terminator, so the 22 must change with the
        // text. Bytes 0, 7, 14 and so on are noise. As 7 and 22 share no factor, the noise falls
        // on different letters in each repeat, and the layout recurs only after 154 bytes.
        b->m_pData[i] = (i % 7 == 0) ? uint8_t(noise >> 24) : uint8_t("Tovarin study planner "[i % 22]);
    }
    // The loop stored straight into m_pData without going through Write, so the used size has to
    // be set by hand.
    b->m_UsedSize = kBytes;
    return index;
}

void Base64Encode(benchmark::State& state) {
    const int index = MakeSource();
    RValue text{};
    text.kind = KIND_UNDEFINED;
    for (auto _ : state) {
        GetIBuffer(index)->Base64encode(&text, 0, -1);
        benchmark::DoNotOptimize(text.v64);
    }
    FREE_RValue(&text);
    state.SetBytesProcessed(state.iterations() * kBytes);
    FreeIBuffer(index);
}
BENCHMARK(Base64Encode)->Unit(benchmark::kMillisecond);

void Base64Decode(benchmark::State& state) {
    const int index = MakeSource();
    RValue text{};
    text.kind = KIND_UNDEFINED;
    GetIBuffer(index)->Base64encode(&text, 0, -1);
    // The text is copied into a string of its own before the RValue is released, so the timed loop
    // does not depend on it.
    const std::string encoded = RValueStringText(&text);
    FREE_RValue(&text);
    for (auto _ : state) {
        // Every iteration decodes into a new buffer of size 0, so the time includes making room
        // for the output and destroying it.
        Buffer_Standard out(0, eBuffer_Format_Grow, 1);
        benchmark::DoNotOptimize(out.Base64decode(encoded.c_str(), 0, -1));
    }
    // The rate counts decoded bytes. The Base64 text read is about a third longer.
    state.SetBytesProcessed(state.iterations() * kBytes);
    FreeIBuffer(index);
}
BENCHMARK(Base64Decode)->Unit(benchmark::kMillisecond);

void MD5(benchmark::State& state) {
    const int index = MakeSource();
    RValue digest{};
    digest.kind = KIND_UNDEFINED;
    for (auto _ : state) GetIBuffer(index)->MD5(&digest, 0, -1);
    FREE_RValue(&digest);
    state.SetBytesProcessed(state.iterations() * kBytes);
    FreeIBuffer(index);
}
BENCHMARK(MD5)->Unit(benchmark::kMillisecond);

void Compress(benchmark::State& state) {
    const int index = MakeSource();
    int length = 0;
    // Each result is a separate block that the caller must free, so the release is timed too. The
    // length is rewritten each time, and the counter below reports the last one.
    for (auto _ : state) MemoryManager::Free(GetIBuffer(index)->Compress(0, -1, &length));
    state.counters["compressed_bytes"] = length;
    state.SetBytesProcessed(state.iterations() * kBytes);
    FreeIBuffer(index);
}
BENCHMARK(Compress)->Unit(benchmark::kMillisecond);

void Decompress(benchmark::State& state) {
    const int index = MakeSource();
    int length = 0;
    uint8_t* packed = GetIBuffer(index)->Compress(0, -1, &length);
    Buffer_Standard source(packed, length, eBuffer_Format_Fixed, 1, true);
    source.m_UsedSize = length;
    for (auto _ : state) {
        int out = 0;
        MemoryManager::Free(source.Decompress(&out));
        benchmark::DoNotOptimize(out);
    }
    // The rate is in unpacked bytes, not packed ones, which lets it be set beside that of
    // Compress.
    state.SetBytesProcessed(state.iterations() * kBytes);
    FreeIBuffer(index);
}
BENCHMARK(Decompress)->Unit(benchmark::kMillisecond);

}  // namespace
