# The autoplay bot lives in src/autoplay, a folder the game's library globs do not
# cover; its sources join the app library here (once each, should a glob take the
# folder in later).
file(GLOB SKY_AUTOPLAY_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/autoplay/*.cpp)
get_target_property(SKY_APP_SOURCES sky_app SOURCES)
foreach(f ${SKY_AUTOPLAY_SRC})
  if(NOT f IN_LIST SKY_APP_SOURCES)
    target_sources(sky_app PRIVATE ${f})
  endif()
endforeach()
