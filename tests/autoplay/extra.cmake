# bot_fire_report prints how the autoplay bot fares against each shooting enemy and
# boss, alone, held in place and among the waves:  build/bot_fire_report [SECONDS] [RUNS]
add_executable(bot_fire_report ${CMAKE_SOURCE_DIR}/tests/autoplay/bot_fire_report.cc)
target_link_libraries(bot_fire_report PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,sky_app>")
target_compile_definitions(bot_fire_report PRIVATE SKY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
