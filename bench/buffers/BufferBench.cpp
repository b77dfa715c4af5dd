// Typed buffer access: a million buffer_u32 writes and reads for each kind,
// and buffer_u8 on the fast kind.
#include <benchmark/benchmark.h>

#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"

namespace {

constexpr int kCount = 1000000;

void U32WriteRead(benchmark::State& state) {
    const int kind = int(state.range(0));
    const int size = kind == eBuffer_Format_Grow ? 0 : kCount * 4;
    const int index = CreateBuffer(size, kind, 4);
    IBuffer* b = GetIBuffer(index);
    RValue v{}, out{};
    v.kind = KIND_NUMBER;
    for (auto _ : state) {
        b->Seek(eBuffer_Start, 0);
        for (int i = 0; i < kCount; ++i) {
            v.val = i;
            b->Write(eBuffer_U32, &v);
        }
        b->Seek(eBuffer_Start, 0);
        int64_t sum = 0;
        for (int i = 0; i < kCount; ++i) {
            b->Read(eBuffer_U32, &out);
            sum += out.v64;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount * 2);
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
    IBuffer* b = GetIBuffer(index);
    RValue v{}, out{};
    v.kind = KIND_NUMBER;
    for (auto _ : state) {
        b->Seek(eBuffer_Start, 0);
        for (int i = 0; i < kCount; ++i) {
            v.val = i & 0xFF;
            b->Write(eBuffer_U8, &v);
        }
        b->Seek(eBuffer_Start, 0);
        double sum = 0;
        for (int i = 0; i < kCount; ++i) {
            b->Read(eBuffer_U8, &out);
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount * 2);
    FreeIBuffer(index);
}
BENCHMARK(U8FastWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
