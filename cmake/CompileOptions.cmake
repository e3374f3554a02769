# What every target of ours is compiled and linked with; directory options,
# so that neither a parent project nor the exported library gets any of it.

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
# comes first.
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${CMAKE_BINARY_DIR} build_in_source)
if(build_in_source)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
else()
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=. -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()

if(COMPLEX_POWER_SANITIZE OR COMPLEX_POWER_FUZZ)
  # Every in-tree target, the library and the dialogue too, so that the
  # tests exercise them.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(COMPLEX_POWER_HARDENING AND NOT WIN32)
  # As Debian builds its own programs (dpkg-buildflags with hardening=+all):
  # stack protector, fortified calls (which need the optimizer), control-flow
  # protection where the target has it, position-independent code, and
  # relocations read-only and bound at start. Each only where the builder's
  # flags (CXXFLAGS and LDFLAGS, for any configuration of this build) say
  # nothing of it, since ours would come after theirs and win. Not under the
  # sanitizers, which do their own checking. None of this changes a bit of
  # the arithmetic.
  set(builder_compile_flags "${CMAKE_CXX_FLAGS}")
  set(builder_link_flags "${CMAKE_EXE_LINKER_FLAGS}")
  foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES CMAKE_BUILD_TYPE)
    string(TOUPPER "${config}" config)
    string(APPEND builder_compile_flags " ${CMAKE_CXX_FLAGS_${config}}")
    string(APPEND builder_link_flags " ${CMAKE_EXE_LINKER_FLAGS_${config}}")
  endforeach()

  include(CheckCXXCompilerFlag)
  include(CheckCXXSourceCompiles)
  if(NOT builder_compile_flags MATCHES "-f(no-)?stack-protector")
    add_compile_options(-fstack-protector-strong)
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
