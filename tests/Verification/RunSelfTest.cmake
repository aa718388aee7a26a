# Runs korvex with ARGUMENTS (space-separated) and requires exit status 0 and
# "SELF TESTS PASSED" as the last line of standard output.
separate_arguments(_arguments UNIX_COMMAND "${ARGUMENTS}")
# The user's session file, sidecars and recovery copies are never the tests' to write.
set(_stores "$ENV{XDG_DATA_HOME}/Korvex/Session" "$ENV{XDG_DATA_HOME}/Korvex/Autosave")
if(NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
  file(REMOVE_RECURSE ${_stores})
endif()
execute_process(COMMAND ${KORVEX} ${_arguments}
  RESULT_VARIABLE _status
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _errors)
message("${_output}")
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "korvex ${ARGUMENTS} ended with status ${_status}\n${_errors}")
endif()
if(NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
  foreach(_store IN LISTS _stores)
    if(EXISTS "${_store}")
      file(GLOB_RECURSE _written "${_store}/*")
      if(_written)
        message(FATAL_ERROR "korvex ${ARGUMENTS} wrote into the user's stores: ${_written}")
      endif()
    endif()
  endforeach()
endif()
string(STRIP "${_output}" _output)
string(REGEX MATCH "[^\n]*$" _last "${_output}")
if(NOT _last STREQUAL "SELF TESTS PASSED")
  message(FATAL_ERROR "last line is \"${_last}\", not \"SELF TESTS PASSED\"")
endif()
