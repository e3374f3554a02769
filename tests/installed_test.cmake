# Installs the build into a fresh prefix, other than the one it was
# configured for, checks that it holds exactly what the README lists (no
# file of the Debian packages' own), runs the end-to-end table on the
# installed program, and builds and runs programs that use the installed
# library (static, or shared with SHARED): a CMake project, and plain
# compiler commands with pkg-config, against this install and against a
# library installed for another prefix and moved.
cmake_policy(VERSION 3.21)  # IN_LIST
file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
# Exactly the README's list (Install), with this build's folders.
include(${CMAKE_CURRENT_LIST_DIR}/expect_installed.cmake)
string(TOLOWER "${CONFIG}" config)
if(SHARED)
  set(library_files ${LIBDIR}/libcomplex_power.so ${LIBDIR}/libcomplex_power.so.1
    ${LIBDIR}/libcomplex_power.so.${VERSION})
else()
  set(library_files ${LIBDIR}/libcomplex_power.a)
endif()
expect_installed(${PREFIX}
  bin/complex-power
  libexec/complex-power/pause
  ${MANDIR}/man1/complex-power.1.gz
  ${MANDIR}/ru/man1/complex-power.1.gz
  ${DATAROOTDIR}/applications/complex-power.desktop
  ${DATAROOTDIR}/icons/hicolor/scalable/apps/complex-power.svg
  include/complex_power.hpp
  ${library_files}
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerConfig.cmake
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerConfigVersion.cmake
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerTargets.cmake
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerTargets-${config}.cmake
  ${LIBDIR}/pkgconfig/complex_power.pc)

execute_process(COMMAND ${E2E} --gtest_filter=-Memory.* -- ${PREFIX}/bin/complex-power RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program fails the end-to-end table")
endif()

# A prefix whose name holds ':' cannot stand on PATH by its name: the
# program still runs its own pause, and never another one.
set(colon_prefix "${PREFIX}:colon")
file(REMOVE_RECURSE ${colon_prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${colon_prefix}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${E2E} --gtest_filter=Pause.* -- ${colon_prefix}/bin/complex-power
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a program installed where PATH cannot name its folder ran no pause of its own")
endif()

# A CMake project, through the CMake package and through the pkg-config
# file (pkg_check_modules).
foreach(row package pkg_config)
  set(build ${CONSUMER_BUILD}/cmake-${row})
  set(pkg_config OFF)
  if(row STREQUAL "pkg_config")
    set(pkg_config ON)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${build} -D CMAKE_PREFIX_PATH=${PREFIX}
      -D COMPLEX_POWER_PKG_CONFIG=${pkg_config}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  execute_process(COMMAND ${build}/app OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
  if(NOT printed STREQUAL "-7 24\n")
    message(FATAL_ERROR "the CMake consumer (${row}) printed '${printed}', not '-7 24'")
  endif()
endforeach()

# The pkg-config file and the manual pages name the folders of the
# install's own prefix, not of the configured one (which the build tree's
# pages, for man -l, name): a plain compiler command builds against the
# library with pkg-config alone.
file(STRINGS ${PREFIX}/${LIBDIR}/pkgconfig/complex_power.pc prefix_line REGEX "^prefix="
  ENCODING UTF-8)
string(REPLACE " " [[\ ]] escaped_prefix "${PREFIX}")
if(NOT prefix_line STREQUAL "prefix=${escaped_prefix}")
  message(FATAL_ERROR "the pkg-config file installed in ${PREFIX} says '${prefix_line}'")
endif()
# pc_app(NAME PKG_CONFIG_FOLDER [PKG-CONFIG OPTION...]): a program built by
# a plain compiler command with pkg-config prints the result of 3 + 4i
# squared.
function(pc_app name folder)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${folder}
      sh -c [[
        out=$1 source=$2
        shift 2
        flags=$(pkg-config "$@" --cflags --libs complex_power) || exit
        eval "set -- $flags"  # pkg-config's words, its escaped spaces read as a shell does
        c++ -o "$out" "$source" "$@"]]
      sh ${CONSUMER_BUILD}/${name} ${CONSUMER_SOURCE}/main.cpp ${ARGN}
    COMMAND_ERROR_IS_FATAL ANY)
  # A shared library is found where the file says it is, as a user's
  # LD_LIBRARY_PATH would.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${folder}/.."
      ${CONSUMER_BUILD}/${name}
    OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
  if(NOT printed STREQUAL "-7 24\n")
    message(FATAL_ERROR "the pkg-config consumer ${name} printed '${printed}', not '-7 24'")
  endif()
endfunction()
pc_app(pc_app_installed ${PREFIX}/${LIBDIR}/pkgconfig)
set(installed_pages ${PREFIX}/${MANDIR}/man1/complex-power.1.gz ${PREFIX}/${MANDIR}/ru/man1/complex-power.1.gz)
foreach(page ${installed_pages} ${BUILD_DIR}/complex-power.1 ${BUILD_DIR}/complex-power.ru.1)
  if(page IN_LIST installed_pages)
    set(helper ${PREFIX}/libexec/complex-power/pause)
  else()
    set(helper ${CONFIGURED_PREFIX}/libexec/complex-power/pause)
  endif()
  execute_process(COMMAND gzip -dcf ${page} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  # The helper's path, quoted for the page's macros, and no other.
  string(REPLACE "\"${helper}\"" "" others "${text}")
  if(others STREQUAL text OR others MATCHES "/libexec/complex-power/pause")
    message(FATAL_ERROR "${page} does not name the helper as '${helper}' alone")
  endif()
endforeach()

# A library installed for one prefix and moved to another, as a user's
# (lib/pkgconfig, which `pkg-config --define-prefix` reads the prefix from):
# a plain compiler command builds against it there.
set(moved ${PREFIX}-moved)
file(REMOVE_RECURSE ${moved} ${moved}-before ${CONSUMER_BUILD}-library)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${CONSUMER_BUILD}-library
    -D CMAKE_BUILD_TYPE=Release -D CMAKE_INSTALL_PREFIX=/opt/complex-power
    -D COMPLEX_POWER_PROGRAM=OFF
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${CONSUMER_BUILD}-library --parallel
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${CONSUMER_BUILD}-library
    --component development --prefix ${moved}-before
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(RENAME ${moved}-before ${moved})
pc_app(pc_app ${moved}/lib/pkgconfig --define-prefix)
