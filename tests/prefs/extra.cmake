# The child process the kill test starts and kills. Its source ends in .cc so
# that the tests/prefs/*.cpp glob does not pull its main() into test_prefs.
add_executable(prefs_writer ${CMAKE_SOURCE_DIR}/tests/prefs/writer_main.cc)
target_link_libraries(prefs_writer PRIVATE sky_platform)
if(TARGET test_prefs)
  add_dependencies(test_prefs prefs_writer)
  target_compile_definitions(test_prefs PRIVATE SKY_PREFS_WRITER="$<TARGET_FILE:prefs_writer>")
endif()

# The records reader's fuzzer, built only with clang (libFuzzer): `make fuzz`.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_prefs ${CMAKE_SOURCE_DIR}/tests/prefs/fuzz_prefs.cc)
  target_compile_options(fuzz_prefs PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_prefs PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_prefs PRIVATE sky_platform)
endif()
