# Installs the build into a fresh prefix, runs the end-to-end table on the
# installed program, and builds and runs a project that uses the installed
# library package.
file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
foreach(file
    bin/complex-power
    libexec/complex-power/pause
    share/man/man1/complex-power.1
    include/complex_power.hpp
    lib/libcomplex_power.a
    lib/cmake/ComplexPower/ComplexPowerConfig.cmake)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${E2E} -- ${PREFIX}/bin/complex-power RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program fails the end-to-end table")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD} -D CMAKE_PREFIX_PATH=${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${CONSUMER_BUILD}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CONSUMER_BUILD}/app OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "-7 24\n")
  message(FATAL_ERROR "the consumer printed '${printed}', not '-7 24'")
endif()
