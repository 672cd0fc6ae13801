# The child process the kill test starts and kills. Its source ends in .cc so
# that the tests/prefs/*.cpp glob does not pull its main() into test_prefs.
add_executable(prefs_writer ${CMAKE_SOURCE_DIR}/tests/prefs/writer_main.cc)
target_link_libraries(prefs_writer PRIVATE sky_platform)
if(TARGET test_prefs)
  add_dependencies(test_prefs prefs_writer)
  target_compile_definitions(test_prefs PRIVATE SKY_PREFS_WRITER="$<TARGET_FILE:prefs_writer>")
endif()
