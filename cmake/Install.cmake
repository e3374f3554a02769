# What `cmake --install` lays out besides the programs, and the packages
# that cpack makes of it.
include(CMakePackageConfigHelpers)

# The library for other CMake projects:
#   find_package(ComplexPower CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ComplexPower::complex_power)
set(COMPLEX_POWER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ComplexPower)
install(TARGETS complex_power EXPORT ComplexPowerTargets COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ComplexPowerTargets NAMESPACE ComplexPower::
  DESTINATION ${COMPLEX_POWER_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/ComplexPowerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ComplexPowerConfig.cmake
  INSTALL_DESTINATION ${COMPLEX_POWER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ComplexPowerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/ComplexPowerConfig.cmake
    ${PROJECT_BINARY_DIR}/ComplexPowerConfigVersion.cmake
  DESTINATION ${COMPLEX_POWER_CMAKE_DIR} COMPONENT development)

if(WIN32)
  install(FILES README.md DESTINATION . COMPONENT runtime)
else()
  install(FILES doc/complex-power.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()

# cpack -G DEB: the package "complex-power" with the programs and the man
# page; cpack -G ZIP on the Windows build: the .exe and the README.
set(CPACK_PACKAGE_NAME complex-power)
set(CPACK_PACKAGE_VENDOR "complex-power developers")
set(CPACK_PACKAGE_CONTACT "complex-power developers <dev@complex-power.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console calculator for integer powers of complex numbers")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Raises x + iy to a signed integer power n through the polar \
form and De Moivre's formula, and prints the real and imaginary parts of the result. It talks \
Russian in code page 866, converted for the terminal's character set.")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME complex-power)
set(CPACK_DEBIAN_RUNTIME_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_ARCHIVE_RUNTIME_FILE_NAME complex-power-${PROJECT_VERSION}-win32)
include(CPack)
