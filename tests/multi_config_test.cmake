# A build with a multi-configuration generator (Ninja Multi-Config): the
# program of each configuration runs its own pause helper from the build
# tree, so that nothing is said on standard error.
#   cmake -D SOURCE_DIR=... -D SCRATCH=... -P multi_config_test.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}/build -G "Ninja Multi-Config"
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(WRITE ${SCRATCH}/input "3 4 2\n")
foreach(config Debug Release)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH}/build --config ${config}
      --target complex_power_calculator complex_power_pause
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  # Wherever the generator put it.
  file(GLOB_RECURSE program ${SCRATCH}/build/*/${config}/complex-power ${SCRATCH}/build/${config}/*/complex-power)
  if(NOT program)
    message(FATAL_ERROR "no ${config} program in ${SCRATCH}/build")
  endif()
  execute_process(COMMAND ${program} INPUT_FILE ${SCRATCH}/input
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${program}: status ${status}, '${errors}'")
  endif()
endforeach()
