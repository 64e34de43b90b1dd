# Installs the build in BUILD_DIR into WORK_DIR/prefix, then configures, builds and runs the
# application in SOURCE_DIR against it. Then does the same with the application README
# shows: its cmake and C++ snippets become a project of their own, which must build and must
# report a file it cannot open with a message and exit status 1. Any failure fails the script.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

function(build_against_prefix source build)
  run(${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release)
  run(${CMAKE_COMMAND} --build "${build}")
endfunction()

# The first fenced block of the given language in README (without its fence lines).
function(readme_block language out_var)
  file(READ "${README}" text)
  string(FIND "${text}" "```${language}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no ${language} block")
  endif()
  string(LENGTH "```${language}\n" fence)
  math(EXPR start "${start} + ${fence}")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "```" stop)
  string(SUBSTRING "${rest}" 0 ${stop} block)
  set(${out_var} "${block}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
# Only public headers are installed: of the Qt back end its interop header alone, and
# no test-only header.
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*/KestoMemo/*.h")
foreach(h ${installed})
  if((h MATCHES "/platform/qt/" AND NOT h MATCHES "/platform/qt/QtInterop\\.h$") OR h MATCHES "TestSwitches")
    message(FATAL_ERROR "internal header installed: ${h}")
  endif()
endforeach()
if(NOT installed MATCHES "platform/qt/QtInterop\\.h")
  message(FATAL_ERROR "platform/qt/QtInterop.h is not installed")
endif()
build_against_prefix("${SOURCE_DIR}" "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")

if(DEFINED README)
  readme_block(cmake cmake_lines)
  readme_block(cpp cpp_source)
  set(app "${WORK_DIR}/readme")
  file(WRITE "${app}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.25)\nproject(myapp LANGUAGES CXX)\n"
    "add_executable(myapp main.cpp)\n${cmake_lines}")
  file(WRITE "${app}/main.cpp" "${cpp_source}")
  build_against_prefix("${app}" "${app}/build")
  set(missing "${WORK_DIR}/no such file.cpp")
  execute_process(COMMAND "${app}/build/myapp" "${missing}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${missing}" named)
  if(NOT rc EQUAL 1 OR named EQUAL -1)
    message(FATAL_ERROR "the README's application on a missing file: exit ${rc}, "
      "expected 1 and a message naming the file:\n${out}\n${err}")
  endif()
  message(STATUS "the README's application: ${err}")
endif()
