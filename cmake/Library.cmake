# The computation, a library that any program can link: static, or shared
# with BUILD_SHARED_LIBS (its soname has the major version). Its header
# needs no more than C++11; the build itself is C++20.
add_library(complex_power src/complex_power.cpp)
add_library(ComplexPower::complex_power ALIAS complex_power)
target_include_directories(complex_power PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(complex_power PUBLIC cxx_std_11)
set_target_properties(complex_power PROPERTIES
  PUBLIC_HEADER include/complex_power.hpp
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

if(NOT COMPLEX_POWER_INSTALL)
  return()
endif()

# The installed static library holds machine code, whatever link-time
# optimisation the build asks for (CMAKE_INTERPROCEDURAL_OPTIMIZATION, or
# -flto in CXXFLAGS): an archive of LTO objects links only with the same
# compiler's plugin, and a strip without the plugin leaves nothing of it.
if(NOT BUILD_SHARED_LIBS)
  set_target_properties(complex_power PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
  target_compile_options(complex_power PRIVATE -fno-lto)
endif()

# For other CMake projects:
#   find_package(ComplexPower 1.0 CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ComplexPower::complex_power)
include(CMakePackageConfigHelpers)
set(COMPLEX_POWER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ComplexPower)
install(TARGETS complex_power EXPORT ComplexPowerTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT ComplexPowerTargets NAMESPACE ComplexPower::
  DESTINATION ${COMPLEX_POWER_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ComplexPowerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ComplexPowerConfig.cmake
  INSTALL_DESTINATION ${COMPLEX_POWER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ComplexPowerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/ComplexPowerConfig.cmake
    ${PROJECT_BINARY_DIR}/ComplexPowerConfigVersion.cmake
  DESTINATION ${COMPLEX_POWER_CMAKE_DIR} COMPONENT development)

# ... and for any other build system. The pkg-config file names the prefix
# of its install, as Debian's own .pc files do (prefix=/usr in the package,
# where pkg-config knows the system's folders for what they are); the other
# folders are named from it where they lie in it, so that
# `pkg-config --define-prefix` finds a moved install from the file's own
# folder. The static library's users link its libm themselves. Spaces in
# a folder are escaped as pkg-config reads them.
foreach(dir INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    string(REPLACE " " [[\ ]] COMPLEX_POWER_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(COMPLEX_POWER_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(BUILD_SHARED_LIBS)
  set(COMPLEX_POWER_PC_LIBS "-L\${libdir} -lcomplex_power")
  set(COMPLEX_POWER_PC_LIBS_PRIVATE " -lm")
else()
  set(COMPLEX_POWER_PC_LIBS "-L\${libdir} -lcomplex_power -lm")
  set(COMPLEX_POWER_PC_LIBS_PRIVATE "")
endif()
complex_power_install_for_prefix(${PROJECT_SOURCE_DIR}/packaging/complex_power.pc.in complex_power.pc
  ${CMAKE_INSTALL_LIBDIR}/pkgconfig development PKG_CONFIG)
