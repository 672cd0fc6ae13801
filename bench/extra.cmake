# The benchmarks of a running game go through these preloaded libraries: the
# start-up's times a launch to its first frame shown (bench/first_frame), the
# window's counts the frames shown a second (bench/frame_pace).
if(TARGET sky_real)
  add_library(first_frame_shim MODULE ${CMAKE_SOURCE_DIR}/bench/first_frame/shim.cc)
  target_link_libraries(first_frame_shim PRIVATE ${CMAKE_DL_LIBS})
  add_library(frame_pace_shim MODULE ${CMAKE_SOURCE_DIR}/bench/frame_pace/shim.cc)
  target_link_libraries(frame_pace_shim PRIVATE ${CMAKE_DL_LIBS})
endif()
