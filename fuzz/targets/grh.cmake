veyra_fuzz(grh SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/grh.cpp LIBS veyra_world)
