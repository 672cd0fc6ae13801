# The layering check on small folders of game files: each bad one is refused with
# its file, line and header named; one that includes only the engine passes.
set(SKY_LAYER_FIXTURE tests/layering/fixture)
set(SKY_LAYER_CASES
  "window|uses_window.h:3: includes 'platform/sdl/gl_window.h', a backend's own header"
  "bullet|uses_bullet.h:2: includes 'btBulletDynamicsCommon.h', a library only the backends may use"
  "json|uses_json.h:3: includes 'nlohmann/json.hpp', a library"
  "gl|uses_gl.h:2: includes 'GLES3/gl3.h', a library")
foreach(c ${SKY_LAYER_CASES})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 dir)
  list(GET parts 1 expected)
  add_test(NAME layering.refuses.${dir}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DDIRS=${SKY_LAYER_FIXTURE}/${dir}
            -DBACKENDS=src/platform/sdl,src/platform/physics/bullet -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  # Passes only on the message; the script also fails, which the message says.
  set_tests_properties(layering.refuses.${dir} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
add_test(NAME layering.passes_engine_only
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DDIRS=${SKY_LAYER_FIXTURE}/engine_only
          -DBACKENDS=src/platform/sdl,src/platform/physics/bullet -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
