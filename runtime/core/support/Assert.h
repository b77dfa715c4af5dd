// KESTOVA_ASSERT(condition): states an invariant of the code. The checked
// build (KESTOVA_CHECKED, on with the sanitizers) tests it and aborts with the
// condition, file and line when it does not hold; every other build compiles
// it to nothing, so a condition must not have effects.
#pragma once

[[noreturn]] void KestovaAssertFailed(const char* condition, const char* file, int line);

#if defined(KESTOVA_CHECKED) && KESTOVA_CHECKED
#define KESTOVA_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : KestovaAssertFailed(#condition, __FILE__, __LINE__))
#else
#define KESTOVA_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
