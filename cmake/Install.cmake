# What `cmake --install` lays out besides the programs, and the packages
# that cpack makes of it: on Linux the Debian packages complex-power (the
# program) and libcomplex-power-dev (the library), on Windows a zip and an
# installer.
include(CMakePackageConfigHelpers)

set(COMPLEX_POWER_MAINTAINER "complex-power developers <dev@complex-power.invalid>")

# The library for other CMake projects:
#   find_package(ComplexPower 1.0 CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ComplexPower::complex_power)
set(COMPLEX_POWER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ComplexPower)
install(TARGETS complex_power EXPORT ComplexPowerTargets COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ComplexPowerTargets NAMESPACE ComplexPower::
  DESTINATION ${COMPLEX_POWER_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/ComplexPowerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ComplexPowerConfig.cmake
  INSTALL_DESTINATION ${COMPLEX_POWER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ComplexPowerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/ComplexPowerConfig.cmake
    ${PROJECT_BINARY_DIR}/ComplexPowerConfigVersion.cmake
  DESTINATION ${COMPLEX_POWER_CMAKE_DIR} COMPONENT development)

# ... and for any other build system. The prefix is written as it is, as
# Debian's own .pc files have it, so that pkg-config knows the system's
# folders for what they are; the other folders are named from it, so that
# `pkg-config --define-prefix` finds a moved install from the file's own
# folder.
file(RELATIVE_PATH COMPLEX_POWER_INCLUDEDIR_FROM_PREFIX
  ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
file(RELATIVE_PATH COMPLEX_POWER_LIBDIR_FROM_PREFIX
  ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
configure_file(packaging/complex_power.pc.in ${PROJECT_BINARY_DIR}/complex_power.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/complex_power.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(NOT WIN32)
  # Debian's way: gzip -9n (no name, no time stamp) for the manual page and
  # the changelog, and a machine-readable copyright file in each package.
  find_program(GZIP gzip REQUIRED)
  function(add_gzipped name source)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
      COMMAND ${GZIP} -9n -c ${source} > ${PROJECT_BINARY_DIR}/${name}.gz
      DEPENDS ${source} VERBATIM)
    add_custom_target(${name}_gz ALL DEPENDS ${PROJECT_BINARY_DIR}/${name}.gz)
  endfunction()

  # The desktop's menu entry: a terminal that stays open on the answer until
  # the pause's key, as a double click does on Windows.
  install(FILES packaging/complex-power.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT runtime)
  install(FILES packaging/complex-power.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT runtime)
  # What lintian cannot see of the hardening; the file says why.
  install(FILES packaging/complex-power.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT runtime
    RENAME complex-power)

  # The manual page in English and, for the program's own language, in
  # Russian, made from the same variables. add_manual_page(NAME FOLDER):
  # doc/NAME.in, configured and gzipped, is installed as
  # MANDIR/FOLDER/complex-power.1.gz.
  function(add_manual_page name folder)
    configure_file(doc/${name}.in ${PROJECT_BINARY_DIR}/${name} @ONLY)
    add_gzipped(${name} ${PROJECT_BINARY_DIR}/${name})
    install(FILES ${PROJECT_BINARY_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${folder}
      RENAME complex-power.1.gz COMPONENT runtime)
  endfunction()
  add_manual_page(complex-power.1 man1)
  add_manual_page(complex-power.ru.1 ru/man1)

  execute_process(COMMAND date -u -R -d ${COMPLEX_POWER_RELEASE_DATE}
    OUTPUT_VARIABLE COMPLEX_POWER_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  add_gzipped(changelog ${PROJECT_BINARY_DIR}/changelog)

  # DEP-5 with the licence's text, from LICENSE itself.
  file(STRINGS LICENSE license_lines)
  list(REMOVE_AT license_lines 0 1 2 3)  # "MIT License", the copyright line
  set(license_text "")
  foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
      string(APPEND license_text " .\n")
    else()
      string(APPEND license_text " ${line}\n")
    endif()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: complex-power
Upstream-Contact: ${COMPLEX_POWER_MAINTAINER}

Files: *
Copyright: 2026 the complex-power developers
License: Expat
${license_text}")

  foreach(component runtime development)
    if(component STREQUAL runtime)
      set(package complex-power)
    else()
      set(package libcomplex-power-dev)
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()

# cpack -G DEB in a build configured with -D CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_PACKAGE_NAME complex-power)
set(CPACK_PACKAGE_VENDOR ${COMPLEX_POWER_VENDOR})
set(CPACK_PACKAGE_CONTACT ${COMPLEX_POWER_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every time stamp in a package is the release day's, as
# SOURCE_DATE_EPOCH tells CPack (unless the builder sets it already), so
# that two builds of one source give the same bytes.
execute_process(COMMAND date -u -d ${COMPLEX_POWER_RELEASE_DATE} +%s
  OUTPUT_VARIABLE COMPLEX_POWER_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
"if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${COMPLEX_POWER_RELEASE_EPOCH})
endif()
")
if(WIN32)
  include(cmake/WindowsPackages.cmake)
else()
  set(CPACK_COMPONENTS_ALL runtime development)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # A package of a build for another prefix would look for its helper, and
  # name it in the manual page, where the package does not put it.
  file(APPEND ${CPACK_PROJECT_CONFIG_FILE}
"if(CPACK_GENERATOR STREQUAL \"DEB\" AND NOT \"${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
  message(FATAL_ERROR \"Debian packages come from a build configured with -D CMAKE_INSTALL_PREFIX=/usr\")
endif()
# Each package's description starts with its own synopsis; CPack would put
# the project's summary before it.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
")
endif()

# What `apt show` tells; the first line is the synopsis, and no line is
# longer than 80 characters.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME complex-power)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION math)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"console calculator for integer powers of complex numbers
complex-power asks for the real part x, the imaginary part y and a signed
integer power n, raises x + iy to that power through the polar form and De
Moivre's formula, and prints the real and imaginary parts of the result.
.
It talks Russian: its texts are code page 866, converted on a terminal into
the character set of the locale, and it ends by waiting for a key press.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libcomplex-power-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"integer powers of complex numbers through the polar form (static library)
complex_power(x, y, n) gives the real and imaginary parts of (x + iy)^n by De
Moivre's formula, with the modulus raised by binary powering. A pure
computation: no input or output, no state, no allocation.
.
This package has the header, the static library, a CMake package
(find_package(ComplexPower)) and a pkg-config file (complex_power).")
include(CPack)
