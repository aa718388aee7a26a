# Runs korvex with ARGUMENTS (space-separated) and requires exit status 0 and
# "SELF TESTS PASSED" as the last line of standard output. The run starts
# against a user's own session, sidecar, recovery copy and settings in the
# test's home, which must be byte for byte the same afterwards, and it must
# leave none of its scratch folders in a temporary folder of its own.
separate_arguments(_arguments UNIX_COMMAND "${ARGUMENTS}")
if("$ENV{XDG_DATA_HOME}" STREQUAL "" OR "$ENV{XDG_CONFIG_HOME}" STREQUAL "" OR "$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME, XDG_DATA_HOME and XDG_CONFIG_HOME must name the test's own folders")
endif()

set(_data "$ENV{XDG_DATA_HOME}/Korvex")
set(_sidecar "0B7A3C1E-5D2F-4E6A-9B8C-7D1E2F3A4B5C")
set(_own_files
  "${_data}/Session/session.json|{\"windows\":[{\"tabs\":[{\"id\":\"${_sidecar}\",\"untitledName\":\"Notes\"}]}]}"
  "${_data}/Session/${_sidecar}.txt|a large unsaved text\n"
  "${_data}/Autosave/1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F.txt|an autosaved copy\n"
  "$ENV{XDG_CONFIG_HOME}/Korvex/settings.json|{\"EditorFontSize\":17,\"SidebarWidth\":321}")
file(REMOVE_RECURSE "${_data}" "$ENV{XDG_CONFIG_HOME}/Korvex")
foreach(_entry IN LISTS _own_files)
  string(FIND "${_entry}" "|" _bar)
  string(SUBSTRING "${_entry}" 0 ${_bar} _path)
  math(EXPR _bar "${_bar} + 1")
  string(SUBSTRING "${_entry}" ${_bar} -1 _content)
  file(WRITE "${_path}" "${_content}")
endforeach()

function(_own_files_digest _out)
  file(GLOB_RECURSE _files LIST_DIRECTORIES false "${_data}/*" "$ENV{XDG_CONFIG_HOME}/Korvex/*")
  list(SORT _files)
  set(_digest "")
  foreach(_file IN LISTS _files)
    file(SHA256 "${_file}" _hash)
    string(APPEND _digest "${_file} ${_hash}\n")
  endforeach()
  set(${_out} "${_digest}" PARENT_SCOPE)
endfunction()
_own_files_digest(_before)

set(_temporary "$ENV{HOME}/tmp")
file(REMOVE_RECURSE "${_temporary}")
file(MAKE_DIRECTORY "${_temporary}")
set(ENV{TMPDIR} "${_temporary}")

execute_process(COMMAND ${KORVEX} ${_arguments}
  RESULT_VARIABLE _status
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _errors)
message("${_output}")
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "korvex ${ARGUMENTS} ended with status ${_status}\n${_errors}")
endif()

_own_files_digest(_after)
if(NOT _after STREQUAL _before)
  message(FATAL_ERROR "korvex ${ARGUMENTS} changed the user's own files.\nBefore:\n${_before}After:\n${_after}")
endif()

file(GLOB _left LIST_DIRECTORIES true "${_temporary}/korvex-*" "${_temporary}/Korvex-*")
if(_left)
  message(FATAL_ERROR "korvex ${ARGUMENTS} left in the temporary folder: ${_left}")
endif()

string(STRIP "${_output}" _output)
string(REGEX MATCH "[^\n]*$" _last "${_output}")
if(NOT _last STREQUAL "SELF TESTS PASSED")
  message(FATAL_ERROR "last line is \"${_last}\", not \"SELF TESTS PASSED\"")
endif()

# The grammar check must come before anything loads a grammar, and the live
# language-server checks must say they were skipped rather than vanish.
string(REGEX MATCH "^[^\n]*" _first "${_output}")
if(NOT _first STREQUAL "PASS No optional grammar loads at startup")
  message(FATAL_ERROR "first line is \"${_first}\", not the grammar check")
endif()
foreach(_skipped IN ITEMS "SKIP clangd live tests (external tools disabled)"
                          "SKIP sourcekit-lsp live tests (external tools disabled)")
  string(FIND "${_output}" "\n${_skipped}\n" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "no line \"${_skipped}\"")
  endif()
endforeach()
