target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/AppFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app kestova_packer)
