# The in-buffer zip fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/zipbuff/FuzzZipBuff.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_ZIPBUFF_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/zipbuff/corpus")
# The unzip-to-disk fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/unzip/FuzzUnzip.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_UNZIP_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/unzip/corpus")
