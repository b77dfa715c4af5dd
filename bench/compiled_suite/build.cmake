# The suite is compiled code alone: the core and the world's variable access
# through targets. It links those libraries, not the whole runtime, and only
# the shared libraries its objects call are loaded, so its resident memory is
# what a compiled program's own code costs (the whole runtime would load the
# platform's libraries: HTTP and TLS, SDL, OpenGL, audio, ...).
set_property(TARGET ${KESTOVA_BENCH_TARGET} PROPERTY LINK_LIBRARIES kestova_options kestova_world kestova_builtins benchmark::benchmark)
target_link_options(${KESTOVA_BENCH_TARGET} PRIVATE "LINKER:--as-needed")
