# cmake -DIN=file -DOUT=file.gz -P gzip.cmake: compresses as Debian wants
# shipped manual pages and changelogs, at the highest level and without the
# file's name and time, so that the same input gives the same bytes.
execute_process(COMMAND gzip -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "gzip ${IN}: ${result}")
endif()
