# The build keeps its own flags to itself and leaves the builder's alone:
# - the library's exported targets carry no flag of the build's own
#   variant (sanitizers, profiling), so that other projects link it as it is;
# - with PACKAGER_BUILD, builds configured there (each row a folder) with
#   a packager's hardening flags, each of them different from the build's
#   own, in CXXFLAGS, CPPFLAGS, LDFLAGS or a toolchain file's options: of
#   each kind given, every compile and link command has the packager's
#   words and no other (CPPFLAGS after CXXFLAGS, as debhelper merges them, and not
#   again where CXXFLAGS holds them already); and a standard asked for by
#   -D CMAKE_CXX_STANDARD is the one that every compile command names.
cmake_policy(VERSION 3.21)  # a row's name is no variable's
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  --component development COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(GLOB_RECURSE exported ${PREFIX}/*Targets*.cmake ${PREFIX}/*.pc)
if(NOT exported)
  message(FATAL_ERROR "no exported targets installed")
endif()
foreach(file IN LISTS exported)
  file(READ ${file} text)
  if(text MATCHES "-fsanitize|-pg")
    message(FATAL_ERROR "${file} carries a build variant's flag: ${CMAKE_MATCH_0}")
  endif()
endforeach()

if(NOT PACKAGER_BUILD)
  return()
endif()
# The kinds of flag to look for.
set(compile_kinds
  "^-[DU]_FORTIFY_SOURCE"
  "^-f(no-)?stack-protector"
  "^-f(no-)?stack-clash-protection$"
  "^-f(no-)?cf-protection"
  "^-f(no-)?(pie|PIE|pic|PIC)$"
  "^-Wdate-time$")
set(link_kinds
  "^-Wl,-z,(no)?relro$"
  "^-Wl,-z,(now|lazy)$"
  "^-(no-)?pie$")
# words_of(REGEX TEXT VARIABLE): the words of TEXT that match, in order.
function(words_of regex text variable)
  separate_arguments(words UNIX_COMMAND "${text}")
  list(FILTER words INCLUDE REGEX "${regex}")
  set(${variable} "${words}" PARENT_SCOPE)
endfunction()
# check_words(KINDS FLAGS COMMAND): of each kind that FLAGS have, COMMAND
# has FLAGS' words and no other.
function(check_words kinds flags command)
  foreach(kind IN LISTS ${kinds})
    words_of("${kind}" "${flags}" wanted)
    words_of("${kind}" "${command}" found)
    if(wanted AND NOT found STREQUAL wanted)
      message(FATAL_ERROR "the packager's '${wanted}' are '${found}' in:\n${command}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${PACKAGER_BUILD})
foreach(row packager cppflags debhelper toolchain)
  set(cxxflags "-O2")
  set(cppflags "")
  set(ldflags "")
  set(toolchain_compile "")
  set(toolchain_link "")
  set(options "")
  set(standard 20)
  if(row STREQUAL "packager")
    set(cxxflags "-O2 -D_FORTIFY_SOURCE=3 -fstack-protector-all -fno-stack-clash-protection -fcf-protection=none -fno-pie")
    set(ldflags "-Wl,-z,norelro -Wl,-z,lazy -no-pie")
  elseif(row STREQUAL "cppflags")
    # dpkg-buildflags' place for them, and a later standard.
    set(cppflags "-Wdate-time -D_FORTIFY_SOURCE=3")
    set(options -D CMAKE_CXX_STANDARD=23)
    set(standard 23)
  elseif(row STREQUAL "debhelper")
    set(cxxflags "-O2 -Wdate-time -D_FORTIFY_SOURCE=2")
    set(cppflags "-Wdate-time -D_FORTIFY_SOURCE=2")
  elseif(row STREQUAL "toolchain")
    set(toolchain_compile "-U_FORTIFY_SOURCE -fno-stack-protector")
    set(toolchain_link "-Wl,-z,lazy")
    file(WRITE ${PACKAGER_BUILD}/toolchain.cmake
      "add_compile_options(${toolchain_compile})\nadd_link_options(${toolchain_link})\n")
    set(options -D CMAKE_TOOLCHAIN_FILE=${PACKAGER_BUILD}/toolchain.cmake)
  endif()
  # As the commands have them: CMAKE_CXX_FLAGS, the directory's options,
  # then CPPFLAGS.
  set(wanted_compile "${cxxflags} ${toolchain_compile}")
  string(FIND " ${cxxflags} " " ${cppflags} " merged)
  if(merged EQUAL -1)
    string(APPEND wanted_compile " ${cppflags}")
  endif()
  set(wanted_link "${cxxflags} ${ldflags} ${toolchain_link}")

  set(build ${PACKAGER_BUILD}/${row})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${cxxflags}" "CPPFLAGS=${cppflags}" "LDFLAGS=${ldflags}"
      ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G "Unix Makefiles"
        -D CMAKE_BUILD_TYPE=RelWithDebInfo ${options}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  file(READ ${build}/compile_commands.json database)
  string(JSON count LENGTH "${database}")
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last})
    string(JSON command GET "${database}" ${index} command)
    check_words(compile_kinds "${wanted_compile}" "${command}")
    words_of("^-std=" "${command}" std)
    if(NOT std MATCHES "^-std=c\\+\\+${standard}$" AND NOT (standard EQUAL 23 AND std STREQUAL "-std=c++2b"))
      message(FATAL_ERROR "not C++${standard} but '${std}' in:\n${command}")
    endif()
  endforeach()
  # The programs' link commands (a static library's is ar's).
  file(GLOB link_files ${build}/CMakeFiles/*/link.txt)
  set(programs 0)
  foreach(file IN LISTS link_files)
    file(READ ${file} command)
    if(command MATCHES " -o ")
      check_words(link_kinds "${wanted_link}" "${command}")
      math(EXPR programs "${programs} + 1")
    endif()
  endforeach()
  if(programs EQUAL 0)
    message(FATAL_ERROR "no program's link command in ${build}")
  endif()
endforeach()
