# The input scripts' fuzzer, built only with clang (libFuzzer): `make fuzz`.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_script ${CMAKE_SOURCE_DIR}/tests/app/fuzz_script.cc)
  target_compile_options(fuzz_script PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_script PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_script PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,sky_app>")
endif()
