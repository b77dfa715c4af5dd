# The skeleton kit reads its JSON skeletons with json-c.
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC json-c)
