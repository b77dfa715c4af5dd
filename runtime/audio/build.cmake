# The output device plays through SDL2's audio (the window and input use SDL2
# as well). Its calls go through the platform's SDL entry points
# (runtime/platform/sdl/): only SDL's headers are used here.
find_package(SDL2 REQUIRED)
target_include_directories(${KESTOVA_LIBRARY} SYSTEM
                           PUBLIC $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
# Ogg Vorbis sounds decode with the integer decoder's vorbisfile interface
# (Tremor), whose shared library exports only the ov_ functions.
find_package(PkgConfig REQUIRED)
# Tremor's shared library exports its internal functions (mdct_init and the
# like) under the names libvorbis uses for its own, and GStreamer loads
# libvorbis for Ogg media: in one process each would call into the other.
# The archive is linked in instead, its symbols kept out of every program's
# dynamic symbol table.
pkg_check_modules(VORBISIDEC REQUIRED vorbisidec)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
find_library(VORBISIDEC_ARCHIVE NAMES libvorbisidec.a HINTS ${VORBISIDEC_LIBRARY_DIRS} REQUIRED)
target_include_directories(${KESTOVA_LIBRARY} SYSTEM PUBLIC ${VORBISIDEC_INCLUDE_DIRS})
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC ${VORBISIDEC_ARCHIVE} PkgConfig::OGG)
target_link_options(${KESTOVA_LIBRARY} INTERFACE "LINKER:--exclude-libs,libvorbisidec.a")
