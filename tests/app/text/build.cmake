# The text scripts and widgets in running programs (the harness): colours, clipping, the text list,
# and the contrast of the texts of whole screens in both themes.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT SCHEDULER)
