# Run by `cmake --install`, before and after the files go in: writes to
# install_record.txt in the build folder what the install made, so that the
# target uninstall (cmake/uninstall.cmake) can take it away again. Each line
# is a path as written, DESTDIR included: the files the install put (as
# install_manifest.txt lists them, without DESTDIR), then the folders it made
# for them, each with a "/" after it, deepest first. CMake's lists, its own
# manifest's among them, cut a path at a semicolon, and the record's lines at
# a newline: where DESTDIR or the prefix holds one, the record says so alone,
# and the uninstall refuses to run.

# Before the files: the install folders that do not exist yet, and the
# folders above them that do not either, which the install is to make.
# `folders` lists the install folders as install() names them: relative to
# the prefix, or absolute.
function(cyclefinder_note_folders folders)
  set(made "")
  foreach(folder IN LISTS folders)
    if(NOT IS_ABSOLUTE "${folder}")
      set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    cmake_path(SET folder NORMALIZE "$ENV{DESTDIR}${folder}")
    string(REGEX REPLACE "(.)/+$" "\\1" folder "${folder}")
    while(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
      list(APPEND made "${folder}")
      get_filename_component(above "${folder}" DIRECTORY)
      if(above STREQUAL folder OR above STREQUAL "")
        break()
      endif()
      set(folder "${above}")
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  # A folder's path begins with the path of the folder above it, so that in
  # reverse order of the text each comes before the folder that holds it.
  list(SORT made ORDER DESCENDING)
  set(cyclefinder_folders_made "${made}" PARENT_SCOPE)
endfunction()

# After the files: the record, in `record`.
function(cyclefinder_write_record record)
  if("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" MATCHES "[;\n]")
    set(why "DESTDIR or the prefix holds a semicolon or a newline, which CMake's lists of files cut")
    message(WARNING "The uninstall target cannot remove this install: ${why}")
    file(WRITE "${record}" "unrecorded: ${why}\n")
    return()
  endif()
  set(text "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(APPEND text "$ENV{DESTDIR}${file}\n")
  endforeach()
  foreach(folder IN LISTS cyclefinder_folders_made)
    string(APPEND text "${folder}/\n")
  endforeach()
  file(WRITE "${record}" "${text}")
endfunction()
