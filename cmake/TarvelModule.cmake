# One static library per src/ folder, made of every source in it, so adding a
# file needs no edit here.
function(tarvel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A subsystem not written yet still links, so later folders can name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One GoogleTest executable per tests/ folder; its name is tests_<folder>.
function(tarvel_test_folder name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tarvel_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
      TARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TARVEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
      TARVEL_OUTPUT_DIR="${TARVEL_OUTPUT_DIR}")
  gtest_discover_tests(${name}
      PROPERTIES LABELS "${ARG_LABELS}"
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEL_UNATTENDED=1"
      DISCOVERY_TIMEOUT 60)
endfunction()
