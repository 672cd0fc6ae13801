# The browser build: the same game sources as the native build, compiled by
# Emscripten, with the browser's backends (main loop, records in IndexedDB, page
# events) in src/platform/web/ replacing their desktop twins. SDL2, Bullet and
# FreeType come from Debian's verified source packages, built by tools/web/build-deps.sh into
# SKY_WEB_DEPS. Configure with emcmake; `make web` does all of it.

set(SKY_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "SDL2, Bullet and FreeType built for the browser")
foreach(lib libSDL2.a libBulletDynamics.a libfreetype.a)
  if(NOT EXISTS "${SKY_WEB_DEPS}/lib/${lib}")
    message(FATAL_ERROR "no browser build of ${lib} in ${SKY_WEB_DEPS}; run tools/web/build-deps.sh (make web does)")
  endif()
endforeach()

add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math -fwasm-exceptions)
if(SKY_WERROR)
  add_compile_options(-Werror)
endif()
add_link_options(-fwasm-exceptions)

# Only the header-only libraries the game needs, never all of /usr/include: a
# folder of links keeps the host's other headers (and their glibc ones) out.
set(SKY_WEB_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${SKY_WEB_INCLUDE}")
foreach(lib nlohmann stb)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing (tools/deps.sh installs it)")
  endif()
  file(CREATE_LINK "/usr/include/${lib}" "${SKY_WEB_INCLUDE}/${lib}" SYMBOLIC)
endforeach()

function(sky_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${f})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Desktop backends the browser replaces with its own in src/platform/web/.
set(SKY_WEB_REPLACED "/src/platform/prefs/file_prefs.cpp$|/src/platform/sdl/frame_loop.cpp$")
sky_glob(WEB_SRC src/platform src/game src/player src/projectiles src/enemies src/waves src/hud
         src/frontend src/ads src/app src/autoplay)
list(FILTER WEB_SRC EXCLUDE REGEX "${SKY_WEB_REPLACED}")
list(APPEND WEB_SRC ${CMAKE_SOURCE_DIR}/src/main.cpp)

add_executable(skyshaft_web ${WEB_SRC})
set_target_properties(skyshaft_web PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/out")
target_include_directories(skyshaft_web PRIVATE ${CMAKE_SOURCE_DIR}/src)
# Other people's headers: their warnings are not ours to fix.
target_include_directories(skyshaft_web SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/compat
                           "${SKY_WEB_INCLUDE}" "${SKY_WEB_INCLUDE}/stb"
                           "${SKY_WEB_DEPS}/include" "${SKY_WEB_DEPS}/include/SDL2" "${SKY_WEB_DEPS}/include/bullet"
                           "${SKY_WEB_DEPS}/include/freetype2")
# The game's data and the font are preloaded into the browser's file system at
# the paths the desktop game looks in.
set(SKY_WEB_DATA_DIR "/skyshaft/data")
set(SKY_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
if(NOT EXISTS "${SKY_WEB_FONT}")
  message(FATAL_ERROR "${SKY_WEB_FONT} is missing (install fonts-dejavu-core)")
endif()
target_compile_definitions(skyshaft_web PRIVATE SKY_DATA_DIR="${SKY_WEB_DATA_DIR}" SKY_VERSION="${PROJECT_VERSION}"
                           SKY_HAVE_REAL_PLATFORM=1)

# SDL's audio needs two JavaScript helpers that CMake cannot pass on the command
# line (it mangles the '$'), so they go in a file.
set(SKY_WEB_JSFUNCS "${CMAKE_BINARY_DIR}/library-funcs.json")
file(WRITE "${SKY_WEB_JSFUNCS}" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(SKY_WEB_FILES "${CMAKE_SOURCE_DIR}/src/platform/web")
target_link_libraries(skyshaft_web PRIVATE
  "${SKY_WEB_DEPS}/lib/libSDL2.a"
  "${SKY_WEB_DEPS}/lib/libBulletDynamics.a" "${SKY_WEB_DEPS}/lib/libBulletCollision.a" "${SKY_WEB_DEPS}/lib/libLinearMath.a"
  "${SKY_WEB_DEPS}/lib/libfreetype.a")
target_link_options(skyshaft_web PRIVATE
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sFULL_ES3=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB -lidbfs.js -sMINIFY_HTML=0
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${SKY_WEB_JSFUNCS}"
  "-sEXPORTED_FUNCTIONS=_main,_sky_web_state"
  "-sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString"
  "SHELL:--shell-file ${SKY_WEB_FILES}/shell.html"
  "SHELL:--pre-js ${SKY_WEB_FILES}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@${SKY_WEB_DATA_DIR}"
  "SHELL:--preload-file ${SKY_WEB_FONT}@${SKY_WEB_FONT}")
set_property(TARGET skyshaft_web APPEND PROPERTY LINK_DEPENDS
  "${SKY_WEB_FILES}/shell.html" "${SKY_WEB_FILES}/pre.js")
# The data folder's files are preloaded; a changed scene file must relink.
file(GLOB_RECURSE SKY_WEB_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET skyshaft_web APPEND PROPERTY LINK_DEPENDS ${SKY_WEB_DATA_FILES})
