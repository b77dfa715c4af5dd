// Leak-checker settings for this test program in sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
// The runtime errors raised here carry an exception struct that only the
// collector releases, and no collection runs in these tests; those (and only
// those) are not reported as leaks of the memory manager.
extern "C" const char* __lsan_default_suppressions() { return "leak:ZVBuildExceptionStruct\n"; }
#endif
