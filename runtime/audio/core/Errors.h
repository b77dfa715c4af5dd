// The sound core's error state: an operation that fails records its code in
// the current context and in g_ALError; the caller reads and clears it after
// each step with zvalGetError. Errors never throw.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int32_t AL_NO_ERROR = 0;
constexpr int32_t AL_INVALID_NAME = 0xA001;
constexpr int32_t AL_INVALID_ENUM = 0xA002;
constexpr int32_t AL_INVALID_VALUE = 0xA003;
constexpr int32_t AL_INVALID_OPERATION = 0xA004;
constexpr int32_t AL_OUT_OF_MEMORY = 0xA005;

struct ALCcontext_struct;

// The last error of any context (0 when none). Atomic: the render thread
// records errors of its refills while the main thread reads and clears.
extern std::atomic<int32_t> g_ALError;

// Records the code in the context (when there is one) and in g_ALError;
// returns the context's previous code.
int32_t alSetError(ALCcontext_struct* context, int32_t code);
// The last error, which is then reset to 0.
int32_t zvalGetError();
// The fixed text of a code ("Unknown error" for codes not listed).
const char* zvalGetString(int32_t code);

// The engine's check after each core call: reads and clears the error and,
// when there was one, logs it (level 2) with the action, the caller's file,
// function and line. Returns the code.
int32_t __CheckAL(const char* action, const char* file, const char* function, int line);
