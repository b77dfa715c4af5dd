# The skeleton drawing tests read OpenGL back directly.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
# The background loads read page files through the load manager: encoded images for them.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)
