# Finds GNU MPC with the MPFR and GMP it builds on (Debian package
# libmpc-dev), for the accuracy measurement. Defines MPC::MPC.
find_path(MPC_INCLUDE_DIR mpc.h)
find_library(MPC_LIBRARY mpc)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MPC
  REQUIRED_VARS MPC_LIBRARY MPFR_LIBRARY GMP_LIBRARY MPC_INCLUDE_DIR)

if(MPC_FOUND AND NOT TARGET MPC::MPC)
  add_library(MPC::MPC INTERFACE IMPORTED)
  target_include_directories(MPC::MPC INTERFACE ${MPC_INCLUDE_DIR})
  target_link_libraries(MPC::MPC INTERFACE ${MPC_LIBRARY} ${MPFR_LIBRARY} ${GMP_LIBRARY})
endif()
