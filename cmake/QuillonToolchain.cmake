# Whether this toolchain can build the 32-bit deliverables: a C++ program
# compiled and linked with -m32 (the multilib compiler, a 32-bit C library and
# a 32-bit libstdc++.a for the self-contained run-time).
include(CheckCXXSourceCompiles)

function(quillon_check_build_32)
  if(DEFINED QUILLON_TOOLCHAIN_BUILDS_32)
    return()
  endif()
  set(CMAKE_REQUIRED_FLAGS -m32)
  set(CMAKE_REQUIRED_LINK_OPTIONS -m32 -static-libstdc++ -static-libgcc)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
    #include <memory>
    int main() { return *std::make_unique<int>(0); }
  ]] QUILLON_TOOLCHAIN_BUILDS_32)
endfunction()

# quillon_default_build_32(VARIABLE IS_TOP_LEVEL): the default of
# QUILLON_BUILD_32, on for a top-level build whose toolchain can build -m32.
function(quillon_default_build_32 variable isTopLevel)
  set(${variable} OFF PARENT_SCOPE)
  if(isTopLevel)
    quillon_check_build_32()
    set(${variable} ${QUILLON_TOOLCHAIN_BUILDS_32} PARENT_SCOPE)
  endif()
endfunction()

function(quillon_require_build_32)
  quillon_check_build_32()
  if(NOT QUILLON_TOOLCHAIN_BUILDS_32)
    message(FATAL_ERROR "QUILLON_BUILD_32 is on, but this toolchain cannot build -m32 programs "
      "(on Debian: apt-get install g++-multilib)")
  endif()
endfunction()
