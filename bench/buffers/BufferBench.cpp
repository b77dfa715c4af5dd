// Typed buffer access: a million buffer_u32 writes and reads for each kind,
// and buffer_u8 on the fast kind.
#include <benchmark/benchmark.h>

#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"

namespace {

constexpr int kCount = 1000000;

// Each iteration writes kCount values of one type from the start (i masked
// to the type's width), reads them back and sums what the reads give.
template <typename Sum, typename ReadPart>
void WriteThenRead(benchmark::State& state, IBuffer* b, eBuffer_Type type, int mask, ReadPart part) {
    RValue v{}, out{};
    v.kind = KIND_NUMBER;
    for (auto _ : state) {
        b->Seek(eBuffer_Start, 0);
        for (int i = 0; i < kCount; ++i) {
            v.val = i & mask;
            b->Write(type, &v);
        }
        b->Seek(eBuffer_Start, 0);
        Sum sum = 0;
        for (int i = 0; i < kCount; ++i) {
            b->Read(type, &out);
            sum += part(out);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount * 2);
}

void U32WriteRead(benchmark::State& state) {
    const int kind = int(state.range(0));
    const int size = kind == eBuffer_Format_Grow ? 0 : kCount * 4;
    const int index = CreateBuffer(size, kind, 4);
    WriteThenRead<int64_t>(state, GetIBuffer(index), eBuffer_U32, ~0, [](const RValue& out) { return out.v64; });
    FreeIBuffer(index);
}
BENCHMARK(U32WriteRead)
    ->Arg(eBuffer_Format_Fixed)
    ->Arg(eBuffer_Format_Grow)
    ->Arg(eBuffer_Format_Wrap)
    ->Arg(eBuffer_Format_VBuffer)
    ->Unit(benchmark::kMillisecond);

void U8FastWriteRead(benchmark::State& state) {
    const int index = CreateBuffer(kCount, eBuffer_Format_Fast, 1);
    WriteThenRead<double>(state, GetIBuffer(index), eBuffer_U8, 0xFF, [](const RValue& out) { return out.val; });
    FreeIBuffer(index);
}
BENCHMARK(U8FastWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
