# Build helpers shared by every folder.

# Where the runnable game folder is assembled: the client binary beside its data.
set(VEYRA_GAME_DIR ${CMAKE_BINARY_DIR}/game CACHE PATH "Runnable game folder")
# Where an install puts the programs and the game's data, under its prefix. The programs look for the data
# relative to their own folder, so the package's /usr and any other prefix work alike.
set(VEYRA_INSTALL_GAMES_DIR games)
set(VEYRA_INSTALL_DATA_DIR share/games/veyra)
file(RELATIVE_PATH VEYRA_INSTALLED_DATA_RELATIVE /prefix/${VEYRA_INSTALL_GAMES_DIR} /prefix/${VEYRA_INSTALL_DATA_DIR})
# Picture suites that the project did not write, kept in the repository with their licences.
set(VEYRA_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/tests/testdata)

if(VEYRA_FUZZ)
  # Everything is instrumented for coverage; only the fuzz programs link libFuzzer's main.
  # A UBSan report must stop the run and leave its input behind, as a crash does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VEYRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, so that a new tool, test folder or
# benchmark needs no edit elsewhere.
function(veyra_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# veyra_module(NAME DIR [LIBS ...]): a static library of every .cpp in DIR (an interface library while the
# folder has none yet). Headers are included as "folder/Header.h" from the Client root.
function(veyra_module name dir)
  cmake_parse_arguments(A "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Client)
    target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/Client)
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
endfunction()

# veyra_test(NAME SOURCES ... LIBS ... [QT]): a GoogleTest program whose tests ctest discovers.
# QT: the program gets a QApplication (offscreen platform) before the tests run.
function(veyra_test name)
  cmake_parse_arguments(A "QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_LIBS} veyra_qt_test_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE
    VEYRA_TESTDATA_DIR="${VEYRA_TESTDATA_DIR}"
    VEYRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEYRA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VEYRA_GAME_DIR="${VEYRA_GAME_DIR}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# veyra_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program.
function(veyra_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    VEYRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEYRA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VEYRA_GAME_DIR="${VEYRA_GAME_DIR}")
endfunction()
