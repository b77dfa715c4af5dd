# Bodies of instances with physics enabled use Box2D.
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC box2d)
