# kesto_module(NAME DIRS dir... [LINK targets...])
# One static library built from the .cpp files of the given folders; its headers
# install under include/KestoMemo/<folder>/ so that includes read the same in the
# tree and in an installed copy.
set(KESTO_MODULE_TARGETS "" CACHE INTERNAL "")
function(kesto_module name)
  cmake_parse_arguments(KM "" "" "DIRS;LINK;PRIVATE_LINK" ${ARGN})
  set(sources "")
  foreach(dir ${KM_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
    file(GLOB dir_headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.h")
    install(FILES ${dir_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/KestoMemo/${dir})
  endforeach()
  if(sources)
    set(scope PUBLIC)
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  else()
    # A module whose folders hold only headers so far.
    set(scope INTERFACE)
    add_library(${name} INTERFACE)
  endif()
  add_library(KestoMemo::${name} ALIAS ${name})
  target_include_directories(${name} ${scope}
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/KestoMemo>)
  if(KM_LINK)
    target_link_libraries(${name} ${scope} ${KM_LINK})
  endif()
  if(KM_PRIVATE_LINK AND sources)
    target_link_libraries(${name} PRIVATE ${KM_PRIVATE_LINK})
  endif()
  set(KESTO_MODULE_TARGETS ${KESTO_MODULE_TARGETS} ${name} CACHE INTERNAL "")
endfunction()

# kesto_test(NAME DIR dir LINK targets...)
# One GoogleTest program from the .cpp files of a test folder, run by CTest under
# Qt's offscreen platform with the suite's own fontconfig file.
function(kesto_test name)
  cmake_parse_arguments(KT "" "DIR" "LINK" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${KT_DIR}/*.cpp")
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name} ${test_sources})
  target_link_libraries(${name} PRIVATE ${KT_LINK} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE
    KESTO_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output"
    KESTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen;FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/fonts.conf;KESTO_TEST_OUTPUT_DIR=${PROJECT_BINARY_DIR}/test-output")
  if(KESTO_TSAN)
    list(APPEND env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
endfunction()
