veyra_fuzz(wave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wave.cpp LIBS veyra_audio)
