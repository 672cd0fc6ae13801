# The browser tests run when the browser build is present (make web); without it
# they report themselves skipped. Once it is there, a missing Chromium or npm
# package fails them.
find_program(SKY_NODE node)
if(SKY_NODE)
  add_test(NAME web_browser COMMAND ${SKY_NODE} ${CMAKE_SOURCE_DIR}/tests/web/run.mjs)
  set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL TRUE
                       ENVIRONMENT "SKY_WEB_OUT=${CMAKE_SOURCE_DIR}/build-web/game/out")
endif()
add_test(NAME web_source_chain COMMAND bash ${CMAKE_SOURCE_DIR}/tests/web/source_chain.sh ${CMAKE_SOURCE_DIR}/build-web/deps)
set_tests_properties(web_source_chain PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
