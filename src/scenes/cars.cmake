# The ten player cars: their data (assets/cars.json) and the car template. Included from
# src/scenes/CMakeLists.txt.
add_library(sl_scenes_cars STATIC ${CMAKE_CURRENT_LIST_DIR}/car_data.cpp ${CMAKE_CURRENT_LIST_DIR}/car_factory.cpp)
target_include_directories(sl_scenes_cars PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(sl_scenes_cars PUBLIC sl_core sl_physics sl_vehicle PRIVATE sl_options sl_data nlohmann_json::nlohmann_json)
