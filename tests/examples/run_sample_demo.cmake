# Makes the sample database in a fresh directory WORK, runs REPORT (or the
# report-language SOURCE compiled by ZRC) there as the demo targets do, and compares the whole output with EXPECTED. Today's
# date, where the report prints it, is masked as mm/dd/yyyy. With CHECK set,
# `zdb check` of both files follows the report's output and must pass. The
# temporary directory must be empty afterwards.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/db ${WORK}/tmp ${WORK}/lib)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DMAKE_SAMPLE=${MAKE_SAMPLE} -DZDB=${ZDB} -DDIR=${WORK}/db
          -P ${SAMPLE_DIR}/make_database.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "making the sample database failed")
endif()

set(ENVIRONMENT TZ=UTC TMPDIR=${WORK}/tmp TESRA=${WORK}/lib --unset=COUNTRY --unset=DBASE --unset=COMSPEC)

# With ZRC and SOURCE the report is compiled first, where the data files
# are, since zrc reads their dictionaries; it must compile without a word.
if(ZRC)
  set(REPORT ${WORK}/report.rpt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${ZRC} -o ${REPORT} ${SOURCE}
    WORKING_DIRECTORY ${WORK}/db
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL "")
    message(FATAL_ERROR "zrc exited with ${status}: ${err}${out}")
  endif()
endif()
string(TIMESTAMP day_before "%m/%d/%Y" UTC)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${ZAR} ${REPORT}
  WORKING_DIRECTORY ${WORK}/db
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(TIMESTAMP day_after "%m/%d/%Y" UTC)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zar exited with ${status}: ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "zar wrote to the error output: ${err}")
endif()
string(REPLACE "${day_before}" "mm/dd/yyyy" out "${out}")
string(REPLACE "${day_after}" "mm/dd/yyyy" out "${out}")

if(CHECK)
  foreach(name customers invoices)
    execute_process(COMMAND ${ZDB} check ${name} WORKING_DIRECTORY ${WORK}/db
      OUTPUT_VARIABLE checked RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "zdb check ${name} failed: ${checked}")
    endif()
    string(APPEND out "${checked}")
  endforeach()
endif()

file(GLOB left ${WORK}/tmp/*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
file(WRITE ${WORK}/actual "${out}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/actual ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the output ${WORK}/actual differs from ${EXPECTED}")
endif()
