# Fonts render through FreeType (the distance-field renderer's spread, faces
# added at run time).
find_package(Freetype REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC Freetype::Freetype)
# The built-in default font: its glyph page is rendered at build time from
# DejaVu Sans Mono (fonts-dejavu-core) by tools/fontgen, as a PNG and its glyph table.
find_package(PNG REQUIRED)
add_executable(kestova_fontgen ${PROJECT_SOURCE_DIR}/tools/fontgen/fontgen_main.cpp)
target_link_libraries(kestova_fontgen PRIVATE kestova_options Freetype::Freetype PNG::PNG)
set(KESTOVA_BUILTIN_FONT_FACE /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(builtin_font_cpp ${CMAKE_BINARY_DIR}/generated/BuiltinFont.cpp)
add_custom_command(
  OUTPUT ${builtin_font_cpp} ${CMAKE_BINARY_DIR}/generated/builtin_font.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kestova_fontgen ${KESTOVA_BUILTIN_FONT_FACE} ${builtin_font_cpp} ${CMAKE_BINARY_DIR}/generated/builtin_font.png
  DEPENDS kestova_fontgen ${KESTOVA_BUILTIN_FONT_FACE}
  COMMENT "Rendering the built-in font")
target_sources(${KESTOVA_LIBRARY} PRIVATE ${builtin_font_cpp})
