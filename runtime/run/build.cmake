# The built-in data area (the RomDisk's images: the particle shapes, a blank
# image, the cursor) is drawn at build time by tools/romdisk and embedded, so
# that no start draws it. The drawing is a library of its own: the tool runs
# it, and a test compares the embedded bytes with a fresh drawing.
add_library(kestova_romdisk_images STATIC ${PROJECT_SOURCE_DIR}/tools/romdisk/RomDiskArea.cpp
                                          ${PROJECT_SOURCE_DIR}/tools/romdisk/ShapeImages.cpp)
target_link_libraries(kestova_romdisk_images PUBLIC kestova_options)
add_executable(kestova_romdiskgen ${PROJECT_SOURCE_DIR}/tools/romdisk/romdisk_main.cpp)
target_link_libraries(kestova_romdiskgen PRIVATE kestova_romdisk_images)
set(romdisk_area_cpp ${CMAKE_BINARY_DIR}/generated/RomDiskArea.cpp)
add_custom_command(
  OUTPUT ${romdisk_area_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kestova_romdiskgen ${romdisk_area_cpp}
  DEPENDS kestova_romdiskgen
  COMMENT "Drawing the built-in data area")
target_sources(${KESTOVA_LIBRARY} PRIVATE ${romdisk_area_cpp})
