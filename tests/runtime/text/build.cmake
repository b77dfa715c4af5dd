target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
# The drawing tests run on the headless context and read OpenGL back.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
# Sprite fonts draw through the sprite table: its fixture and draw recorder.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/sprites/SpriteFixture.cpp)
# The script that writes the kerned test fonts (run with the system's python3 and fontTools).
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE
  KESTOVA_KERNED_FONT_SCRIPT="${PROJECT_SOURCE_DIR}/tests/runtime/text/make_kerned_font.py")
# The font file fuzz target's corpus runs as a test here.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/font/FuzzFont.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_FONT_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/font/corpus")
