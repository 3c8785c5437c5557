# The race's opponent: the waypoint drivers, the opponent's race recorder and the jet set piece.
# Included from src/race/CMakeLists.txt; paths are relative to this file so it works from there.
add_library(sl_race_opponent STATIC
  ${CMAKE_CURRENT_LIST_DIR}/opponent/follow_ai.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opponent/ai_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opponent/jet_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opponent/fly_jet.cpp)
target_include_directories(sl_race_opponent PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sl_race_opponent PUBLIC sl_core sl_physics sl_vehicle PRIVATE sl_options)
