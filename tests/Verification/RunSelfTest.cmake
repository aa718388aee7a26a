# Runs korvex with ARGUMENTS (space-separated) and requires exit status 0 and
# "SELF TESTS PASSED" as the last line of standard output.
separate_arguments(_arguments UNIX_COMMAND "${ARGUMENTS}")
execute_process(COMMAND ${KORVEX} ${_arguments}
  RESULT_VARIABLE _status
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _errors)
message("${_output}")
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "korvex ${ARGUMENTS} ended with status ${_status}\n${_errors}")
endif()
string(STRIP "${_output}" _output)
string(REGEX MATCH "[^\n]*$" _last "${_output}")
if(NOT _last STREQUAL "SELF TESTS PASSED")
  message(FATAL_ERROR "last line is \"${_last}\", not \"SELF TESTS PASSED\"")
endif()
