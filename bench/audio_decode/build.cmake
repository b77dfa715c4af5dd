# The sounds are encoded at run time by the oggsine tool, through the audio
# tests' sound-file helpers; the manual device renders on the calling thread.
add_dependencies(${KESTOVA_BENCH_TARGET} oggsine)
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/audio/ManualDevice.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/audio/SoundFiles.cpp)
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE KESTOVA_OGGSINE="$<TARGET_FILE:oggsine>")
