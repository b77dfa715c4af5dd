# The container text fuzz target's corpus runs as a test here.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/dstext/FuzzDsText.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_DSTEXT_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/dstext/corpus")
