# sound_export writes every synthesized clip of data/sounds.json as a WAV file, to
# listen to the recipes while tuning them:  build/sound_export data/sounds.json outdir
add_executable(sound_export ${CMAKE_SOURCE_DIR}/tests/audio/sound_export.cc)
target_link_libraries(sound_export PRIVATE sky_platform)
