target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE kestova_gamedata tovarin_app)
# Tovarin's packed file, as the build writes it into the bundle folder.
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE TOVARIN_GAME_FILE="${CMAKE_BINARY_DIR}/tovarin-bundle/game.ios")
add_dependencies(${KESTOVA_BENCH_TARGET} tovarin_gamedata)
