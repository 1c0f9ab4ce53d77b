# CPack runs this on its staging folder before it archives it: every member gets the time of the
# commit (SOURCE_DATE_EPOCH), so two package runs from one commit give the same bytes.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must hold the commit time (scripts/package.sh sets it)")
endif()
execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                COMMAND_ERROR_IS_FATAL ANY)
