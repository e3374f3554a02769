# Installed files that name the folders of the install (the pkg-config file,
# the manual pages' path of the pause helper) are written at install time,
# for the prefix of that install: `cmake --install --prefix P` may give
# another than the configured one, and cpack gives /usr.
#
# complex_power_install_for_prefix(TEMPLATE NAME DESTINATION COMPONENT
#                                  [GZIP] [PKG_CONFIG] [VARIABLE=VALUE...])
# installs TEMPLATE, configured now with @ONLY (and the VARIABLE=VALUE
# pairs), as DESTINATION/NAME, or NAME.gz compressed as gzip -9n does. The
# text @CMAKE_INSTALL_PREFIX@, in the template or in a variable's value,
# becomes the install's own prefix; with PKG_CONFIG, its spaces escaped
# ("\ ") as pkg-config reads them.
function(complex_power_install_for_prefix template name destination component)
  set(gzip FALSE)
  set(escape_spaces "")
  foreach(argument IN LISTS ARGN)
    if(argument STREQUAL "GZIP")
      set(gzip TRUE)
    elseif(argument STREQUAL "PKG_CONFIG")
      set(escape_spaces "
    string(REPLACE \" \" [[\\ ]] prefix \"\${prefix}\")")
    elseif(argument MATCHES "^([A-Za-z_0-9]+)=(.*)$")
      set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    else()
      message(FATAL_ERROR "complex_power_install_for_prefix: what is '${argument}'?")
    endif()
  endforeach()
  if(NOT IS_ABSOLUTE "${destination}")
    set(destination "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  set(CMAKE_INSTALL_PREFIX "@CMAKE_INSTALL_PREFIX@")  # this function's own, for install time
  cmake_path(GET template STEM LAST_ONLY stem)  # NAME.in
  set(configured ${PROJECT_BINARY_DIR}/for-install/${stem})
  configure_file(${template} ${configured} @ONLY)

  # Written in a folder of the destination's own, so that installs to two
  # places at once (cpack, and cmake --install) write no file in common.
  set(compress "")
  set(installed "\${folder}/${name}")
  if(gzip)
    set(compress "
      set(ENV{SOURCE_DATE_EPOCH} ${COMPLEX_POWER_RELEASE_EPOCH})
      file(ARCHIVE_CREATE OUTPUT \"\${folder}/${name}.gz\" PATHS \"\${folder}/${name}\"
        FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
      set(ENV{SOURCE_DATE_EPOCH} \"\${builder_epoch}\")")
    set(installed "\${folder}/${name}.gz")
  endif()
  install(CODE "
    string(MD5 folder \"\$ENV{DESTDIR}${destination}/${name}\")
    set(folder \"${PROJECT_BINARY_DIR}/for-install/\${folder}\")
    set(builder_epoch \"\$ENV{SOURCE_DATE_EPOCH}\")
    file(READ \"${configured}\" text)
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")${escape_spaces}
    string(REPLACE [[@CMAKE_INSTALL_PREFIX@]] \"\${prefix}\" text \"\${text}\")
    file(WRITE \"\${folder}/${name}\" \"\${text}\")${compress}
    file(INSTALL \"${installed}\" DESTINATION \"${destination}\" TYPE FILE
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(REMOVE_RECURSE \"\${folder}\")" COMPONENT ${component})
endfunction()
