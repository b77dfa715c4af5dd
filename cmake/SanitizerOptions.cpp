// The address sanitizer's defaults for the programs of a sanitizer build: the
// test programs and the programs they start (kestova, tovarin,
// tovarin-server). Options given in ASAN_OPTIONS still win, flag by flag.
//
// intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 records each
// dynamic TLS block (the thread-local storage of a library loaded at run
// time, e.g. the GL driver's LLVM) when a thread first reaches it, so that the
// leak check scans it. When the block glibc allocated happens to start 16
// bytes into a page, the runtime takes the 16 bytes before it for a header of
// an old glibc and reads a range from it; those bytes are the allocator's own
// chunk header, the range is garbage, and the leak check's tracer dies on it
// at exit ("Tracer caught signal 11"). Whether a block lands there depends
// only on how many small allocations came before, so any change anywhere can
// bring it back. Without the interception the leak check still sees what
// dynamic TLS points to: it scans each thread's descriptor with its static
// TLS, the descriptor points to glibc's table of the thread's dynamic blocks
// (an allocation like any other), and the table points to each block.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
