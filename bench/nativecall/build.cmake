# The library the native-call benchmark loads, placed where it runs it from.
add_library(nativebench SHARED ${PROJECT_SOURCE_DIR}/bench/nativecall/fixture/nativebench.c)
set_target_properties(nativebench PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/nativebench_bundle)
add_dependencies(${KESTOVA_BENCH_TARGET} nativebench)
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE KESTOVA_NATIVEBENCH_DIR="${CMAKE_BINARY_DIR}/nativebench_bundle/")
