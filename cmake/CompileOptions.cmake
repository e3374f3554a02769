# What every target of ours is compiled and linked with; directory options,
# so that neither a parent project nor the exported library gets any of it.

# What the builder asked for before we add anything: the toolchain's and
# the directory's options (a toolchain file's or a parent's
# add_compile_options, add_compile_definitions, add_link_options) and the
# flags of the cache, for every configuration of this build.
get_directory_property(builder_compile_flags COMPILE_OPTIONS)
get_directory_property(builder_definitions COMPILE_DEFINITIONS)
get_directory_property(builder_link_flags LINK_OPTIONS)
list(TRANSFORM builder_definitions PREPEND -D)
list(JOIN builder_compile_flags " " builder_compile_flags)
list(JOIN builder_definitions " " builder_definitions)
list(JOIN builder_link_flags " " builder_link_flags)
string(APPEND builder_compile_flags
  " ${builder_definitions} ${CMAKE_CXX_COMPILER_ARG1} ${CMAKE_CXX_FLAGS}")
string(APPEND builder_link_flags " ${CMAKE_EXE_LINKER_FLAGS}")
foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES CMAKE_BUILD_TYPE)
  string(TOUPPER "${config}" config)
  string(APPEND builder_compile_flags " ${CMAKE_CXX_FLAGS_${config}}")
  string(APPEND builder_link_flags " ${CMAKE_EXE_LINKER_FLAGS_${config}}")
endforeach()

# CMake takes CXXFLAGS into CMAKE_CXX_FLAGS but leaves CPPFLAGS out, where
# dpkg-buildflags puts -D_FORTIFY_SOURCE and -Wdate-time: built on our own,
# they come after CMAKE_CXX_FLAGS, as debhelper merges them, and once only
# where CMAKE_CXX_FLAGS holds them already (debhelper's own build). Read at
# the first configure, as CXXFLAGS is.
if(PROJECT_IS_TOP_LEVEL)
  set(COMPLEX_POWER_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
    "C preprocessor flags, after CMAKE_CXX_FLAGS (CPPFLAGS at the first configure)")
  string(STRIP "${COMPLEX_POWER_CPPFLAGS}" cppflags)
  string(FIND " ${CMAKE_CXX_FLAGS} " " ${cppflags} " merged_already)
  if(NOT cppflags STREQUAL "" AND merged_already EQUAL -1)
    add_compile_options("SHELL:${cppflags}")
    string(APPEND builder_compile_flags " ${cppflags}")
  endif()
endif()
string(APPEND builder_link_flags " ${builder_compile_flags}")  # the driver links with them too

# C++20, or a later standard that the builder or a parent asks for
# (-D CMAKE_CXX_STANDARD=23); an earlier one is raised, and a note says so.
if(NOT CMAKE_CXX_STANDARD OR CMAKE_CXX_STANDARD EQUAL 20)
  set(CMAKE_CXX_STANDARD 20)
elseif(CMAKE_CXX_STANDARD EQUAL 98 OR CMAKE_CXX_STANDARD LESS 20)
  message(STATUS "complex-power needs C++20: its targets are built as C++20, not C++${CMAKE_CXX_STANDARD}")
  set(CMAKE_CXX_STANDARD 20)
endif()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Signed zeros, infinities and NaN are part of the output: no -ffast-math.
# GCC and clang also fuse a*b + c into one rounding by default wherever the
# processor has FMA (any arm64, x86 with -mfma); every quantity is rounded
# to a double on its own, so no contraction either.
add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off)

# On 32-bit x86 the default floating point is the x87 unit, whose registers
# hold 64-bit mantissas: a quantity kept in a register is not rounded to a
# double, so 2^1024 would not overflow. SSE2 arithmetic rounds every result
# to a double, the same bits as a 64-bit build.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# Paths in the build's output (debug information, and from it the build ID
# that a stripped program keeps) are seen from the source folder and from
# the build folder, so that a build in other folders gives the same bytes.
# GCC takes the last map that fits, so the folder that holds the other
# comes first. Only for this project on its own, whose packages these are:
# taken in, the parent's debugger finds our sources where they are.
if(PROJECT_IS_TOP_LEVEL)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${CMAKE_BINARY_DIR} build_in_source)
  if(build_in_source)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  else()
    add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=. -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  endif()
endif()

if(COMPLEX_POWER_SANITIZE OR COMPLEX_POWER_FUZZ)
  # Every in-tree target, the library and the dialogue too, so that the
  # tests exercise them.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(COMPLEX_POWER_HARDENING AND NOT WIN32)
  # As Debian 13 builds its own programs (dpkg-buildflags with
  # hardening=+all): stack protector and stack-clash protection, fortified
  # calls (which need the optimizer), control-flow protection where the
  # target has it, position-independent code, and relocations read-only and
  # bound at start. Each only where the builder's flags say nothing of it,
  # since ours would come after theirs and win. Not under the sanitizers,
  # which do their own checking. None of this changes a bit of the
  # arithmetic.
  include(CheckCXXCompilerFlag)
  include(CheckCXXSourceCompiles)
  if(NOT builder_compile_flags MATCHES "-f(no-)?stack-protector")
    add_compile_options(-fstack-protector-strong)
  endif()
  if(NOT builder_compile_flags MATCHES "-f(no-)?stack-clash-protection")
    check_cxx_compiler_flag(-fstack-clash-protection COMPLEX_POWER_HAS_STACK_CLASH_PROTECTION)
    if(COMPLEX_POWER_HAS_STACK_CLASH_PROTECTION)
      add_compile_options(-fstack-clash-protection)
    endif()
  endif()
  if(NOT builder_compile_flags MATCHES "-W(no-)?format")
    add_compile_options(-Wformat -Werror=format-security)
  endif()
  if(NOT builder_compile_flags MATCHES "_FORTIFY_SOURCE")
    # Nor where the compiler fortifies optimized code by itself (Ubuntu's).
    set(CMAKE_REQUIRED_FLAGS -O2)
    check_cxx_source_compiles([[
      #ifdef _FORTIFY_SOURCE
      #error fortified already
      #endif
      int main() { return 0; }]] COMPLEX_POWER_COMPILER_LEAVES_FORTIFY)
    unset(CMAKE_REQUIRED_FLAGS)
    if(COMPLEX_POWER_COMPILER_LEAVES_FORTIFY)
      add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
    endif()
  endif()
  if(NOT builder_compile_flags MATCHES "-f(no-)?cf-protection")
    check_cxx_compiler_flag(-fcf-protection COMPLEX_POWER_HAS_CF_PROTECTION)
    if(COMPLEX_POWER_HAS_CF_PROTECTION)
      add_compile_options(-fcf-protection)
    endif()
  endif()
  if(NOT DEFINED CMAKE_POSITION_INDEPENDENT_CODE
      AND NOT builder_compile_flags MATCHES "-f(no-)?(pie|PIE|pic|PIC)( |$)"
      AND NOT builder_link_flags MATCHES "(^| )-(no-)?pie( |$)")
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
  if(NOT builder_link_flags MATCHES "relro")
    add_link_options(LINKER:-z,relro)
  endif()
  if(NOT builder_link_flags MATCHES "-z(,| -Wl,| -Xlinker )?(now|lazy)|BIND_NOW")
    add_link_options(LINKER:-z,now)
  endif()
endif()
