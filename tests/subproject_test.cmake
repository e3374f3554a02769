# A parent project with no build type of its own takes this one in by
# add_subdirectory (tests/consumer), builds and installs. The subproject
# leaves the parent's build type, packaging and global target names alone,
# and installs nothing that the parent did not ask for.
#   ROW=library: the defaults, the static library alone;
#   ROW=shared: BUILD_SHARED_LIBS, with the program and the install asked
#     for; other projects then use the installed shared library through its
#     CMake package and its pkg-config file, and the installed program runs.
#   cmake -D ROW=... -D SOURCE_DIR=... -D CONSUMER_SOURCE=... -D SCRATCH=... -P subproject_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect_installed.cmake)
set(build ${SCRATCH}/build)
set(prefix ${SCRATCH}/installed)
file(REMOVE_RECURSE ${SCRATCH})

set(parent_files bin/app)
set(library_files
  include/complex_power.hpp
  lib/cmake/ComplexPower/ComplexPowerConfig.cmake
  lib/cmake/ComplexPower/ComplexPowerConfigVersion.cmake
  lib/cmake/ComplexPower/ComplexPowerTargets-noconfig.cmake
  lib/cmake/ComplexPower/ComplexPowerTargets.cmake
  lib/libcomplex_power.so
  lib/libcomplex_power.so.1
  lib/libcomplex_power.so.1.0.0
  lib/pkgconfig/complex_power.pc)
set(program_files
  bin/complex-power
  libexec/complex-power/pause
  share/applications/complex-power.desktop
  share/icons/hicolor/scalable/apps/complex-power.svg
  share/man/man1/complex-power.1.gz
  share/man/ru/man1/complex-power.1.gz)
if(ROW STREQUAL "library")
  set(options "")
  set(expected ${parent_files})
elseif(ROW STREQUAL "shared")
  set(options -D BUILD_SHARED_LIBS=ON -D COMPLEX_POWER_PROGRAM=ON -D COMPLEX_POWER_INSTALL=ON)
  set(expected ${parent_files} ${library_files} ${program_files})
else()
  message(FATAL_ERROR "no such row: ${ROW}")
endif()

# run_app PROGRAM [ENV...]: it must print the result of 3 + 4i squared.
function(run_app program)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${program}
    OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
  if(NOT printed STREQUAL "-7 24\n")
    message(FATAL_ERROR "${program} printed '${printed}', not '-7 24'")
  endif()
endfunction()
# needs_soname PROGRAM: it was linked against the library's soname.
function(needs_soname program)
  execute_process(COMMAND objdump -p ${program} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "NEEDED +libcomplex_power\\.so\\.1\n")
    message(FATAL_ERROR "${program} does not need libcomplex_power.so.1:\n${dynamic}")
  endif()
endfunction()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${build} -D COMPLEX_POWER_SOURCE=${SOURCE_DIR}
    -D CMAKE_INSTALL_PREFIX=${prefix} ${options}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
run_app(${build}/app)

file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=")
  message(FATAL_ERROR "the parent's build type was set: ${build_type}")
endif()
file(GLOB_RECURSE cpack_files RELATIVE ${build} ${build}/CPack*.cmake)
if(cpack_files)
  message(FATAL_ERROR "packaging in the parent's build: ${cpack_files}")
endif()
file(READ ${build}/subproject-targets.txt targets)
list(FILTER targets EXCLUDE REGEX "^complex_power(_|$)")
if(targets)
  message(FATAL_ERROR "targets without the project's prefix: ${targets}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
expect_installed(${prefix} ${expected})
if(ROW STREQUAL "library")
  return()
endif()

needs_soname(${build}/app)
# The installed package and pkg-config file, from other projects.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${SCRATCH}/package-consumer
    -D CMAKE_PREFIX_PATH=${prefix}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/package-consumer
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
needs_soname(${SCRATCH}/package-consumer/app)
run_app(${SCRATCH}/package-consumer/app)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
    sh -c "c++ -o \"$1\" \"$2\" $(pkg-config --cflags --libs complex_power)"
    sh ${SCRATCH}/pc_app ${CONSUMER_SOURCE}/main.cpp
  COMMAND_ERROR_IS_FATAL ANY)
needs_soname(${SCRATCH}/pc_app)
run_app(${SCRATCH}/pc_app LD_LIBRARY_PATH=${prefix}/lib)

# The installed calculator finds its library and its pause by itself.
file(WRITE ${SCRATCH}/input "3 4 2\n")
execute_process(COMMAND ${prefix}/bin/complex-power INPUT_FILE ${SCRATCH}/input
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the installed calculator: status ${status}, '${errors}'")
endif()
