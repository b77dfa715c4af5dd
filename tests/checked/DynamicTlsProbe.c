/* A library with thread-local storage of its own, loaded by the checked
 * build's tests at run time. Its 24 bytes of TLS are reached through
 * __tls_get_addr, so each thread's block is allocated by glibc on the
 * thread's first call, as a GL driver's are. */
static __thread void* probe_slots[3];

/* This thread's block (allocating it on the first call). */
void** kestova_tls_probe(void);
void** kestova_tls_probe(void) { return probe_slots; }
