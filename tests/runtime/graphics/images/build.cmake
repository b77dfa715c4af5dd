# The fixtures encode PNG, JPEG and bzip2 data with the libraries themselves;
# the fuzz targets' seed corpora run here too.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/images/FuzzImages.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_IMAGE_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/images/corpus")
