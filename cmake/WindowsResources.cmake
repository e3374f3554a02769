# The Windows program's version resource and icon, compiled with the
# toolchain's windres. The icon is made with rsvg-convert and icotool
# (Debian packages librsvg2-bin and icoutils): its 48 and 256 pixel frames
# from packaging/complex-power.svg, the 256 one stored as PNG, and the 16
# and 32 pixel ones from drawings of their own on the pixel grid, which the
# big drawing would blur at those sizes. Without the tools the program, and
# its installer, get no icon. Sets COMPLEX_POWER_ICON to the .ico made, or
# to nothing.
enable_language(RC)

find_program(RSVG_CONVERT rsvg-convert)
find_program(ICOTOOL icotool)
set(COMPLEX_POWER_ICON "")
set(COMPLEX_POWER_ICON_RESOURCE "")
if(RSVG_CONVERT AND ICOTOOL)
  set(COMPLEX_POWER_ICON ${PROJECT_BINARY_DIR}/complex-power.ico)
  set(pngs "")
  foreach(size 16 32 48 256)
    set(svg ${PROJECT_SOURCE_DIR}/packaging/complex-power.svg)
    if(size LESS_EQUAL 32)
      set(svg ${PROJECT_SOURCE_DIR}/packaging/complex-power-${size}.svg)
    endif()
    set(png ${PROJECT_BINARY_DIR}/icon/complex-power-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icon
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  list(POP_BACK pngs png_256)
  add_custom_command(OUTPUT ${COMPLEX_POWER_ICON}
    COMMAND ${ICOTOOL} --create --output ${COMPLEX_POWER_ICON} ${pngs} --raw=${png_256}
    DEPENDS ${pngs} ${png_256} VERBATIM)
  set(COMPLEX_POWER_ICON_RESOURCE "1 ICON \"complex-power.ico\"")
else()
  message(STATUS "No rsvg-convert or icotool (Debian packages librsvg2-bin, icoutils): "
    "the Windows program and its installer get no icon")
endif()

# The copyright line of the licence, for LegalCopyright here and in the
# installer.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE COMPLEX_POWER_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(APPEND COMPLEX_POWER_COPYRIGHT ", MIT License")
configure_file(${PROJECT_SOURCE_DIR}/packaging/complex-power.rc.in
  ${PROJECT_BINARY_DIR}/complex-power.rc @ONLY)
target_sources(complex_power_calculator PRIVATE ${PROJECT_BINARY_DIR}/complex-power.rc)
if(COMPLEX_POWER_ICON)
  set_source_files_properties(${PROJECT_BINARY_DIR}/complex-power.rc PROPERTIES
    OBJECT_DEPENDS ${COMPLEX_POWER_ICON})
endif()
