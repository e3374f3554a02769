# The Windows packages: `cpack -G ZIP` makes complex-power-VERSION-win32.zip,
# its files in the folder complex-power-VERSION-win32/, and `cpack -G NSIS` (Debian package nsis) the installer
# complex-power-VERSION-win32-setup.exe, from packaging/complex-power.nsi.in.
# Both hold the program, a guide for Windows users (README.txt) and the
# licence (LICENSE.txt).
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_ARCHIVE_RUNTIME_FILE_NAME complex-power-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME complex-power-${PROJECT_VERSION}-win32)

# Notepad, and makensis, take a text for UTF-8 by its byte-order mark; LF
# alone ends no line in older Notepads. The sources in the tree have
# neither.
string(ASCII 239 187 191 utf8_bom)

# install_windows_text(SOURCE NAME): SOURCE, with its @VARIABLES@, as the
# text file NAME at the top of the package.
function(install_windows_text source name)
  file(READ ${source} text)
  set(output ${PROJECT_BINARY_DIR}/windows-text/${name})
  file(CONFIGURE OUTPUT ${output} CONTENT "${utf8_bom}${text}" @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${output} DESTINATION . COMPONENT runtime)
endfunction()
install_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows-guide.txt README.txt)
install_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)

# The installer's script: CPack fills in its own values and takes the
# template from its module path before its own.
set(nsis_script ${PROJECT_SOURCE_DIR}/packaging/complex-power.nsi.in)
file(READ ${nsis_script} text)
file(WRITE ${PROJECT_BINARY_DIR}/nsis/NSIS.template.in "${utf8_bom}${text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${nsis_script})
set(CPACK_MODULE_PATH ${PROJECT_BINARY_DIR}/nsis)
# (CPack hands the script only CPACK_ variables.)
set(CPACK_COMPLEX_POWER_COPYRIGHT ${COMPLEX_POWER_COPYRIGHT})
if(COMPLEX_POWER_ICON)
  set(CPACK_NSIS_MUI_ICON ${COMPLEX_POWER_ICON})
  set(CPACK_NSIS_MUI_UNIICON ${COMPLEX_POWER_ICON})
endif()
# The installer is one piece, the program's files alone, with no page of
# components to untick; its name tells it from the zip when Explorer hides
# the extensions.
# The zip's files lie in a folder of its own name, complex-power-VERSION-win32,
# so that an unzip into any folder leaves them together.
file(APPEND ${CPACK_PROJECT_CONFIG_FILE}
"if(CPACK_GENERATOR STREQUAL \"ZIP\")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
if(CPACK_GENERATOR STREQUAL \"NSIS\")
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-setup)
  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};complex-power;runtime;/\")
endif()
")
