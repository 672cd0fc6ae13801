# The screenshot tests run the real skyshaft binary in a window (SDL's offscreen
# driver, Mesa's software rasteriser): it must be built first.
if(TARGET test_screenshot AND TARGET skyshaft)
  add_dependencies(test_screenshot skyshaft)
  target_compile_definitions(test_screenshot PRIVATE SKY_GAME_BINARY="$<TARGET_FILE:skyshaft>")
endif()
