# The start-up benchmark times a launch to its first frame shown through this
# preloaded library (bench/first_frame/shim.cc).
if(TARGET sky_real)
  add_library(first_frame_shim MODULE ${CMAKE_SOURCE_DIR}/bench/first_frame/shim.cc)
  target_link_libraries(first_frame_shim PRIVATE ${CMAKE_DL_LIBS})
endif()
