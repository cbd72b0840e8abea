# Writes the manual page of quorvel-cli, gzipped as Debian keeps them:
#   cmake -DCLI=<quorvel-cli> -DOUT=<dir>/quorvel-cli.1 -P ManPage.cmake
execute_process(COMMAND ${CLI} help --man
                OUTPUT_FILE ${OUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${CLI} help --man failed: ${status}")
endif()
# -n leaves out the name and time, so a rebuilt page is the same file.
execute_process(COMMAND gzip -9 -n -c ${OUT}
                OUTPUT_FILE ${OUT}.gz
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUT}.gz)
    message(FATAL_ERROR "gzip of ${OUT} failed: ${status}")
endif()
