# The calculator (complex-power), on Linux with its pause helper (pause) and
# the console layer they share; on Windows with its version and icon.

# Reading the numbers and the conversation, with the screen it writes to
# and the check of standard output, apart from main for the tests and
# tools, which see the program's own headers through it.
if(WIN32)
  set(system_error_source src/system_error_windows.cpp)
  set(system_headers ${PROJECT_SOURCE_DIR}/src/windows)
else()
  set(system_error_source src/system_error_posix.cpp)
  set(system_headers ${PROJECT_SOURCE_DIR}/src/posix)
endif()
add_library(complex_power_dialogue STATIC src/byte_source.cpp src/number_reader.cpp
  src/screen.cpp src/output_check.cpp src/dialogue.cpp ${system_error_source})
target_include_directories(complex_power_dialogue PUBLIC ${PROJECT_SOURCE_DIR}/src)
# The system's names for what is the same on both (unlocked_stdio.hpp).
target_include_directories(complex_power_dialogue PRIVATE ${system_headers})
target_link_libraries(complex_power_dialogue PUBLIC complex_power)

# The build tree lays the programs out as the install does, in a folder of
# each configuration's own where the generator makes several.
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(multi_config)
  set(output_dir ${PROJECT_BINARY_DIR}/$<CONFIG>)
else()
  set(output_dir ${PROJECT_BINARY_DIR})
endif()

if(WIN32)
  # The real console program: the command interpreter has "pause" itself.
  add_executable(complex_power_calculator src/main.cpp src/platform_windows.cpp)
  set(platform_header platform_windows.hpp)
  set_target_properties(complex_power_calculator PROPERTIES
    OUTPUT_NAME complex-power
    RUNTIME_OUTPUT_DIRECTORY ${output_dir}/${CMAKE_INSTALL_BINDIR})
  # Only the system's DLLs: the C++ and GCC run times are linked in. No
  # link time in the header, so that one source gives one file.
  target_link_options(complex_power_calculator PRIVATE -static LINKER:--no-insert-timestamp)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)
else()
  # The program in bin, its pause helper in a libexec folder of its own. The
  # program finds the helper by the path from bin to that folder, as the
  # install lays them out (so a moved install works), and nowhere else, so
  # that it never runs the helper of another install. The helper's folder
  # as CMAKE_INSTALL_LIBEXECDIR names it (relative to the prefix, or
  # absolute), and in full.
  set(COMPLEX_POWER_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/complex-power)
  set(COMPLEX_POWER_FULL_HELPER_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/complex-power)
  file(RELATIVE_PATH COMPLEX_POWER_HELPER_FROM_BIN
    ${CMAKE_INSTALL_FULL_BINDIR} ${COMPLEX_POWER_FULL_HELPER_DIR})

  # The build tree has the same layout where it can, so both run from it.
  cmake_path(ABSOLUTE_PATH COMPLEX_POWER_HELPER_FROM_BIN
    BASE_DIRECTORY ${output_dir}/bin NORMALIZE OUTPUT_VARIABLE build_helper_dir)
  cmake_path(IS_PREFIX output_dir ${build_helper_dir} NORMALIZE helper_in_build_tree)
  if(NOT helper_in_build_tree)
    message(STATUS "The helper lies outside the build tree, seen from its bin: run the pause once installed")
    set(build_helper_dir ${output_dir}/libexec/complex-power)
  endif()

  # What the program and its helper share: the character set of a
  # terminal, the pipe that ends the helper with the program, and the
  # one-key mode of the pause.
  add_library(complex_power_posix_support STATIC src/terminal_charset.cpp src/lifeline.cpp
    src/terminal_mode.cpp)
  add_executable(complex_power_calculator src/main.cpp src/platform_posix.cpp
    src/run_pause_posix.cpp src/pause_helper_path.cpp)
  set(platform_header platform_posix.hpp)
  # The helper pauses only for a calculator of its own release.
  target_compile_definitions(complex_power_calculator PRIVATE
    COMPLEX_POWER_HELPER_FROM_BIN="${COMPLEX_POWER_HELPER_FROM_BIN}"
    COMPLEX_POWER_RELEASE="${PROJECT_VERSION}")
  add_executable(complex_power_pause src/pause_helper.cpp)
  target_compile_definitions(complex_power_pause PRIVATE COMPLEX_POWER_RELEASE="${PROJECT_VERSION}")
  target_include_directories(complex_power_pause PRIVATE ${PROJECT_SOURCE_DIR}/src)
  # The helper starts at every pause: plain C library calls, no exceptions,
  # and so no C++ run time to load.
  target_compile_options(complex_power_pause PRIVATE -fno-exceptions)
  target_link_libraries(complex_power_calculator PRIVATE complex_power_posix_support)
  target_link_libraries(complex_power_pause PRIVATE complex_power_posix_support)
  set_target_properties(complex_power_calculator PROPERTIES
    OUTPUT_NAME complex-power
    RUNTIME_OUTPUT_DIRECTORY ${output_dir}/bin)
  set_target_properties(complex_power_pause PROPERTIES
    OUTPUT_NAME pause
    RUNTIME_OUTPUT_DIRECTORY ${build_helper_dir})
  if(BUILD_SHARED_LIBS)
    # The installed program finds the shared library from its own folder,
    # in a moved install too.
    file(RELATIVE_PATH lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(complex_power_calculator PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
  endif()
endif()
target_link_libraries(complex_power_calculator PRIVATE complex_power_dialogue)
# The system's own declarations of the console (platform.hpp).
target_compile_definitions(complex_power_calculator PRIVATE
  COMPLEX_POWER_PLATFORM_HEADER="${platform_header}")

# Profiling only on request: a profiled run replaces any gmon.out in the
# folder it runs in. Only the calculator is linked with the profiling run
# time, so no other program writes a profile, and the exported library
# carries no flag of it.
if(COMPLEX_POWER_PROFILING)
  foreach(target complex_power complex_power_dialogue complex_power_calculator)
    target_compile_options(${target} PRIVATE -pg)
  endforeach()
  target_link_options(complex_power_calculator PRIVATE -pg)
endif()

if(COMPLEX_POWER_INSTALL)
  install(TARGETS complex_power_calculator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  if(NOT WIN32)
    install(TARGETS complex_power_pause RUNTIME DESTINATION ${COMPLEX_POWER_HELPER_DIR} COMPONENT runtime)
  endif()
endif()
