// Leak-checker settings for this test program in sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
// Methods, structs and statics are released only by the collector, and no
// collection runs in these tests: what they hold is not reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ZVObjectBase::Alloc\n"
           "leak:ZVObjectBase::InternalGetZVVar\n"
           "leak:ZVSetScriptRef\n"
           "leak:Code_CreateStatic\n"
           "leak:GCObjectMap\n";
}
#endif
