target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE kestova_gamedata tovarin_app)
# Tovarin's packed file, as the build writes it into the bundle folder.
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE TOVARIN_GAME_FILE="${CMAKE_BINARY_DIR}/tovarin-bundle/game.ios")
add_dependencies(${KESTOVA_BENCH_TARGET} tovarin_gamedata)
# The programs themselves, started as processes for the phase stamps.
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE TOVARIN_PROGRAM="$<TARGET_FILE:tovarin>"
                                                           KESTOVA_PROGRAM="$<TARGET_FILE:kestova>")
add_dependencies(${KESTOVA_BENCH_TARGET} tovarin kestova)
