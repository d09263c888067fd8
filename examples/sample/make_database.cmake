# Makes the sample database in DIR: make_sample writes the records as CSV,
# zdb makes the data files from the schemas and loads them.
#   cmake -DMAKE_SAMPLE=... -DZDB=... -DDIR=... [-DCUSTOMERS=2000] [-DSEED=1]
#         [-DORDER=city] -P make_database.cmake
if(NOT CUSTOMERS)
  set(CUSTOMERS 2000)
endif()
if(NOT SEED)
  set(SEED 1)
endif()
if(NOT ORDER)
  set(ORDER city)
endif()
set(SCHEMAS ${CMAKE_CURRENT_LIST_DIR})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${line}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${DIR})
run(${MAKE_SAMPLE} -n ${CUSTOMERS} -s ${SEED} -o ${ORDER} ${DIR})
foreach(name customers invoices)
  run(${ZDB} create --replace ${SCHEMAS}/${name}.schema ${name})
  run(${ZDB} load ${name} ${name}.csv)
  file(REMOVE ${DIR}/${name}.csv)
endforeach()
