// libSDL2 is opened after `main`: the program's SDL functions jump through
// slots that the first call, from any thread, fills once; a library that
// cannot serve ends the program with its reason.
#include "runtime/platform/sdl/SdlLibrary.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kLibrary[] = "libSDL2-2.0.so.0";

int MappedCopies() {
    int found = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libSDL2-2.0.so")) ++*static_cast<int*>(data);
            return 0;
        },
        &found);
    return found;
}

constexpr char kFormat[] = "t%d %d %ld %u %s %d %.2f %.1f %lld";

// The text the C library makes of the arguments Format passes.
std::string Expected(int thread) {
    char text[256];
    std::snprintf(text, sizeof text, kFormat, thread, -7, 1234567890123L, 0xfeedu, "six", thread * 3, 2.25, -0.5,
                  987654321012LL);
    return text;
}

// SDL's formatting, through its entry point. Six integer registers, two
// vector registers, arguments on the stack and a variadic call's vector
// count in %al: a resolver that clobbers any of them garbles the text.
std::string Format(int thread) {
    char text[256];
    SDL_snprintf(text, sizeof text, kFormat, thread, -7, 1234567890123L, 0xfeedu, "six", thread * 3, 2.25, -0.5,
                 987654321012LL);
    return text;
}

// In a fresh process: nothing maps libSDL2 before the first SDL call. Then
// eight threads make their first SDL call at once; each must reach the
// library with its arguments intact, and the library is mapped once. Exits
// 0 when all holds.
void FirstCallsFromManyThreads() {
    if (MappedCopies() != 0) std::exit(2);
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> garbled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) {
            }
            if (Format(t) != Expected(t)) garbled.fetch_add(1);
        });
    }
    while (ready.load() != kThreads) {
    }
    go.store(true);
    for (std::thread& t : threads) t.join();
    if (garbled.load() != 0) std::exit(3);
    std::exit(MappedCopies() == 1 ? 0 : 4);
}

TEST(SdlLibrary, EverySlotHoldsTheLibrarysFunctionOfItsName) {
    SdlLibrary_Load();
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_GT(SdlLibrary_EntryCount(), 0u);
    for (size_t i = 0; i < SdlLibrary_EntryCount(); ++i) {
        const char* name = SdlLibrary_EntryName(i);
        EXPECT_EQ(SdlLibrary_EntryTarget(i), dlsym(library, name)) << name;
    }
    // The program calls its own definition, which leads there.
    EXPECT_NE(reinterpret_cast<void*>(&SDL_GetError), dlsym(library, "SDL_GetError"));
    EXPECT_EQ(Format(42), Expected(42));
    dlclose(library);
}

TEST(SdlLibraryDeathTest, TheFirstCallsOfManyThreadsLoadItOnceWithTheirArgumentsIntact) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstCallsFromManyThreads(), testing::ExitedWithCode(0), "");
}

// A library that cannot serve: the first SDL call ends the program with a
// line naming what is missing and the loader's reason.
TEST(SdlLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramWithItsReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"libkestova-absent.so.0", "cannot load libkestova-absent\\.so\\.0 \\(.*No such file"},
        // A library that is there but holds no SDL function.
        {"libz.so.1", "libz\\.so\\.1 has no SDL_[A-Za-z]+ \\(.*undefined symbol: SDL_"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                SdlLibrary_UseFileName(c.file);
                SDL_GetError();
                std::exit(0);
            },
            testing::ExitedWithCode(kSdlLibraryMissingStatus), c.message)
            << c.file;
    }
}

}  // namespace
