# The debug overlay's bitmap font: rendered at build time from DejaVu Sans Mono
# (fonts-dejavu-core) by tools/fontgen/debugfont_main.cpp into the sheet's bytes and glyph table.
find_package(Freetype REQUIRED)
add_executable(kestova_debugfontgen ${PROJECT_SOURCE_DIR}/tools/fontgen/debugfont_main.cpp)
target_link_libraries(kestova_debugfontgen PRIVATE kestova_options Freetype::Freetype)
set(debug_font_face /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(debug_font_cpp ${CMAKE_BINARY_DIR}/generated/DebugFont.cpp)
add_custom_command(
  OUTPUT ${debug_font_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kestova_debugfontgen ${debug_font_face} ${debug_font_cpp}
  DEPENDS kestova_debugfontgen ${debug_font_face}
  COMMENT "Rendering the debug overlay's font")
target_sources(${KESTOVA_LIBRARY} PRIVATE ${debug_font_cpp})
# The immediate-mode overlay (overlay/) is drawn with Dear ImGui (Debian's
# libimgui-dev) and copies its views' values as JSON with json-c.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PkgConfig::IMGUI json-c)
