# The pages are encoded with the libraries themselves (the tests' fixtures).
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)
