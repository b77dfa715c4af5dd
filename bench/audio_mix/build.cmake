# The manual device of the audio tests renders the periods on the calling thread.
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/audio/ManualDevice.cpp)
