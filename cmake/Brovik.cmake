# Helpers that give every target of ours the same standard, warnings and layout.

set(BROVIK_WARNINGS -Wall -Wextra -Wpedantic -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports impossible overlaps inside std::string's own code (GCC bug 105329).
  list(APPEND BROVIK_WARNINGS -Wno-restrict)
endif()

# The built content folder: content/ with the game scene built from its sources
# (tools/scenebuild). The app and the tests read the content from here.
set(BROVIK_CONTENT_DIR ${CMAKE_BINARY_DIR}/content)

# brovik_library(NAME name SOURCES ... [DEPS ...])
# A static library whose headers are included as "engine/<module>/x.hpp" from the repo root.
function(brovik_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${BROVIK_WARNINGS})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
endfunction()

# brovik_test(NAME name SOURCES ... [DEPS ...] [SEPARATE source ...] [GPU])
# One GoogleTest executable, its cases registered with CTest. Its sources compile as one unit
# (the test headers are the heavy part of a test's build, parsed once instead of per file);
# SEPARATE names sources whose file-local names clash with another's, which compile alone.
# GPU marks tests that draw through the system's GL driver (label "gpu"): the sanitizer run
# checks them without LeakSanitizer, which cannot follow the driver's libraries (they are
# unloaded before the check, so their one-time allocations read as leaks, and its tracer
# trips over the driver's threads). The tests find the sources
# through BROVIK_SOURCE_DIR and the built content through BROVIK_CONTENT_DIR; a test that
# reads the built content also needs add_dependencies(<name> brovik_content).
function(brovik_test)
  cmake_parse_arguments(ARG "GPU" "NAME" "SOURCES;DEPS;SEPARATE" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  if(BROVIK_UNITY_TESTS)
    set_target_properties(${ARG_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    set_source_files_properties(${ARG_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${BROVIK_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(labels "")
  if(ARG_GPU)
    set(labels LABELS gpu)
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ${labels} ENVIRONMENT "BROVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      # A second variable through its own property: a list would be split by the discovery.
      ENVIRONMENT_MODIFICATION "BROVIK_CONTENT_DIR=set:${BROVIK_CONTENT_DIR}")
endfunction()

# brovik_bench(NAME name SOURCES ... [DEPS ...])
function(brovik_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${BROVIK_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# Every subfolder with its own CMakeLists.txt is a module; adding one needs no edit here.
function(brovik_add_modules)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# brovik_game_sources(file ...)
# The game's behaviours call each other across its folders, so the folders build one
# library together: each folder lists its sources here and game/CMakeLists.txt makes `game`.
function(brovik_game_sources)
  foreach(src ${ARGN})
    set_property(GLOBAL APPEND PROPERTY BROVIK_GAME_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
endfunction()
