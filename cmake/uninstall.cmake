# The uninstall target: removes every file the last `cmake --install` of
# this build put in place, as its install_manifest.txt lists them, then the
# folders of this project's own that are left empty.
function(remove_if_empty folder)
  if(IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      message(STATUS "Removing ${folder}")
      file(REMOVE_RECURSE "${folder}")  # empty: only the folder itself goes
    endif()
  endif()
endfunction()

set(manifest "${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "nothing to uninstall: ${manifest} is missing (run cmake --install first)")
endif()
file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
# The folders the install made, when nothing is left in them, deepest
# first (the install wrote them down before it put any file in).
set(made_list "${CMAKE_CURRENT_BINARY_DIR}/install_made_folders.txt")
if(EXISTS "${made_list}")
  file(READ "${made_list}" made)
  foreach(folder IN LISTS made)
    remove_if_empty("$ENV{DESTDIR}${folder}")
  endforeach()
endif()
# The project's own folders (share/tvx, share/doc/tvx), when nothing else
# is left in them.
foreach(file IN LISTS files)
  get_filename_component(folder "$ENV{DESTDIR}${file}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "tvx")
    remove_if_empty("${folder}")
  endif()
endforeach()
