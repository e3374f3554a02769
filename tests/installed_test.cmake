# Installs the build into a fresh prefix, other than the one it was
# configured for, checks that it holds exactly what the README lists (no
# file of the Debian packages' own), runs the end-to-end table on the
# installed program, and
# builds and runs programs that use the installed library: a CMake project,
# and a plain compiler command with pkg-config, the latter against a
# library installed for another prefix and moved.
file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
# Exactly the README's list (Install), with this build's folders.
include(${CMAKE_CURRENT_LIST_DIR}/expect_installed.cmake)
string(TOLOWER "${CONFIG}" config)
expect_installed(${PREFIX}
  bin/complex-power
  libexec/complex-power/pause
  ${MANDIR}/man1/complex-power.1.gz
  ${MANDIR}/ru/man1/complex-power.1.gz
  ${DATAROOTDIR}/applications/complex-power.desktop
  ${DATAROOTDIR}/icons/hicolor/scalable/apps/complex-power.svg
  include/complex_power.hpp
  ${LIBDIR}/libcomplex_power.a
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerConfig.cmake
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerConfigVersion.cmake
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerTargets.cmake
  ${LIBDIR}/cmake/ComplexPower/ComplexPowerTargets-${config}.cmake
  ${LIBDIR}/pkgconfig/complex_power.pc)

execute_process(COMMAND ${E2E} --gtest_filter=-Memory.* -- ${PREFIX}/bin/complex-power RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program fails the end-to-end table")
endif()

# A prefix whose name holds ':' cannot stand on PATH: no pause then, and
# never another one.
set(colon_prefix "${PREFIX}:colon")
file(REMOVE_RECURSE ${colon_prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${colon_prefix}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${E2E} --no-own-pause --gtest_filter=Pause.* -- ${colon_prefix}/bin/complex-power
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a program installed where PATH cannot name its folder ran a pause")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD} -D CMAKE_PREFIX_PATH=${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${CONSUMER_BUILD}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CONSUMER_BUILD}/app OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "-7 24\n")
  message(FATAL_ERROR "the CMake consumer printed '${printed}', not '-7 24'")
endif()

# The pkg-config file names its prefix as it was configured: for /usr,
# pkg-config leaves out the system's folder.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig
    pkg-config --cflags complex_power
  OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${PREFIX}/${LIBDIR}/pkgconfig/complex_power.pc prefix_line REGEX "^prefix=")
if(NOT cflags STREQUAL "" OR NOT prefix_line STREQUAL "prefix=${CONFIGURED_PREFIX}")
  message(FATAL_ERROR "pkg-config: '${cflags}' from '${prefix_line}'")
endif()

# A library installed for one prefix and moved to another, as a user's
# (lib/pkgconfig, which `pkg-config --define-prefix` reads the prefix from):
# a plain compiler command builds against it there.
set(moved ${PREFIX}-moved)
file(REMOVE_RECURSE ${moved} ${CONSUMER_BUILD}-library)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${CONSUMER_BUILD}-library
    -D CMAKE_BUILD_TYPE=Release -D CMAKE_INSTALL_PREFIX=/opt/complex-power
    -D COMPLEX_POWER_PROGRAM=OFF
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${CONSUMER_BUILD}-library --parallel
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${CONSUMER_BUILD}-library
    --component development --prefix ${moved}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${moved}/lib/pkgconfig
    sh -c "c++ -o \"$1/pc_app\" \"$2\" $(pkg-config --define-prefix --cflags --libs complex_power)"
    sh ${CONSUMER_BUILD} ${CONSUMER_SOURCE}/main.cpp
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CONSUMER_BUILD}/pc_app OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "-7 24\n")
  message(FATAL_ERROR "the pkg-config consumer printed '${printed}', not '-7 24'")
endif()
