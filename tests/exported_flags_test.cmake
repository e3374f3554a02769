# The build keeps its own flags to itself and leaves the builder's alone:
# - the library's exported targets carry no flag of the build's own
#   variant (sanitizers, profiling), so that other projects link it as it is;
# - with PACKAGER_BUILD, a build configured there with a packager's
#   hardening flags (CXXFLAGS, LDFLAGS), each of them different from the
#   build's own, has each as the last word of its kind in every compile and
#   link command: the build adds nothing after them.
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
# The packager's flags, and the kinds of flag to look for: each kind a row.
set(cxxflags "-O2 -D_FORTIFY_SOURCE=3 -fstack-protector-all -fcf-protection=none -fno-pie")
set(compile_kinds
  "^-[DU]_FORTIFY_SOURCE"
  "^-f(no-)?stack-protector"
  "^-f(no-)?cf-protection"
  "^-f(no-)?(pie|PIE|pic|PIC)$")
set(ldflags "-Wl,-z,norelro -Wl,-z,lazy -no-pie")
set(link_kinds
  "^-Wl,-z,(no)?relro$"
  "^-Wl,-z,(now|lazy)$"
  "^-(no-)?pie$")
# last_word(REGEX TEXT VARIABLE): the last word of TEXT that matches.
function(last_word regex text variable)
  separate_arguments(words UNIX_COMMAND "${text}")
  set(found "")
  foreach(word IN LISTS words)
    if(word MATCHES "${regex}")
      set(found ${word})
    endif()
  endforeach()
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()
# check_last(KINDS FLAGS COMMAND): of each kind, COMMAND ends with FLAGS' word.
function(check_last kinds flags command)
  foreach(kind IN LISTS ${kinds})
    last_word("${kind}" "${flags}" wanted)
    last_word("${kind}" "${command}" found)
    if(NOT found STREQUAL wanted)
      message(FATAL_ERROR "the packager's ${wanted} ends as '${found}' in:\n${command}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${PACKAGER_BUILD})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=${cxxflags}" "LDFLAGS=${ldflags}"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${PACKAGER_BUILD} -G "Unix Makefiles"
      -D CMAKE_BUILD_TYPE=RelWithDebInfo
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(READ ${PACKAGER_BUILD}/compile_commands.json database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last})
  string(JSON command GET "${database}" ${index} command)
  check_last(compile_kinds "${cxxflags}" "${command}")
endforeach()
# The programs' link commands (a static library's is ar's).
file(GLOB link_files ${PACKAGER_BUILD}/CMakeFiles/*/link.txt)
set(programs 0)
foreach(file IN LISTS link_files)
  file(READ ${file} command)
  if(command MATCHES " -o ")
    check_last(link_kinds "${ldflags}" "${command}")
    math(EXPR programs "${programs} + 1")
  endif()
endforeach()
if(programs EQUAL 0)
  message(FATAL_ERROR "no program's link command in ${PACKAGER_BUILD}")
endif()
