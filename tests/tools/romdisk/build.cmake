target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_romdisk_images)
