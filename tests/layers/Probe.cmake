# Judges one probe (see CMakeLists.txt): TARGET is built against the
# library's include roots, or the build's include check is run over the
# scratch tree DIR.
if(DEFINED TARGET)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(refusal "No such file")
else()
  get_filename_component(check ${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckIncludes.cmake ABSOLUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${DIR} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(refusal "Probe.cpp: #include")
endif()
if(EXPECTED STREQUAL "allowed")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be visible here but the probe failed:\n${out}${err}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} was included from a lower layer and it built")
  endif()
  if(NOT "${out}${err}" MATCHES "${refusal}")
    message(FATAL_ERROR "the probe failed for another reason than the include:\n${out}${err}")
  endif()
endif()
