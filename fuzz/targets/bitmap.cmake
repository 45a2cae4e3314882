veyra_fuzz(bitmap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bitmap.cpp LIBS veyra_world)
# The replay also reads every picture of the shared suites, good, questionable and bad.
if(NOT VEYRA_FUZZ)
  add_test(NAME fuzz_replay_bitmap_suites COMMAND fuzz_bitmap ${VEYRA_TESTDATA_DIR}/bmpsuite)
  set_tests_properties(fuzz_replay_bitmap_suites PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
