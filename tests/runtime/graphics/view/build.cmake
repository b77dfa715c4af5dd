# The view's tests draw on Mesa's llvmpipe through a surfaceless EGL context.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::EGL OpenGL::OpenGL)
# The PVR reader's fuzzing corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/pvr/FuzzPVR.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_PVR_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/pvr/corpus")
# Encoded images (JPEG, GIF) for the splash made in the tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)
