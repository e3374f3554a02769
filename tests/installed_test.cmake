# Installs the build into a fresh prefix and runs the end-to-end table on
# the installed launcher.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
foreach(file bin/complex-power libexec/complex-power/complex-power libexec/complex-power/pause)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${E2E} -- ${PREFIX}/bin/complex-power RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program fails the end-to-end table")
endif()
