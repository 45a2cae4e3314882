veyra_fuzz(net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net.cpp LIBS veyra_net Qt6::Core)
# The windows are the tests' recorder.
target_include_directories(fuzz_net PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
