# Unicode general categories decide what the language counts as white space.
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC utf8proc)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC json-c)
