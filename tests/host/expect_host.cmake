# Runs the host once and checks its exit code and output.
# -DCOMMAND=<host with its emulator, |-separated> -DARGS=<|-separated> -DCODE=<n> -DEXPECT=<regex>
string(REPLACE "|" ";" COMMAND "${COMMAND}")
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${COMMAND} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code STREQUAL CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${CODE}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "output does not match ${EXPECT}\nstdout: ${out}\nstderr: ${err}")
endif()
