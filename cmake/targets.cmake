# Every folder is one target, made of the folder's own sources. These functions take the target's
# name and, after USES, the targets it links.

function(tarnel_add_folder name)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  target_sources(${name} PRIVATE ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_USES})
endfunction()

function(tarnel_library name)
  add_library(${name} STATIC)
  tarnel_add_folder(${name} ${ARGN})
endfunction()

# The loadable module lib/<name>.bundle, made of the library `body`. It exports the functions that
# the folder's exports.map names, and nothing else.
function(tarnel_bundle name body)
  set(exports ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  add_library(${name} MODULE $<TARGET_OBJECTS:${body}>)
  target_link_libraries(${name} PRIVATE ${body})
  target_link_options(${name} PRIVATE LINKER:--version-script=${exports})
  if(NOT TARNEL_SANITIZE)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX .bundle LINK_DEPENDS ${exports}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()

# Tests link Tarnel's code directly, and that code looks for the codec module beside itself: so
# the test programs live in lib/ too.
function(tarnel_test name)
  add_executable(${name})
  tarnel_add_folder(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE test_support)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "${TARNEL_TEST_ENVIRONMENT}")
endfunction()
