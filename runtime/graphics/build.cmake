# PNG writing (screenshots, surfaces and sprites saved as PNG) uses libpng.
find_package(PNG REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PNG::PNG)
