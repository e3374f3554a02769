# A parent project with no build type of its own takes this one in by
# add_subdirectory (tests/consumer), builds and installs. The subproject
# leaves the parent's build type, packaging, global target names and flags
# alone (no hardening, no map of the debug information's paths), and
# installs nothing that the parent did not ask for.
#   ROW=library: the defaults, the static library alone;
#   ROW=shared: BUILD_SHARED_LIBS, with the program and the install asked
#     for; other projects then use the installed shared library through its
#     CMake package and its pkg-config file, and the installed program runs;
#   ROW=parent_flags: the program, under a parent's own fortify level,
#     -fno-stack-protector and -Wsign-conversion, all errors with -Werror:
#     ours builds, and each of the parent's flags is the last of its kind.
#   ROW=exported: the static library with the install asked for, and a
#     library of the parent's, linked to ours, in the parent's own export
#     set, which CMake writes only where ours is in one.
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
  lib/pkgconfig/complex_power.pc)
set(shared_files lib/libcomplex_power.so lib/libcomplex_power.so.1 lib/libcomplex_power.so.1.0.0)
set(program_files
  bin/complex-power
  libexec/complex-power/pause
  share/applications/complex-power.desktop
  share/icons/hicolor/scalable/apps/complex-power.svg
  share/man/man1/complex-power.1.gz
  share/man/ru/man1/complex-power.1.gz)
set(parent_options -O2 -Werror -Wsign-conversion -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3
  -fno-stack-protector)
if(ROW STREQUAL "library")
  set(options "")
  set(expected ${parent_files})
elseif(ROW STREQUAL "shared")
  set(options -D BUILD_SHARED_LIBS=ON -D COMPLEX_POWER_PROGRAM=ON -D COMPLEX_POWER_INSTALL=ON)
  set(expected ${parent_files} ${library_files} ${shared_files} ${program_files})
elseif(ROW STREQUAL "parent_flags")
  list(JOIN parent_options "\\;" parent_list)
  set(options -D COMPLEX_POWER_PROGRAM=ON "-DPARENT_COMPILE_OPTIONS=${parent_list}")
  set(expected ${parent_files})
elseif(ROW STREQUAL "exported")
  set(options -D COMPLEX_POWER_INSTALL=ON -D PARENT_EXPORTS=ON)
  set(expected ${parent_files} ${library_files} lib/libcomplex_power.a lib/libparent_library.a
    lib/cmake/Parent/ParentTargets.cmake lib/cmake/Parent/ParentTargets-noconfig.cmake)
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
    -D CMAKE_INSTALL_PREFIX=${prefix} -D CMAKE_EXPORT_COMPILE_COMMANDS=ON ${options}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
run_app(${build}/app)

# Our compile and link commands: no flag of our hardening or path map, and
# of the kinds that the parent gives, its own word last.
set(our_words "^-fstack-protector-strong$" "^-fstack-clash-protection$" "^-fcf-protection"
  "^-Wformat$" "^-Werror=format-security$" "^-D_FORTIFY_SOURCE=2$" "^-fPIE$" "^-pie$"
  "^-ffile-prefix-map=" "^-Wl,-z,(relro|now)$")
set(parent_kinds "^-[DU]_FORTIFY_SOURCE" "^-f(no-)?stack-protector")
# The builder's own words, which CMake takes from the environment into
# every command (a package build's dpkg-buildflags): once each, they are
# not ours.
separate_arguments(builder_words UNIX_COMMAND "$ENV{CXXFLAGS} $ENV{LDFLAGS}")
function(check_ours command)
  separate_arguments(words UNIX_COMMAND "${command}")
  foreach(word IN LISTS builder_words)
    list(FIND words "${word}" at)
    if(at GREATER_EQUAL 0)
      list(REMOVE_AT words ${at})
    endif()
  endforeach()
  foreach(word IN LISTS words)
    foreach(ours IN LISTS our_words)
      if(word MATCHES "${ours}")
        message(FATAL_ERROR "our ${word} in the parent's build:\n${command}")
      endif()
    endforeach()
  endforeach()
endfunction()
# last_word(REGEX WORDS VARIABLE): the last of WORDS that matches.
function(last_word regex words variable)
  set(found "")
  foreach(word IN LISTS words)
    if(word MATCHES "${regex}")
      set(found ${word})
    endif()
  endforeach()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()
function(check_parent_last command)
  separate_arguments(words UNIX_COMMAND "${command}")
  foreach(kind IN LISTS parent_kinds)
    last_word("${kind}" "${parent_options}" wanted)
    last_word("${kind}" "${words}" found)
    if(NOT found STREQUAL wanted)
      message(FATAL_ERROR "the parent's ${wanted} ends as '${found}' in:\n${command}")
    endif()
  endforeach()
endfunction()
file(READ ${build}/compile_commands.json database)
string(JSON count LENGTH "${database}")
math(EXPR last_index "${count} - 1")
set(ours 0)
foreach(index RANGE 0 ${last_index})
  string(JSON file GET "${database}" ${index} file)
  string(FIND "${file}" "${SOURCE_DIR}/src/" at)
  if(at EQUAL 0)
    string(JSON command GET "${database}" ${index} command)
    check_ours("${command}")
    if(ROW STREQUAL "parent_flags")
      check_parent_last("${command}")
    endif()
    math(EXPR ours "${ours} + 1")
  endif()
endforeach()
file(GLOB link_files ${build}/complex-power/CMakeFiles/*/link.txt)
foreach(file IN LISTS link_files)
  file(READ ${file} command)
  check_ours("${command}")
endforeach()
if(ours EQUAL 0)
  message(FATAL_ERROR "no compile command of ours in ${build}/compile_commands.json")
endif()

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
if(NOT ROW STREQUAL "shared")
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
    sh -c [[
      out=$1 source=$2
      flags=$(pkg-config --cflags --libs complex_power) || exit
      eval "set -- $flags"  # pkg-config's words, its escaped spaces read as a shell does
      c++ -o "$out" "$source" "$@"]]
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
