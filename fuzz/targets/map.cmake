veyra_fuzz(map SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/map.cpp LIBS veyra_world)
