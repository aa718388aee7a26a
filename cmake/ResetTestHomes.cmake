# Empties every test's home under HOMES and makes its XDG folders again; the
# runtime folder is the user's alone, as the XDG rules require.
if(NOT HOMES OR NOT IS_DIRECTORY "${HOMES}")
  return()
endif()
file(GLOB homes LIST_DIRECTORIES true "${HOMES}/*")
foreach(home IN LISTS homes)
  if(NOT IS_DIRECTORY "${home}")
    continue()
  endif()
  file(REMOVE_RECURSE "${home}")
  file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share" "${home}/.local/state" "${home}/.cache"
       "${home}/.runtime")
  file(CHMOD "${home}/.runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
