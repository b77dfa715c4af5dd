# The package unzip reads zip archives with libzip.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PkgConfig::LIBZIP)
# The memory stream's compressed sub-streams deflate and inflate with zlib.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PkgConfig::ZLIB)
