# The output device plays through SDL2's audio (the window and input use SDL2 as well).
find_package(SDL2 REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC SDL2::SDL2)
# Ogg Vorbis sounds decode with the integer decoder's vorbisfile interface
# (Tremor), whose shared library exports only the ov_ functions.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISIDEC REQUIRED IMPORTED_TARGET vorbisidec)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PkgConfig::VORBISIDEC)
