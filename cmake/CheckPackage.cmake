# Installs the build in BUILD_DIR into WORK_DIR/prefix, then configures, builds and runs the
# application in SOURCE_DIR against it. Any failure fails the script.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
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
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")
