# The loader's fuzzer, built only with clang (libFuzzer): `make fuzz`.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_loader ${CMAKE_SOURCE_DIR}/tests/data/fuzz_loader.cc)
  target_compile_options(fuzz_loader PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_loader PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_loader PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,sky_app>")
endif()
