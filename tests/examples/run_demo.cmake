# Runs the demo report on 30-line pages and compares its whole output and
# exit status with the expected ones.
execute_process(COMMAND ${ZAR} -l30 ${REPORT}
  OUTPUT_FILE ${ACTUAL} ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zar exited with ${status}: ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "zar wrote to the error output: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the demo's output ${ACTUAL} differs from ${EXPECTED}")
endif()
