# The output device plays through SDL2's audio (the window and input use SDL2 as well).
find_package(SDL2 REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC SDL2::SDL2)
