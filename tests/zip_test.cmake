# Makes the zip of the Windows build and checks that it holds the .exe, the
# guide and the licence in the folder complex-power-VERSION-win32, and no
# development files; the two texts as
# Notepad reads them, UTF-8 with a byte-order mark and CR LF line ends.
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
# All in one folder of the zip's own name.
set(top complex-power-${VERSION}-win32)
if(NOT entries STREQUAL "${top}/LICENSE.txt;${top}/README.txt;${top}/bin/complex-power.exe")
  message(FATAL_ERROR "the zip holds: ${entries}")
endif()

set(unpacked ${OUT}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
  COMMAND_ERROR_IS_FATAL ANY)
# Byte by byte, " ef bb bf ...": a text read of a file drops its CRs.
foreach(name README.txt LICENSE.txt)
  file(READ ${unpacked}/${top}/${name} bytes HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
  if(NOT bytes MATCHES "^ ef bb bf")
    message(FATAL_ERROR "${name} starts without the byte-order mark")
  endif()
  string(REPLACE " 0d 0a" "" bytes "${bytes}")
  if(bytes MATCHES " 0[ad]")
    message(FATAL_ERROR "${name} has a CR or an LF outside a CR LF")
  endif()
endforeach()
