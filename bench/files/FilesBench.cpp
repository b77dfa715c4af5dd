// A megabyte of text written through file_text_write_string and closed,
// then read back line by line with file_text_read_string and file_text_readln.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/builtins/data/FileFunctions.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/Platform.h"

namespace {

// The caller owns the string in the returned value and releases it with FREE_RValue.
RValue Str(const std::string& text) {
    RValue v{};
    ZVCreateString(&v, text.c_str());
    return v;
}
RValue Num(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

// A save area of its own, removed afterwards.
struct Area {
    // The process id in the folder name keeps benchmarks running at the same time apart.
    // XDG_DATA_HOME is set before the prepends are reset, so that paths worked out afterwards can
    // follow it.
    Area() {
        root =
            (std::filesystem::temp_directory_path() / ("kestova-bench-files-" + std::to_string(::getpid()))).string();
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        Platform_ResetPrePends();
        SetMainThread();
    }
    ~Area() {
        // With an error code remove_all reports a failure instead of throwing, which matters in a
        // destructor; the failure is ignored.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

void TextMegabyte(benchmark::State& state) {
    Area area;
    // 16,384 lines of 63 characters and a line end: 1 MiB on disk.
    const std::string line(63, 'x');
    RValue name = Str("bench/text.txt"), text = Str(line + "\n"), result{};
    for (auto _ : state) {
        F_FileTextOpenWrite(result, nullptr, nullptr, 1, &name);
        // The file handle is copied out of result first, because the calls that follow use result
        // for their own output. The close below passes a count of 1 and so hands over just the
        // handle.
        RValue args[2] = {Num(result.val), text};
        for (int i = 0; i < 16384; ++i) F_FileTextWriteString(result, nullptr, nullptr, 2, args);
        F_FileTextClose(result, nullptr, nullptr, 1, args);

        F_FileTextOpenRead(result, nullptr, nullptr, 1, &name);
        RValue file = Num(result.val);
        size_t bytes = 0;
        // End of file is tested before each read, so an empty file would give no lines. Both the
        // read and the step to the next line leave a value in result, and each is freed before
        // result is used again.
        for (;;) {
            F_FileTextEof(result, nullptr, nullptr, 1, &file);
            if (result.val != 0) break;
            F_FileTextReadString(result, nullptr, nullptr, 1, &file);
            bytes += std::strlen(RValueStringText(&result));
            FREE_RValue(&result);
            F_FileTextReadLn(result, nullptr, nullptr, 1, &file);
            FREE_RValue(&result);
        }
        F_FileTextClose(result, nullptr, nullptr, 1, &file);
        benchmark::DoNotOptimize(bytes);
    }
    // Each pass moves the text twice, once out and once back: 16,384 * 64 bytes is 1 MiB each way.
    state.SetBytesProcessed(state.iterations() * 2 * (1 << 20));
    FREE_RValue(&name);
    FREE_RValue(&text);
}
BENCHMARK(TextMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
