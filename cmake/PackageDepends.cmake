# The program's package is never left without the dependencies that
# dpkg-shlibdeps computes: cpack runs this after it packs
# (CPACK_POST_BUILD_SCRIPTS) and, where the written package's Depends does
# not name the C and C++ libraries (a dpkg-shlibdeps that is there but did
# not run), removes the package and stops.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "^complex-power_.*\\.deb$")
    continue()
  endif()
  execute_process(COMMAND dpkg-deb -f "${package}" Depends
    OUTPUT_VARIABLE depends ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT depends MATCHES "(^|, )libc6( |,|$)"
      OR NOT depends MATCHES "(^|, )libstdc\\+\\+6( |,|$)")
    file(REMOVE "${package}")
    string(STRIP "${depends}${error}" said)
    message(FATAL_ERROR "${name}: its Depends names no C and C++ library ('${said}'): "
      "dpkg-shlibdeps (Debian package dpkg-dev) did not compute them. The package is removed.")
  endif()
endforeach()
