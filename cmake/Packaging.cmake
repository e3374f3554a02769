# What the program's install brings besides the programs (its manual pages,
# its menu entry and icon), and, for this project built on its own, the
# packages that cpack makes of the install: on Linux the Debian packages
# complex-power (the program) and libcomplex-power-dev (the library), on
# Windows a zip and an installer.
if(NOT COMPLEX_POWER_INSTALL)
  return()
endif()
set(COMPLEX_POWER_MAINTAINER "complex-power developers <dev@complex-power.invalid>")

# The release day as seconds since 1970 (UTC): the days of the calendar,
# with years counted from March so that a leap day ends its year.
string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" release_date ${COMPLEX_POWER_RELEASE_DATE})
if(NOT release_date)
  message(FATAL_ERROR "COMPLEX_POWER_RELEASE_DATE is not YYYY-MM-DD: ${COMPLEX_POWER_RELEASE_DATE}")
endif()
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2} - 3")
if(month LESS 0)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 12")
endif()
math(EXPR COMPLEX_POWER_RELEASE_EPOCH "86400 * (365 * ${year} + ${year} / 4 - ${year} / 100
  + ${year} / 400 + (153 * ${month} + 2) / 5 + ${CMAKE_MATCH_3} - 1 - 719468)")

# CMake's own means take the time from SOURCE_DATE_EPOCH where it is set
# (an empty value unsets it again).
set(builder_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${COMPLEX_POWER_RELEASE_EPOCH})
string(TIMESTAMP COMPLEX_POWER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${builder_epoch}")
# Debian's way, as gzip -9n: the most compression, no name, and no time
# stamp, which CMake leaves out where SOURCE_DATE_EPOCH is set.
function(complex_power_gzip file)
  set(ENV{SOURCE_DATE_EPOCH} ${COMPLEX_POWER_RELEASE_EPOCH})
  file(ARCHIVE_CREATE OUTPUT ${file}.gz PATHS ${file} FORMAT raw COMPRESSION GZip
    COMPRESSION_LEVEL 9)
  set(ENV{SOURCE_DATE_EPOCH} "${builder_epoch}")
endfunction()

if(NOT WIN32)
  # The desktop's menu entry: a terminal that stays open on the answer until
  # the pause's key, as a double click does on Windows.
  install(FILES packaging/complex-power.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT runtime)
  install(FILES packaging/complex-power.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT runtime)

  # The manual page in English and, for the program's own language, in
  # Russian, made from the same variables: doc/NAME.in is installed as
  # MANDIR/FOLDER/complex-power.1.gz, naming the helper where that install
  # puts it. The build tree's NAME, for `man -l`, names it where the
  # configured prefix has it.
  set(installed_helper_dir ${COMPLEX_POWER_HELPER_DIR})
  if(NOT IS_ABSOLUTE ${installed_helper_dir})
    set(installed_helper_dir "@CMAKE_INSTALL_PREFIX@/${installed_helper_dir}")
  endif()
  foreach(page complex-power.1:man1 complex-power.ru.1:ru/man1)
    string(REPLACE ":" ";" page ${page})
    list(GET page 0 name)
    list(GET page 1 folder)
    configure_file(doc/${name}.in ${PROJECT_BINARY_DIR}/${name} @ONLY)
    complex_power_install_for_prefix(${PROJECT_SOURCE_DIR}/doc/${name}.in complex-power.1
      ${CMAKE_INSTALL_MANDIR}/${folder} runtime GZIP
      COMPLEX_POWER_FULL_HELPER_DIR=${installed_helper_dir})
  endforeach()
endif()

# The packages are this project's own, made of its build on its own.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

if(NOT WIN32)
  # The Debian packages' own files: what lintian cannot see of the
  # hardening (the file says why), the changelog and a machine-readable
  # copyright file in each package. A component's install, as CPack makes
  # one for each package, lays them out; a plain install does not.
  install(FILES packaging/complex-power.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT runtime
    RENAME complex-power EXCLUDE_FROM_ALL)
  configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  complex_power_gzip(${PROJECT_BINARY_DIR}/changelog)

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
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component}
      EXCLUDE_FROM_ALL)
  endforeach()

  # A stripped install (CPack's, `cmake --install --strip`) strips as
  # Debian's dh_strip does: no .comment or .note section in the programs,
  # and no debugging information in the static library, whose symbols stay.
  function(complex_power_strip component folder name)
    if(NOT IS_ABSOLUTE ${folder})
      set(folder "\${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    list(JOIN ARGN " " options)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${options} --remove-section=.comment
          --remove-section=.note \"\$ENV{DESTDIR}${folder}/${name}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endfunction()
  complex_power_strip(runtime ${CMAKE_INSTALL_BINDIR} $<TARGET_FILE_NAME:complex_power_calculator>)
  complex_power_strip(runtime ${COMPLEX_POWER_HELPER_DIR} $<TARGET_FILE_NAME:complex_power_pause>)
  if(NOT BUILD_SHARED_LIBS)
    complex_power_strip(development ${CMAKE_INSTALL_LIBDIR} $<TARGET_FILE_NAME:complex_power>
      --strip-debug --enable-deterministic-archives)
  endif()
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
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake)
if(NOT WIN32)
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake)
endif()
# Every time stamp in a package is the release day's, as
# SOURCE_DATE_EPOCH tells CPack (unless the builder sets it already), so
# that two builds of one source give the same bytes.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
"if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${COMPLEX_POWER_RELEASE_EPOCH})
endif()
")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackages.cmake)
else()
  set(CPACK_COMPONENTS_ALL runtime development)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # A package of a build for another prefix would look for its helper where
  # the package does not put it. Without dpkg-shlibdeps, cpack would write
  # a package with no Depends; without file, it could not tell the
  # programs that dpkg-shlibdeps reads. One that is there but fails is
  # caught on the written package (PackageDepends.cmake).
  file(APPEND ${CPACK_PROJECT_CONFIG_FILE}
"if(CPACK_GENERATOR STREQUAL \"DEB\")
  if(NOT \"${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    message(FATAL_ERROR \"Debian packages come from a build configured with -D CMAKE_INSTALL_PREFIX=/usr\")
  endif()
  set(missing \"\")
  foreach(program dpkg-shlibdeps file)
    find_program(found_\${program} \${program} NO_CMAKE_SYSTEM_PATH)  # on PATH
    if(NOT found_\${program})
      string(APPEND missing \" \${program}\")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR \"The Debian packages' dependencies come from dpkg-shlibdeps (Debian \"
      \"package dpkg-dev), run on the programs that file (Debian package file) finds; \"
      \"not found:\${missing}. Install them: apt install dpkg-dev file\")
  endif()
endif()
# Each package's description starts with its own synopsis; CPack would put
# the project's summary before it.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
")
endif()

# What `apt show` tells; the first line is the synopsis, and no line is
# longer than 80 characters. CPack has no variable for the Multi-Arch
# field, so it stands on a line of its own after the section's: the
# program serves the programs of any architecture (foreign); the library's
# package installs beside itself of another architecture, its files
# outside lib/ARCH (the header, the docs) the same in each (same).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME complex-power)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "math\nMulti-Arch: foreign")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"console calculator for integer powers of complex numbers
complex-power asks for the real part x, the imaginary part y and a signed
integer power n, raises x + iy to that power through the polar form and De
Moivre's formula, and prints the real and imaginary parts of the result.
.
It talks Russian: its texts are code page 866, converted on a terminal into
the character set of the locale, and it ends by waiting for a key press.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libcomplex-power-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel\nMulti-Arch: same")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"integer powers of complex numbers through the polar form (static library)
complex_power(x, y, n) gives the real and imaginary parts of (x + iy)^n by De
Moivre's formula, with the modulus raised by binary powering. A pure
computation: no input or output, no state, no allocation.
.
This package has the header, the static library, a CMake package
(find_package(ComplexPower)) and a pkg-config file (complex_power).")
# A package of a shared library would need one more package for it, which
# there is none of.
if(BUILD_SHARED_LIBS)
  file(APPEND ${CPACK_PROJECT_CONFIG_FILE}
    "message(FATAL_ERROR \"The packages hold the static library: configure with -D BUILD_SHARED_LIBS=OFF\")\n")
endif()
include(CPack)
