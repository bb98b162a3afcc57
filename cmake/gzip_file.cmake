# Compresses IN into OUT the way Debian wants: the most, with no name or time stamp inside.
#   cmake -DGZIP=gzip -DIN=file -DOUT=file.gz -P gzip_file.cmake
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${IN}")
endif()
