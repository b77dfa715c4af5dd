# The suite is compiled code alone: the core and the world's variable access
# through targets. It links those libraries, not the whole runtime, and only
# the shared libraries its objects call are loaded, so its resident memory is
# what a compiled program's own code costs (the whole runtime would load the
# platform's libraries: HTTP and TLS, SDL, OpenGL, audio, ...).
set_property(TARGET ${KESTOVA_BENCH_TARGET} PROPERTY LINK_LIBRARIES kestova_options kestova_world kestova_builtins benchmark::benchmark)
target_link_options(${KESTOVA_BENCH_TARGET} PRIVATE "LINKER:--as-needed")
# A call that reaches the rest of the world or the platform would bring their
# libraries back without failing anything: the check reads the program's
# needed libraries and refuses the platform's.
if(KESTOVA_BUILD_TESTS)
  add_test(NAME bench/compiled_suite/links-without-the-platform
    COMMAND bash -c "libs=$(readelf -d \"$1\" | grep NEEDED) || exit 1; echo \"$libs\"; ! grep -Ei 'SDL|curl|ssl|crypto|GL|box2d|png|jpeg|gif|zip|freetype|asound' <<< \"$libs\""
      _ $<TARGET_FILE:${KESTOVA_BENCH_TARGET}>)
  set_tests_properties(bench/compiled_suite/links-without-the-platform PROPERTIES LABELS bench)
endif()
