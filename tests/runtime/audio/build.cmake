# The tests encode their Ogg Vorbis sounds at run time with the oggsine tool
# (the encoder's library cannot share a process with the engine's decoder).
add_dependencies(${KESTOVA_TEST_TARGET} oggsine)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_OGGSINE="$<TARGET_FILE:oggsine>")
# The WAV fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/wav/FuzzWav.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_WAV_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/wav/corpus")
# The sound chunk tests write their fixtures with the data-file writer.
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
# The Ogg Vorbis fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/vorbis/FuzzVorbis.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_VORBIS_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/vorbis/corpus")
