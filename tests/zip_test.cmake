# Makes the zip of the Windows build and checks that it holds the .exe, the
# README and the licence, and no development files.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND cpack -G ZIP --config ${WINDOWS_BUILD}/CPackConfig.cmake -B ${OUT}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(GLOB zip ${OUT}/*.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")
list(SORT entries)
if(NOT entries STREQUAL "LICENSE;README.md;bin/complex-power.exe")
  message(FATAL_ERROR "the zip holds: ${entries}")
endif()
