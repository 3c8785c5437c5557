# The race start's presentation: countdown, start cut-scene placement, boost overlay, spectators
# and road glow. Included from src/race/CMakeLists.txt or src/camera_input/CMakeLists.txt; paths
# are relative to this file. It builds on the race session (its statics and spawner); the race
# session does not build on it.
add_library(sl_race_presentation STATIC ${CMAKE_CURRENT_LIST_DIR}/start_presentation.cpp)
target_include_directories(sl_race_presentation PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sl_race_presentation PUBLIC sl_core sl_physics sl_race PRIVATE sl_options)
