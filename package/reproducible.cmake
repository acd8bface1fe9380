# Run by cpack once the files are staged, before they are packed: every file and directory gets
# the time of the last commit (SOURCE_DATE_EPOCH), which cpack also gives the archive's members,
# so that two builds of one commit make a package of the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KEYFORM_SOURCE_DATE_EPOCH}")
endif()
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
  execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot set the time of ${path}")
  endif()
endforeach()
