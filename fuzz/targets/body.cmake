veyra_fuzz(body SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/body.cpp LIBS veyra_world)
