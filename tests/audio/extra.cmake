# sound_export writes every synthesized clip of data/sounds.json as a WAV file, to
# listen to the recipes while tuning them:  build/sound_export data/sounds.json outdir
add_executable(sound_export ${CMAKE_SOURCE_DIR}/tests/audio/sound_export.cc)
target_link_libraries(sound_export PRIVATE sky_platform)

# mix_trace plays the sounds of a game's trace through the mixer and reports how
# loud the mix gets and how far each effect stands above the music:
#   build/mix_trace data/sounds.json trace.jsonl [mix.wav]
add_executable(mix_trace ${CMAKE_SOURCE_DIR}/tests/audio/mix_trace.cc)
target_link_libraries(mix_trace PRIVATE sky_platform)

# The sound recipes' fuzzer, built only with clang (libFuzzer): `make fuzz`.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_sounds ${CMAKE_SOURCE_DIR}/tests/audio/fuzz_sounds.cc)
  target_compile_options(fuzz_sounds PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_sounds PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_sounds PRIVATE sky_platform)
endif()
