# Every package has the same modes, and so the same bytes, whatever the
# builder's umask: cpack runs this before it packs (CPACK_PRE_BUILD_SCRIPTS)
# and, for the Debian packages, after (CPACK_POST_BUILD_SCRIPTS, which
# names the packages in CPACK_PACKAGE_FILES).
#
# The files have their modes from the install rules (0644, programs 0755);
# the folders that the install and cpack make take theirs from the umask,
# and the archives take the folders' as they are.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(APPEND folders "${CPACK_TEMPORARY_DIRECTORY}")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  return()
endif()

# A .deb is an ar archive whose members (debian-binary, control.tar.*,
# data.tar.*) cpack writes as files of its own, so that their modes in the
# archive's headers come from the umask: each becomes 100644, as dpkg-deb
# writes it, in place (the field has 8 characters, the archive keeps its
# length). A header is 60 characters: name, time, owner, group, then the
# mode at 40 and the size at 48; each member is padded to an even length.
set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_file}" "100644  ")
set(mode_644 3130303634342020)  # "100644  ", as file(READ ... HEX) gives it
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  file(READ "${package}" magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "213c617263683e0a")  # "!<arch>\n"
    message(FATAL_ERROR "${package} is no ar archive")
  endif()
  set(header 8)
  while(header LESS package_size)
    math(EXPR mode_offset "${header} + 40")
    math(EXPR size_offset "${header} + 48")
    file(READ "${package}" mode OFFSET ${mode_offset} LIMIT 8 HEX)
    file(READ "${package}" size OFFSET ${size_offset} LIMIT 10 HEX)
    # Decimal digits (each 3D the digit D), then spaces (20).
    string(REGEX REPLACE "(20)+$" "" size "${size}")
    string(REGEX REPLACE "3([0-9])" "\\1" size "${size}")
    if(NOT size MATCHES "^[0-9]+$" OR NOT mode MATCHES "^(3[0-7])+(20)*$")
      message(FATAL_ERROR "${package}: no ar header at ${header}")
    endif()
    if(NOT mode STREQUAL mode_644)
      execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_offset} conv=notrunc status=none
        INPUT_FILE "${mode_file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
  file(CHMOD "${package}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(REMOVE "${mode_file}")
