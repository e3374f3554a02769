# The library's exported targets carry no flag of the build's own variant
# (sanitizers, profiling), so that other projects link it as it is.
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
